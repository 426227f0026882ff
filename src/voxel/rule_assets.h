// Builds the game's rule assets from their data files (assets/voxels/rules/*.json).
//
// {"type": "ConnectedVoxel", "description": "...", "voxelDefinition": "Fence",
//  "ruleEvent": "WhenRendering",
//  "config": [{"enabled": true, "t": "Equals", "b": "Empty", ..., "action": "Replace",
//              "replacementVoxelDefinition": "FenceEnd", "replacementVoxelDefinitionSet": ["A", "B"]}]}
// {"type": "TextureVariations", "voxelDefinition": "Stone", "side": "AnySide",
//  "config": [{"probability": 0.7, "texture": "stone", "normalMap": "stone"}, ...]}
// Enumerations are written by name or by number; conditions left out are "Anything";
// "config" left out is an absent rule list.
#pragma once

#include "platform/world/library.h"

namespace Brickwise {

// Adds the "ConnectedVoxel" and "TextureVariations" asset types to a library, before it loads.
void register_rule_asset_types(world::VoxelLibrary& library);

}  // namespace Brickwise
