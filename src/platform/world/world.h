// Everything the game's code may use of the voxel world. Headers include the focused headers
// they use; a source file that uses much of the world may include this one.
#pragma once

#include "platform/world/chunk.h"
#include "platform/world/chunk_face.h"
#include "platform/world/components.h"
#include "platform/world/definition.h"
#include "platform/world/hooks.h"
#include "platform/world/library.h"
#include "platform/world/listener.h"
#include "platform/world/physics.h"
#include "platform/world/placeholder.h"
#include "platform/world/rule_assets.h"
#include "platform/world/settings.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"
