/*
 * Makes five component classes known to the engine's registry in a single call, keeping no state
 * here. The string given is separate from the class, so renaming a class leaves its registered
 * name unchanged.
 */
#include "voxel/player/register_player_types.h"

#include "platform/engine/registry.h"
#include "voxel/player/level_rules.h"
#include "voxel/player/level_setup.h"
#include "voxel/player/player_controller.h"
#include "voxel/player/player_inventory.h"
#include "voxel/player/torch_lights.h"

namespace player {

void register_player_types() {
    engine::register_type<PlayerController>("PlayerController");
    engine::register_type<PlayerInventory>("PlayerInventory");
    engine::register_type<TorchLights>("TorchLights");
    engine::register_type<LevelRules>("LevelRules");
    engine::register_type<LevelSetup>("LevelSetup");
}

}  // namespace player
