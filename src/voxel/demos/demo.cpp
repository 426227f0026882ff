/*
 * Dresses a voxel world for play in stages: start() remembers the world and registers for its
 * initialisation, InitializeGame() places the walls, and the CreateFoes() routine then spawns foes
 * over many frames. The walls are placed before the routine is started. Since the world can change
 * between those stages, the later ones fetch it through live_env() instead of using env directly.
 */
#include "voxel/demos/demo.h"

#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/engine/settings.h"
#include "platform/world/chunk.h"
#include "platform/world/settings.h"
#include "platform/world/voxel_world.h"
#include "voxel/demos/foe_controller.h"

namespace BrickwiseDemos {

void Demo::bind(engine::TypeBinder<Demo>& b) {
    b.setting("foeTemplate", &Demo::foeTemplate)
        .setting("numberOfFoes", &Demo::numberOfFoes, 0, 100)
        .setting("waitForTutorial", &Demo::waitForTutorial)
        .setting("returningPlayerDelay", &Demo::returningPlayerDelay)
        .handler("InitializeGame", &Demo::InitializeGame);
}

// Compares addresses only and never reads through env, so it works even when env points to a world
// that is gone. The result is null unless the remembered world is still the current one.
world::VoxelWorld* Demo::live_env() const {
    world::VoxelWorld* live = world::VoxelWorld::instance();
    return env && env == live ? env : nullptr;
}

void Demo::start() {
    env = world::VoxelWorld::instance();
    if (!env) return;
    // The world may outlive this component: the handler reaches it through a weak handle.
    engine::Ref<Demo> self(this);
    env->add_initialised_handler([self] {
        if (Demo* demo = self.get()) demo->InitializeGame();
    });
}

// Also bound as a handler. Each call places another set of walls and starts another CreateFoes()
// routine with its own count.
void Demo::InitializeGame() {
    world::VoxelWorld* w = live_env();
    if (!w) return;
    world::PlaceOptions options;
    options.play_sound = false;
    options.refresh_now = true;
    const engine::Color white{1, 1, 1, 1};
    for (int wall = 0; wall < 30; ++wall) {
        // Maps the random value to an offset around the origin: 0.5 gives 0 and 0.9 gives 20.
        float x = engine::random_value() * 50 - 25;
        float z = engine::random_value() * 50 - 25;
        const int n = engine::random_range(5, 10);
        // A wall runs along +x or -z, one voxel a step. The y part is 0 in both cases, so the row
        // stays at 50.5 and the optional second row at 51.5.
        const engine::Vector3 direction = engine::random_value() < 0.5f ? engine::Vector3{1, 0, 0} : engine::Vector3{0, 0, -1};
        const bool twice = engine::random_value() < 0.5f;
        float y = 50.5f;
        for (int i = 0; i < n; ++i) {
            w->place_default_voxel(w->to_world_position({x, y, z}), white, options);
            if (twice) w->place_default_voxel(w->to_world_position({x, y + 1, z}), white, options);
            x += direction.x;
            y += direction.y;
            z += direction.z;
        }
    }
    start_routine(CreateFoes());
}

// The stored key the first-run tutorial writes 1 to when its last step is done.
bool Demo::tutorial_done() const { return engine::settings().get_int("TutorialCompleted") == 1; }

// Spawns at most one foe a second until numberOfFoes have been made. k counts foes actually
// spawned, so a pass that finds no ready chunk uses up neither a place nor a number, and the names
// run on from "Enemy 1".
engine::Routine Demo::CreateFoes() {
    int k = 0;
    if (numberOfFoes <= 0) co_return;
    if (waitForTutorial) {
        if (tutorial_done()) {
            co_await engine::WaitForSeconds{returningPlayerDelay};
        } else {
            co_await engine::WaitUntil{[this] { return tutorial_done(); }};
        }
        engine::log_info("Foes start coming", &game_object());
    }
    for (;;) {
        // The wait stands at the top so that the `continue` below passes through it too; without
        // it, a chunk that is not ready would keep the loop spinning inside one frame.
        co_await engine::WaitForSeconds{1};
        const float x = engine::random_value() * 50 - 25;
        const engine::Vector3 spot{x, 51, 70};
        // Fetched anew on each pass, because the world may have gone during the wait. No world is
        // handled like a chunk that is not ready: try again later.
        world::VoxelWorld* w = live_env();
        world::Chunk* chunk = w ? w->get_chunk(w->to_world_position(spot), true) : nullptr;
        if (!chunk || !chunk->nav_mesh_ready) continue;
        engine::GameObject* foe = engine::instantiate(foeTemplate);
        if (!foe) {
            // The engine has said why; trying again each second would only repeat it.
            engine::log_warning("Demo: no foe can be spawned from the template '" + foeTemplate + "'", &game_object());
            co_return;
        }
        foe->set_name("Enemy " + std::to_string(k + 1));
        foe->transform().set_position(spot);
        check_parts(*foe);
        foe->add_component<FoeController>();
        ++k;
        if (k >= numberOfFoes) co_return;
    }
}

// Only warns; the foe is kept and still gets its controller.
void Demo::check_parts(const engine::GameObject& foe) {
    if (!foe.find_child("Body"))
        engine::log_warning("foe '" + foe.name() + "' from assets/templates/" + foeTemplate +
                                ".json has no 'Body' part: it walks unseen",
                            &game_object());
}

}  // namespace BrickwiseDemos
