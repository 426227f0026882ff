// Script commands that move and edit the voxel world of the loaded scene.
#pragma once

namespace brickyard {

void register_world_script_commands();

}  // namespace brickyard
