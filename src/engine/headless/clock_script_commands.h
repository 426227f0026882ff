// Script commands that move the headless wall clocks backwards (the player changing the date).
#pragma once

namespace engine {

void register_clock_script_commands();

}  // namespace engine
