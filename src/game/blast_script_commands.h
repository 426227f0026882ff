// Script commands for blasts and what they leave: `voxel blast`, `expect resistance`,
// `expect dynamic-voxels`.
#pragma once

namespace brickyard {

void register_blast_script_commands();

}  // namespace brickyard
