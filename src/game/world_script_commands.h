// Script commands that move and edit the voxel world of the loaded scene.
#pragma once

#include <string>

namespace world {
class VoxelWorld;
}

namespace brickyard {

void register_world_script_commands();

// The world's edits_hash() as `expect world-edits` reads it: 16 lowercase hexadecimal digits.
std::string edits_hash_text(const world::VoxelWorld& world);

}  // namespace brickyard
