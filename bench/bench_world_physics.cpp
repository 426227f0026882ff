// The world's physics binding: a step of the world with 1,000 dynamic voxels (bodies plus the
// placeholders that carry them, moved each step), the first use of physics in a streamed world
// of hills (every loaded chunk's shape), and a blast that cuts voxels loose.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/runtime.h"
#include "platform/engine/engine.h"
#include "platform/world/definition.h"
#include "platform/world/library.h"
#include "platform/world/physics.h"
#include "platform/world/settings.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"
#include "voxel/register_voxel_types.h"
#include "voxel/rule_assets.h"
#include "world/world_stats.h"

namespace {

struct Game {
    std::unique_ptr<engine::Runtime> runtime;
    world::VoxelLibrary library;
    std::unique_ptr<world::VoxelWorld> world;

    explicit Game(world::TerrainKind terrain, int view_distance) {
        register_voxel_types();
        runtime = std::make_unique<engine::Runtime>(engine::RuntimeOptions{BRICKYARD_ASSETS_DIR, 1});
        Brickwise::register_rule_asset_types(library);
        library.load_folder(std::string(BRICKYARD_ASSETS_DIR) + "/voxels");
        world::WorldSettings s;
        s.terrain = terrain;
        s.view_distance = view_distance;
        s.worker_threads = 4;
        world = std::make_unique<world::VoxelWorld>(library, s);
    }
    ~Game() {
        world.reset();
        runtime.reset();
    }
};

// 1,000 stones in a loose layer over a stone floor of 4 x 4 chunks, made dynamic; each run of
// 250 steps (5 s) covers the fall, the landing and the settling.
void BM_WorldStepDynamicVoxels(benchmark::State& state) {
    std::unique_ptr<Game> game;
    auto make = [&] {
        game.reset();
        game = std::make_unique<Game>(world::TerrainKind::Empty, 0);
        world::VoxelDefinition* stone = game->world->find_definition("Stone");
        for (int x = 0; x < 64; ++x)
            for (int z = 0; z < 64; ++z) game->world->place_voxel({x + 0.5, 0.5, z + 0.5}, stone, {}, {0, false, false});
        for (int i = 0; i < 1000; ++i) {
            const world::Vector3d at{1.5 + (i % 32) * 2.0, 3.5 + (i % 7), 1.5 + ((i / 32) % 32) * 2.0};
            game->world->place_voxel(at, stone, {}, {0, false, false});
            game->world->make_voxel_dynamic(at);
        }
    };
    make();
    int steps = 0;
    for (auto _ : state) {
        game->world->step_physics(0.02f);
        if (++steps == 250) {
            state.PauseTiming();
            make();
            steps = 0;
            state.ResumeTiming();
        }
    }
    state.counters["dynamic"] = double(game->world->dynamic_voxel_count());
}
BENCHMARK(BM_WorldStepDynamicVoxels)->Unit(benchmark::kMillisecond);

// Physics made in a settled world of hills at view distance 6: every loaded chunk's shape.
void BM_WorldPhysicsFirstUse(benchmark::State& state) {
    std::unique_ptr<Game> game;
    for (auto _ : state) {
        state.PauseTiming();
        game.reset();
        game = std::make_unique<Game>(world::TerrainKind::Hills, 6);
        game->world->update({8, 40, 8});
        game->world->settle();
        state.ResumeTiming();
        world::ThrownBody body;
        body.position = {8, 120, 8};
        benchmark::DoNotOptimize(game->world->throw_body(body, {}));
    }
    state.counters["chunks"] = double(game->world->stats().chunks_loaded);
}
BENCHMARK(BM_WorldPhysicsFirstUse)->Iterations(3)->Unit(benchmark::kMillisecond);

// A grenade's blast (radius 5, 100 points) under a floating stone slab of 7 x 7 with a pillar:
// the pillar's foot goes and the 52 stones left fall as dynamic voxels.
void BM_BlastLoosensVoxels(benchmark::State& state) {
    std::unique_ptr<Game> game;
    for (auto _ : state) {
        state.PauseTiming();
        game.reset();
        game = std::make_unique<Game>(world::TerrainKind::Empty, 0);
        world::VoxelDefinition* stone = game->world->find_definition("Stone");
        for (int x = 0; x < 7; ++x)
            for (int z = 0; z < 7; ++z) game->world->place_voxel({x + 0.5, 40.5, z + 0.5}, stone, {}, {0, false, false});
        for (int y = 30; y < 40; ++y) game->world->place_voxel({3.5, y + 0.5, 3.5}, stone, {}, {0, false, false});
        state.ResumeTiming();
        benchmark::DoNotOptimize(game->world->damage_area({3.5, 33.5, 3.5}, 5, 100, {false, false, false, false}));
    }
    state.counters["dynamic"] = double(game->world->dynamic_voxel_count());
}
BENCHMARK(BM_BlastLoosensVoxels)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
