/*
 * Ties component classes to the string names they are registered under, in one function that runs
 * straight through with no branches or state of its own. The voxel classes, some of the platform's
 * world components and the demo classes are listed here, while the player's types are left to
 * register_player_types. Each name is a literal of its own, not derived from the class, so
 * renaming or moving a class in C++ leaves its registered name as it was.
 */
#include "voxel/register_voxel_types.h"

#include "platform/world/components.h"
#include "voxel/debug/debug_position.h"
#include "voxel/demos/demo.h"
#include "voxel/demos/foe_controller.h"
#include "voxel/demos/foe_markers.h"
#include "voxel/demos/grenade_exploder.h"
#include "voxel/demos/grenade_thrower.h"
#include "voxel/free_fly_camera.h"
#include "voxel/graphics_settings.h"
#include "voxel/lighting/brickwise_light.h"
#include "voxel/lighting/brickwise_light_manager.h"
#include "voxel/models/voxel_model_view.h"
#include "voxel/particle_burst_preview.h"
#include "voxel/placeholder/voxel_placeholder.h"
#include "voxel/player/register_player_types.h"
#include "voxel/weather_overlay.h"
#include "voxel/world_preview.h"

void register_voxel_types() {
    engine::register_type<GraphicsSettings>("GraphicsSettings");
    engine::register_type<WorldPreview>("WorldPreview");
    engine::register_type<FreeFlyCamera>("FreeFlyCamera");
    engine::register_type<Brickwise::BrickwiseLight>("Brickwise.BrickwiseLight");
    engine::register_type<Brickwise::GPULighting::BrickwiseLightManager>("Brickwise.GPULighting.BrickwiseLightManager");
    engine::register_type<ParticleBurstPreview>("ParticleBurstPreview");
    engine::register_type<WeatherOverlay>("WeatherOverlay");
    // The registered name can differ from the C++ one: world::MeshFilter goes in as
    // "VoxelMeshFilter".
    engine::register_type<world::MeshFilter>("VoxelMeshFilter");
    engine::register_type<world::MeshRenderer>("VoxelMeshRenderer");
    engine::register_type<world::RigidBody>("VoxelRigidBody");
    engine::register_type<Brickwise::VoxelPlaceholder>("Brickwise.VoxelPlaceholder");
    engine::register_type<TestModel::DemoModel>("TestModel.DemoModel");
    // Registered without its namespace, unlike DemoModel above, so the name is not
    // "TestModel.VoxelModelView".
    engine::register_type<TestModel::VoxelModelView>("VoxelModelView");
    engine::register_type<world::NavigationAgent>("NavigationAgent");
    engine::register_type<world::PhysicsBody>("PhysicsBody");
    engine::register_type<BrickwiseDemos::Demo>("BrickwiseDemos.Demo");
    engine::register_type<BrickwiseDemos::FoeController>("BrickwiseDemos.FoeController");
    engine::register_type<BrickwiseDemos::FoeMarkers>("BrickwiseDemos.FoeMarkers");
    engine::register_type<BrickwiseDemos::GrenadeExploder>("BrickwiseDemos.GrenadeExploder");
    engine::register_type<BrickwiseDemos::GrenadeThrower>("BrickwiseDemos.GrenadeThrower");
    player::register_player_types();
    engine::register_type<Brickwise::DebugPosition>("Brickwise.DebugPosition");
}
