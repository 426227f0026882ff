#include "voxel/register_voxel_types.h"

#include "voxel/debug/debug_position.h"
#include "voxel/free_fly_camera.h"
#include "voxel/lighting/brickwise_light.h"
#include "voxel/lighting/brickwise_light_manager.h"
#include "voxel/particle_burst_preview.h"
#include "voxel/models/demo_model.h"
#include "voxel/placeholder/voxel_placeholder.h"
#include "voxel/world_preview.h"

void register_voxel_types() {
    engine::register_type<WorldPreview>("WorldPreview");
    engine::register_type<FreeFlyCamera>("FreeFlyCamera");
    engine::register_type<Brickwise::BrickwiseLight>("Brickwise.BrickwiseLight");
    engine::register_type<Brickwise::GPULighting::BrickwiseLightManager>("Brickwise.GPULighting.BrickwiseLightManager");
    engine::register_type<ParticleBurstPreview>("ParticleBurstPreview");
    engine::register_type<world::MeshFilter>("VoxelMeshFilter");
    engine::register_type<world::MeshRenderer>("VoxelMeshRenderer");
    engine::register_type<world::RigidBody>("VoxelRigidBody");
    engine::register_type<Brickwise::VoxelPlaceholder>("Brickwise.VoxelPlaceholder");
    engine::register_type<TestModel::DemoModel>("TestModel.DemoModel");
    engine::register_type<Brickwise::DebugPosition>("Brickwise.DebugPosition");
}
