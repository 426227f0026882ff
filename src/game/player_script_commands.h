// Script commands that drive the gameplay scene's player, and `expect count`.
#pragma once

namespace brickyard {

void register_player_script_commands();

}  // namespace brickyard
