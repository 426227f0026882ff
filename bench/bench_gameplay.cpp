// Gameplay hot paths: the point-light manager with 10,000 registered lights (the per-frame
// publication, its worst case with every light culled, and a re-sort, with the allocations
// each makes), a physics step with 1,000 dynamic voxels, a navigation tile build on one thread
// and a crowd update with 50 agents; the same two through the world's own wiring (a column
// rebuilt on one worker, and 50 foes' agents walking the world's crowd); and the whole gameplay
// frame (the "GamePlay" scene's step, and with a window its drawing on the GL driver in use)
// with three foes, 20 torches and one explosion in view.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/runtime.h"
#include "game/game.h"
#include "platform/engine/engine.h"
#include "platform/game_local.h"
#include "platform/world/components.h"
#include "platform/world/definition.h"
#include "platform/world/library.h"
#include "platform/world/settings.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"
#include "voxel/lighting/brickwise_light.h"
#include "voxel/lighting/brickwise_light_manager.h"
#include "world/navigation/navigation.h"
#include "world/physics/physics_world.h"
#include "world/world_internals.h"
#include "world/world_stats.h"

#ifdef BRICKYARD_HAS_WINDOW
#include <epoxy/gl.h>

#include "render/gl_window.h"
#include "render/particle_renderer.h"
#include "render/ui_layout.h"
#include "render/ui_pointer.h"
#include "render/ui_renderer.h"
#include "render/voxel_object_renderer.h"
#include "render/world_renderer.h"
#endif

// Allocations made on the benchmark's thread while it counts (not the world's workers).
namespace {
thread_local bool t_counting = false;
thread_local long t_allocations = 0;

// The allocations `work` makes on this thread.
template <class Fn>
long allocations_of(Fn&& work) {
    t_allocations = 0;
    t_counting = true;
    work();
    t_counting = false;
    return t_allocations;
}
}  // namespace
void* operator new(std::size_t size) {
    if (t_counting) ++t_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// The pair above and below is malloc and free on both sides; GCC cannot see that they match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using Brickwise::BrickwiseLight;
using Brickwise::GPULighting::BrickwiseLightManager;

// The manager with its late-frame work reachable from the benchmark.
class BenchLightManager : public BrickwiseLightManager {
public:
    void frame() { late_update(); }
};

struct LitScene {
    platform::OwnGameLocals own;   // first: the light list and the runtime are this scene's own
    world::VoxelLibrary library;
    std::unique_ptr<world::VoxelWorld> world;
    std::unique_ptr<engine::Runtime> runtime;
    BenchLightManager* manager = nullptr;

    explicit LitScene(int lights) {
        auto stone = std::make_unique<world::VoxelDefinition>();
        stone->name = "Stone";
        library.add_definition(std::move(stone));
        world::WorldSettings s;
        s.terrain = world::TerrainKind::Empty;
        s.view_distance = 0;
        s.height_chunks = 1;
        s.worker_threads = 1;
        s.default_voxel = "Stone";
        world = std::make_unique<world::VoxelWorld>(library, s);
        world::CameraView view;
        view.position = {0, 10, 0};
        view.forward = {0, 0, 1};
        world->set_camera(view);
        runtime = std::make_unique<engine::Runtime>(engine::RuntimeOptions{"/nonexistent-assets", 1});
        manager = runtime->create_root("Lighting")->add_component<BenchLightManager>();
        // Torches scattered over 400 x 400 units around the camera, half of them behind it.
        for (int i = 0; i < lights; ++i) {
            engine::GameObject* o = runtime->create_root("Torch");
            o->transform().local_position = {float((i * 7919) % 400) - 200, float(i % 40), float((i * 104729) % 400) - 200};
            o->set_active(false);
            auto* light = o->add_component<BrickwiseLight>();
            light->virtualLight = true;
            light->lightRange = 8;
            o->set_active(true);
        }
        runtime->step(1.0 / 60);   // start (takes the world) and the first sort
    }
    ~LitScene() { runtime.reset(); }
};

void BM_LightManagerPublish(benchmark::State& state) {
    LitScene scene(static_cast<int>(state.range(0)));
    long allocations = 0;
    for (auto _ : state) allocations += allocations_of([&] { scene.manager->frame(); });
    state.counters["allocs_per_frame"] = benchmark::Counter(double(allocations) / double(state.iterations()));
}
BENCHMARK(BM_LightManagerPublish)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The worst case: the camera turned away from every light, so the walk culls all 10,000.
void BM_LightManagerPublishAllCulled(benchmark::State& state) {
    LitScene scene(static_cast<int>(state.range(0)));
    world::CameraView view;
    view.position = {0, 10, -400};
    view.forward = {0, 0, -1};
    scene.world->set_camera(view);
    long allocations = 0;
    for (auto _ : state) allocations += allocations_of([&] { scene.manager->frame(); });
    state.counters["allocs_per_frame"] = benchmark::Counter(double(allocations) / double(state.iterations()));
}
BENCHMARK(BM_LightManagerPublishAllCulled)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The anchor moves into another 8-unit cell every frame: each frame re-sorts, then publishes.
void BM_LightManagerResort(benchmark::State& state) {
    LitScene scene(static_cast<int>(state.range(0)));
    long allocations = 0;
    double x = 0;
    for (auto _ : state) {
        x = x == 0 ? 9 : 0;
        scene.world->update({x, 1, 1});
        scene.manager->CheckAnchorPosition();
        allocations += allocations_of([&] { scene.manager->frame(); });
    }
    state.counters["allocs_per_frame"] = benchmark::Counter(double(allocations) / double(state.iterations()));
}
BENCHMARK(BM_LightManagerResort)->Arg(10000)->Unit(benchmark::kMicrosecond);

physics::SolidChunk floor_chunk(physics::Cell coord) {
    physics::SolidChunk c;
    c.coord = coord;
    for (int z = 0; z < 16; ++z) c.rows[static_cast<size_t>(z)] = 0xFFFF;
    return c;
}

// 1,000 boxes dropped onto a 4 x 4 chunk floor; each run of 250 steps (5 s) covers the fall,
// the landing and the settling, then the scene starts again. Scattered: one loose layer
// (what a blast leaves); stacked: columns ten boxes high that pile up (the worst case).
void BM_PhysicsStep(benchmark::State& state) {
    const int boxes = static_cast<int>(state.range(0));
    const bool stacked = state.range(1) != 0;
    auto make = [&] {
        auto w = std::make_unique<physics::PhysicsWorld>();
        for (int cx = 0; cx < 4; ++cx)
            for (int cz = 0; cz < 4; ++cz) w->set_chunk(floor_chunk({cx, 0, cz}));
        for (int i = 0; i < boxes; ++i) {
            physics::DynamicVoxelDesc d;
            if (stacked)
                d.center = {12.5 + (i % 10) * 4.0, 3.5 + (i / 100) * 1.5, 12.5 + ((i / 10) % 10) * 4.0};
            else
                d.center = {1.5 + (i % 32) * 2.0, 3.5 + (i % 7), 1.5 + ((i / 32) % 32) * 2.0};
            w->add_dynamic_voxel(d);
        }
        return w;
    };
    auto world = make();
    int steps = 0;
    for (auto _ : state) {
        world->step(0.02f);
        benchmark::DoNotOptimize(world->take_resting_voxels());
        if (++steps == 250) {
            state.PauseTiming();
            world = make();
            steps = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_PhysicsStep)->ArgNames({"voxels", "stacked"})->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond);

bool hills(int x, int y, int z) { return y < 40 + int(4 * std::sin(x * 0.21) + 3 * std::cos(z * 0.17) + 2 * std::sin((x + z) * 0.5)); }

navigation::TileInput column_input(navigation::Column c, int height) {
    navigation::TileInput in(c, height);
    for (int y = 0; y < height; ++y)
        for (int z = -navigation::kTileBorder; z < 16 + navigation::kTileBorder; ++z)
            for (int x = -navigation::kTileBorder; x < 16 + navigation::kTileBorder; ++x) in.set(x, y, z, hills(c.x * 16 + x, y, c.z * 16 + z));
    return in;
}

void BM_NavTileBuild(benchmark::State& state) {
    navigation::NavSettings s;   // a world 128 voxels high
    navigation::TileInput input = column_input({3, -2}, s.world_height);
    int polygons = 0;
    for (auto _ : state) {
        navigation::Tile tile = navigation::build_tile(input, s);
        polygons = tile.polygons;
        benchmark::DoNotOptimize(tile);
    }
    state.counters["polygons"] = polygons;
}
BENCHMARK(BM_NavTileBuild)->Unit(benchmark::kMillisecond);

void BM_CrowdUpdate(benchmark::State& state) {
    const int agents = static_cast<int>(state.range(0));
    navigation::NavSettings s;
    navigation::NavMesh mesh(s);
    for (int cx = -2; cx <= 2; ++cx)
        for (int cz = -2; cz <= 2; ++cz) mesh.add_tile(navigation::build_tile(column_input({cx, cz}, s.world_height), s));
    navigation::Crowd crowd(mesh);
    std::vector<int> ids;
    for (int i = 0; i < agents; ++i) {
        float angle = float(i) * 6.2831853f / float(agents);
        const int x = int(30 * std::cos(angle)), z = int(30 * std::sin(angle));
        int top = 0;
        while (hills(x, top, z)) ++top;
        int id = crowd.add_agent({x + 0.5f, float(top), z + 0.5f});
        if (id >= 0) ids.push_back(id);
    }
    int frame = 0;
    for (auto _ : state) {
        // New targets about once a second, as foes do when they pick the player up again.
        if (frame++ % 60 == 0) {
            float t = float(frame) * 0.01f;
            for (int id : ids) crowd.set_destination(id, {8 * std::cos(t), 45, 8 * std::sin(t)});
        }
        crowd.update(1.0f / 60);
    }
    state.counters["agents"] = double(ids.size());
}
BENCHMARK(BM_CrowdUpdate)->Arg(50)->Unit(benchmark::kMicrosecond);

// A world of the seeded hills, 8 chunks high, navigation on, its own pool of `workers`.
std::unique_ptr<world::VoxelWorld> hills_world(world::VoxelLibrary& library, int workers, int view_distance) {
    for (const char* name : {"Grass", "Dirt", "Stone", "Sand", "Water", "Wood", "Leaves", "Bedrock"}) {
        auto d = std::make_unique<world::VoxelDefinition>();
        d->name = name;
        d->set_all_textures(name);
        if (std::string(name) == "Water") d->render_type = world::RenderType::Transparent;
        if (std::string(name) == "Leaves") d->render_type = world::RenderType::Cutout;
        library.add_definition(std::move(d));
    }
    world::WorldSettings s;
    s.terrain = world::TerrainKind::Hills;
    s.view_distance = view_distance;
    s.worker_threads = workers;
    s.navigation = true;
    auto w = std::make_unique<world::VoxelWorld>(library, s);
    w->update({8, 40, 8});
    w->settle();
    return w;
}

// One column changed: the main thread copies it with its border, the one worker builds the
// tile, the next update adds it and marks the column's chunks ready.
void BM_WorldNavColumnRebuild(benchmark::State& state) {
    world::VoxelLibrary library;
    auto w = hills_world(library, 1, 2);
    world::VoxelWorld::Impl& impl = world::WorldInternals::impl(*w);
    const size_t before = w->stats().navigation_tiles_built;
    for (auto _ : state) {
        world::navigation_voxel_changed(impl, {0, 2, 0}, world::voxel_index(8, 8, 8));
        w->update({8, 40, 8});
        impl.pool.wait_idle();
        w->update({8, 40, 8});
    }
    state.counters["rebuilt"] = double(w->stats().navigation_tiles_built - before) / double(state.iterations());
}
BENCHMARK(BM_WorldNavColumnRebuild)->Unit(benchmark::kMillisecond);

// 50 foes' NavigationAgent components on the world's crowd: a frame of the engine (each agent
// puts its object where the crowd has it) and the crowd's step.
void BM_WorldCrowdFoes(benchmark::State& state) {
    const int foes = static_cast<int>(state.range(0));
    world::VoxelLibrary library;
    auto w = hills_world(library, 2, 3);
    engine::Runtime runtime(engine::RuntimeOptions{"/nonexistent-assets", 1});
    std::vector<world::NavigationAgent*> agents;
    for (int i = 0; i < foes; ++i) {
        const float angle = float(i) * 6.2831853f / float(foes);
        engine::GameObject* foe = runtime.create_root("Enemy " + std::to_string(i + 1));
        foe->transform().local_position = {8 + 30 * std::cos(angle), 70, 8 + 30 * std::sin(angle)};
        agents.push_back(foe->add_component<world::NavigationAgent>());
    }
    runtime.step(1.0 / 60);   // the agents join the crowd
    int frame = 0, joined = 0;
    for (auto* a : agents) joined += a->on_navigation_mesh();
    for (auto _ : state) {
        if (frame++ % 60 == 0) {
            const float t = float(frame) * 0.01f;
            for (auto* a : agents) a->set_destination({8 + 8 * std::cos(t), 50, 8 + 8 * std::sin(t)});
        }
        runtime.step(1.0 / 60);
        w->step_navigation(1.0f / 60);
    }
    state.counters["agents"] = joined;
}
BENCHMARK(BM_WorldCrowdFoes)->Arg(50)->Unit(benchmark::kMicrosecond);
// The "GamePlay" scene at view distance 6, settled, its camera looking over the hills, with 20
// torches, three foes walking in circles and an explosion going off every 1.5 s, all in view.
// The foes are stand-ins until the demo foes land: three objects drawing the shipped tower
// model, moved every frame as walking foes would be. The camera is held above and behind
// them, the player controller off, so that all of it is in view whatever the player's spawn
// point shows.
struct GameplayScene {
    std::filesystem::path data = std::filesystem::temp_directory_path() / ("brickyard-bench-gameplay-" + std::to_string(::getpid()));
    std::unique_ptr<brickyard::Game> game;
    world::VoxelWorld* world = nullptr;
    std::vector<engine::GameObject*> foes;
    long frame = 0;

    GameplayScene() {
        std::filesystem::remove_all(data);
        brickyard::GameOptions options;
        options.data_dir = data;
        options.console_log = false;
        game = std::make_unique<brickyard::Game>(options);
        game->start();
        engine::Runtime& runtime = game->runtime();
        runtime.step(1.0 / 60);
        runtime.load_scene_now(runtime.build_index_of("GamePlay"));
        runtime.step(1.0 / 60);
        world = world::VoxelWorld::instance();
        if (!world) return;
        world->settle();
        // The scene's ad break would pause the game after 90 s; a benchmark runs longer.
        if (engine::Component* ads = engine::find_first_component([](engine::Component& c) { return c.type_name() == "adCheck"; }))
            ads->set_enabled(false);
        if (!engine::find_first_of_type<BrickwiseLightManager>())
            engine::create_object("Lighting")->add_component<BrickwiseLightManager>();
        for (int i = 0; i < 20; ++i) {
            engine::GameObject* o = engine::create_object("Torch " + std::to_string(i + 1));
            o->transform().local_position = {float(4 + (i % 5) * 6), 40, float(-4 + (i / 5) * 8)};
            o->set_active(false);
            auto* light = o->add_component<BrickwiseLight>();
            light->virtualLight = true;
            light->lightColor = {1, 0.6f, 0.3f, 1};
            light->lightRange = 8;
            o->set_active(true);
        }
        std::string error;
        if (auto model = world->load_voxel_model(engine::asset_path("voxels/models/tower.json").string(), error))
            for (int i = 0; i < 3; ++i)
                if (engine::GameObject* foe = world->build_model_object(*model, {}, {0.2f, 0.2f, 0.2f})) foes.push_back(foe);
        if (engine::Component* player = engine::find_first_component([](engine::Component& c) { return c.type_name() == "PlayerController"; })) {
            player->set_enabled(false);   // which takes the player's camera from the world
            world::CameraView view;
            view.position = {14, 50, -24};
            view.forward = {0, -0.4f, 0.9165f};   // 24 degrees down, towards the foes' circle
            player->game_object().transform().local_position = view.position;
            world->set_camera(view);
        }
        for (int i = 0; i < 30; ++i) step();
        world->settle();
    }
    ~GameplayScene() {
        game.reset();
        std::filesystem::remove_all(data);
    }
    void step() {
        const float t = float(frame) / 60.0f;
        for (std::size_t i = 0; i < foes.size(); ++i) {
            const float a = t + float(i) * 2.1f;
            foes[i]->transform().local_position = {14 + 6 * std::cos(a), 38, 6 + 6 * std::sin(a)};
        }
        if (frame % 90 == 0) {
            engine::ParticleBurst burst;
            burst.style = engine::ParticleStyle::Explosion;
            burst.position = {12, 40, 2};
            burst.count = 50;
            burst.intensity = 10;
            burst.gradient.keys = {{{1, 1, 0, 1}, 0}, {{1, 0.5f, 0.5f, 1}, 1}};
            engine::emit_particle_burst(burst);
        }
        game->runtime().step(1.0 / 60);
        ++frame;
    }
};

// The scene's frame without drawing: every component, the world's streaming, the light
// manager, physics and particles.
void BM_GameplayStep(benchmark::State& state) {
    GameplayScene scene;
    if (!scene.world) return state.SkipWithError("the GamePlay scene has no voxel world");
    for (auto _ : state) scene.step();
    state.counters["foes"] = double(scene.foes.size());
    state.counters["particles"] = double(scene.game->runtime().particles().particles().size());
}
BENCHMARK(BM_GameplayStep)->Unit(benchmark::kMillisecond);

#ifdef BRICKYARD_HAS_WINDOW
// The whole frame as the window runs it: the step, then the world, its objects, the particles
// and the UI drawn at 1280 x 720, waiting for the driver to finish (with software GL that is
// CPU work too, spread over its threads).
void BM_GameplayFrame(benchmark::State& state) {
    std::unique_ptr<render::GlWindow> window;
    try {
        window = std::make_unique<render::GlWindow>(render::WindowOptions{"bench", 1280, 720, false});
    } catch (const render::WindowError&) {
        return state.SkipWithError("no display: run under Xvfb");
    }
    GameplayScene scene;
    if (!scene.world) return state.SkipWithError("the GamePlay scene has no voxel world");
    const int w = window->pixel_width(), h = window->pixel_height();
    render::WorldRenderer world_renderer;
    render::VoxelObjectRenderer object_renderer;
    render::ParticleRenderer particle_renderer;
    render::UiRenderer ui(scene.game->options().assets_dir, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    render::UiPointer pointer;
    render::UiFrame ui_frame;
    render::WorldDrawStats drawn;
    std::size_t objects = 0, particles = 0;
    auto frame = [&] {
        scene.step();
        world_renderer.sync(scene.world);
        drawn = world_renderer.draw(scene.world, w, h);
        engine::RenderCamera camera;
        const world::CameraView& view = *scene.world->camera();
        camera.position = view.position;
        camera.forward = view.forward;
        camera.up = view.up;
        camera.vertical_fov_degrees = view.vertical_fov_degrees;
        camera.aspect = float(w) / float(h);
        camera.near_plane = view.near_plane;
        camera.far_plane = std::min(view.far_plane, float(scene.world->settings().view_distance * 16) * 1.5f + 32);
        engine::begin_camera_rendering({scene.game->runtime().frame_count(), w, h}, camera);
        objects = object_renderer.draw(*scene.world, camera, w, h, world_renderer.texture_array());
        particles = particle_renderer.draw(scene.game->runtime().particles().particles(), camera, w, h);
        render::build_ui_frame(scene.game->runtime().roots(), {float(w), float(h)}, ui_frame);
        ui.draw(ui_frame, pointer, w, h);
        glFinish();
    };
    for (int i = 0; i < 10; ++i) frame();   // shaders compiled, meshes uploaded
    for (auto _ : state) frame();
    state.counters["chunks_drawn"] = double(drawn.chunks_drawn);
    state.counters["triangles"] = double(drawn.triangles);
    state.counters["draw_calls"] = double(drawn.draw_calls);
    state.counters["objects"] = double(objects);
    state.counters["particles"] = double(particles);
    state.counters["view_distance"] = double(scene.world->settings().view_distance);
}
BENCHMARK(BM_GameplayFrame)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
