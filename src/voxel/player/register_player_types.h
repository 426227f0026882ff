// Registers the player's component types (controller, inventory, torch lights, level rules).
#pragma once

namespace player {

void register_player_types();

}  // namespace player
