#include "voxel/register_voxel_types.h"

#include "voxel/free_fly_camera.h"
#include "voxel/world_preview.h"

void register_voxel_types() {
    engine::register_type<WorldPreview>("WorldPreview");
    engine::register_type<FreeFlyCamera>("FreeFlyCamera");
}
