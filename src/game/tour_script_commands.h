// Script commands the headless tour needs to run on any data directory.
#pragma once

namespace brickyard {

// Registers "click-if-active PATH" (register_script_commands calls it once per process).
void register_tour_script_commands();

}  // namespace brickyard
