/*
 * Steers a foe by adding a navigation agent in start() and now and then handing it the camera's
 * position in update().
 */
#include "voxel/demos/foe_controller.h"

#include "platform/engine/random.h"
#include "platform/world/components.h"
#include "platform/world/voxel_world.h"

namespace BrickwiseDemos {

void FoeController::bind(engine::TypeBinder<FoeController>&) {}

void FoeController::start() { agent = game_object().add_component<world::NavigationAgent>(); }

void FoeController::update() {
    // Rolled per frame, so the rate follows the frame rate; between picks the foe keeps its last
    // destination.
    if (engine::random_value() <= 0.99f) return;
    world::VoxelWorld* w = world::VoxelWorld::instance();
    if (!w || !agent || !w->camera()) return;
    agent->set_destination(w->camera()->position);
}

}  // namespace BrickwiseDemos
