// The voxel world's hot paths, on one generated terrain: meshing (plain, with connected-voxel
// render hooks, with texture-variation hooks), on one worker and on the pool, single hook
// calls, memory, terrain generation, light propagation (a new column, a chunk relit, an edit)
// and chunk snapshots.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include <time.h>

#include <unistd.h>

#include "platform/world/chunk.h"
#include "platform/world/chunk_face.h"
#include "platform/world/definition.h"
#include "platform/world/library.h"
#include "platform/world/settings.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"
#include "voxel/connected_voxel.h"
#include "voxel/rule_assets.h"
#include "voxel/texture_variations.h"
#include "world/chunk_store.h"
#include "world/job_pool.h"
#include "world/light.h"
#include "world/mesh.h"
#include "world/mesher.h"
#include "world/terrain.h"
#include "world/world_internals.h"
#include "world/world_stats.h"

namespace {

using namespace world;
using Brickwise::ConnectedVoxel;
using Brickwise::ConnectedVoxelConfig;
using M = Brickwise::ConnectedVoxelConfigMatch;
using A = Brickwise::ConnectedVoxelConfigAction;

struct Terrain {
    VoxelLibrary library;
    std::unique_ptr<VoxelWorld> world;
    std::vector<std::unique_ptr<MeshInput>> surface;   // chunks holding ground and air
    std::vector<std::unique_ptr<MeshInput>> plain;     // the same, taken with no hook set
    std::vector<Chunk*> surface_chunks;
    std::unique_ptr<MeshInput> air, stone;
    std::vector<std::unique_ptr<ConnectedVoxel>> rules;
    std::vector<std::unique_ptr<Brickwise::TextureVariations>> variations;
    double mean_faces = 0;

    Terrain() {
        library.load_folder(std::string(BRICKYARD_ASSETS_DIR) + "/voxels");   // rule files need no factory here
        WorldSettings s;
        s.seed = 1234;
        s.view_distance = 6;
        world = std::make_unique<VoxelWorld>(library, s);
        world->update({0, 40, 0});
        world->settle();
        world->take_meshes();
        size_t faces = 0;
        for (int cz = -4; cz <= 4; ++cz) {
            for (int cx = -4; cx <= 4; ++cx) {
                for (int cy = 0; cy < s.height_chunks; ++cy) {
                    Chunk* c = world->get_chunk_at({cx, cy, cz});
                    if (!c || c->above_surface) continue;
                    int solid = 0;
                    for (const Voxel& v : c->voxels()) solid += v.type_index != 0;
                    if (solid < 256 || solid > kChunkVolume - 256) continue;
                    auto in = std::make_unique<MeshInput>();
                    snapshot_chunk(*world, *c, *in);
                    surface_chunks.push_back(c);
                    faces += build_mesh(*in).quad_count();
                    surface.push_back(std::move(in));
                }
            }
        }
        mean_faces = surface.empty() ? 0 : static_cast<double>(faces) / static_cast<double>(surface.size());
        air = uniform(0, 0);
        stone = uniform(world->find_definition("Stone")->type_index(), ~0u);
        clear_hooks();
        for (const auto& in : surface) plain.push_back(std::make_unique<MeshInput>(*in));
    }

    std::unique_ptr<MeshInput> uniform(TypeIndex type, uint32_t bits) {
        auto in = std::make_unique<MeshInput>();
        in->origin = {0, 16, 0};
        in->definitions = surface.empty() ? nullptr : surface[0]->definitions;
        in->types.fill(type);
        in->light.fill(type ? 0 : 0xF0);
        in->opaque.fill(bits & 0x3FFFF);
        in->translucent.fill(0);
        return in;
    }

    // Snapshots are taken again when the hooks change, as the world's are: with render hooks
    // they carry the wider border the hooks read.
    void note_hooks() {
        for (size_t i = 0; i < surface.size(); ++i) snapshot_chunk(*world, *surface_chunks[i], *surface[i]);
    }

    void clear_hooks() {
        for (const auto& d : library.definitions()) {
            d->render_hook = nullptr;
            for (auto& h : d->texture_hooks) h = nullptr;
            for (auto& h : d->texture_batch_hooks) h = nullptr;
        }
        note_hooks();
    }

    // A rule list like the game's: most voxels fail the first condition or two of each rule.
    void hook_every_solid_voxel() {
        clear_hooks();
        rules.clear();
        VoxelDefinition* dirt = world->find_definition("Dirt");
        VoxelDefinition* path = world->find_definition("GrassPath");
        for (const auto& d : library.definitions()) {
            if (d->render_type != RenderType::Opaque) continue;
            auto cv = std::make_unique<ConnectedVoxel>();
            cv->voxelDefinition = d.get();
            cv->ruleEvent = Brickwise::ConnectedVoxelEvent::WhenRendering;
            cv->config.emplace();
            ConnectedVoxelConfig covered;
            covered.tc = M::NotEmpty;
            covered.tl2 = M::NotEmpty;
            covered.action = A::Replace;
            covered.replacementVoxelDefinition = dirt;
            ConnectedVoxelConfig edge;
            edge.tc = M::Empty;
            edge.l = M::Empty;
            edge.r = M::Equals;
            edge.b0 = M::NotEmpty;
            edge.action = A::Random;
            edge.replacementVoxelDefinitionSet = {d.get(), path};
            ConnectedVoxelConfig ridge;
            ridge.tc = M::Empty;
            ridge.t = M::Empty;
            ridge.b = M::Empty;
            ridge.action = A::Replace;
            ridge.replacementVoxelDefinition = path;
            ConnectedVoxelConfig column;
            column.bc = M::Equals;
            column.tc = M::Equals;
            column.l = M::NotEquals;
            column.r = M::NotEquals;
            column.action = A::Cycle;
            column.replacementVoxelDefinitionSet = {d.get(), dirt};
            *cv->config = {covered, edge, ridge, column};
            cv->Init(world.get());
            rules.push_back(std::move(cv));
        }
        note_hooks();
    }

    void hook_every_face() {
        clear_hooks();
        variations.clear();
        for (const auto& d : library.definitions()) {
            auto tv = std::make_unique<Brickwise::TextureVariations>();
            tv->voxelDefinition = d.get();
            tv->config.emplace(3);
            const float weights[3] = {0.7f, 0.2f, 0.1f};
            for (int i = 0; i < 3; ++i) {
                (*tv->config)[static_cast<size_t>(i)].probability = weights[i];
                (*tv->config)[static_cast<size_t>(i)].textureIndex = d->texture_index[0] + i;
            }
            tv->Init();
            variations.push_back(std::move(tv));
        }
    }
};

Terrain& terrain() {
    static Terrain t;
    return t;
}

// CPU time of the calling thread, in seconds.
double thread_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The goals' figures, from the runs that measure them, for the runs that compare with them.
struct Baselines {
    double unhooked_cpu_us = 0;       // one worker, a surface chunk without hooks
    double one_worker_chunks_per_s = 0;
    // A fresh chunk's steps, per chunk: generation, light, snapshot (the mesh is unhooked_cpu_us).
    double generate_us = 0, light_us = 0, snapshot_us = 0;
};
Baselines& baselines() {
    static Baselines b;
    return b;
}

// Meshes the surface chunks one after another on this thread; answers the CPU time per chunk.
double mesh_surface(benchmark::State& state) {
    Terrain& t = terrain();
    size_t i = 0, quads = 0;
    const double cpu = thread_cpu_seconds();
    for (auto _ : state) {
        ChunkMesh m = build_mesh(*t.surface[i]);
        quads += m.quad_count();
        benchmark::DoNotOptimize(m.faces.data());
        i = (i + 1) % t.surface.size();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["us_per_chunk"] = benchmark::Counter(n * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["ns_per_voxel"] = benchmark::Counter(n * kChunkVolume * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["faces_per_chunk"] = static_cast<double>(quads) / n;
    state.counters["chunks"] = static_cast<double>(t.surface.size());
    return (thread_cpu_seconds() - cpu) * 1e6 / n;
}

// Goal: <= 10 us per surface chunk (ground and air, light and occlusion) on one worker.
void BM_Goal_SurfaceChunk_OneWorker_AtMost10us(benchmark::State& state) {
    terrain().clear_hooks();
    baselines().unhooked_cpu_us = mesh_surface(state);
    state.counters["cpu_us_per_chunk"] = baselines().unhooked_cpu_us;
}
BENCHMARK(BM_Goal_SurfaceChunk_OneWorker_AtMost10us);

// The hooked chunks' CPU time as a multiple of the unhooked ones', measured side by side:
// rounds that mesh every surface chunk without hooks and then with them, so that both see the
// machine alike (a shared machine's speed changes from one second to the next, and with it
// separate runs' ratio). Without hooks is the snapshots taken with none, with the definitions'
// texture hooks set aside. Answers the median of the rounds' ratios.
double times_unhooked_side_by_side() {
    Terrain& t = terrain();
    const auto& definitions = t.library.definitions();
    std::vector<std::pair<decltype(VoxelDefinition::texture_hooks), decltype(VoxelDefinition::texture_batch_hooks)>> aside(
        definitions.size());
    auto swap_texture_hooks = [&] {
        for (size_t i = 0; i < definitions.size(); ++i) {
            std::swap(definitions[i]->texture_hooks, aside[i].first);
            std::swap(definitions[i]->texture_batch_hooks, aside[i].second);
        }
    };
    auto mesh_all = [](const std::vector<std::unique_ptr<MeshInput>>& inputs) {
        const double cpu = thread_cpu_seconds();
        for (const auto& in : inputs) benchmark::DoNotOptimize(build_mesh(*in).faces.data());
        return thread_cpu_seconds() - cpu;
    };
    constexpr int kRounds = 151;
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
        swap_texture_hooks();
        const double unhooked = mesh_all(t.plain);
        swap_texture_hooks();
        ratios.push_back(mesh_all(t.surface) / unhooked);
    }
    std::nth_element(ratios.begin(), ratios.begin() + kRounds / 2, ratios.end());
    return ratios[kRounds / 2];
}

// The hooked runs report their CPU time as a multiple of the unhooked run's above.
// Beside it, the same ratio measured side by side.
void report_times_unhooked(benchmark::State& state, double cpu_us) {
    state.counters["cpu_us_per_chunk"] = cpu_us;
    if (baselines().unhooked_cpu_us > 0) state.counters["times_unhooked"] = cpu_us / baselines().unhooked_cpu_us;
    state.counters["times_unhooked_side_by_side"] = times_unhooked_side_by_side();
}

// Goal: <= 2 x the unhooked chunk, with a connected-voxel render hook on every solid voxel.
void BM_Goal_SurfaceChunk_RenderHookOnEverySolidVoxel_AtMost2xUnhooked(benchmark::State& state) {
    terrain().hook_every_solid_voxel();
    report_times_unhooked(state, mesh_surface(state));
    terrain().clear_hooks();
}
BENCHMARK(BM_Goal_SurfaceChunk_RenderHookOnEverySolidVoxel_AtMost2xUnhooked);

// Goal: <= 1.5 x the unhooked chunk, with a texture-variation hook on every face.
void BM_Goal_SurfaceChunk_TextureHookOnEveryFace_AtMost1_5xUnhooked(benchmark::State& state) {
    terrain().hook_every_face();
    report_times_unhooked(state, mesh_surface(state));
    terrain().clear_hooks();
}
BENCHMARK(BM_Goal_SurfaceChunk_TextureHookOnEveryFace_AtMost1_5xUnhooked);

void BM_MeshAllAir(benchmark::State& state) {
    Terrain& t = terrain();
    t.clear_hooks();
    for (auto _ : state) benchmark::DoNotOptimize(build_mesh(*t.air).faces.data());
}
BENCHMARK(BM_MeshAllAir);

void BM_MeshAllStone(benchmark::State& state) {
    Terrain& t = terrain();
    t.clear_hooks();
    for (auto _ : state) benchmark::DoNotOptimize(build_mesh(*t.stone).faces.data());
}
BENCHMARK(BM_MeshAllStone);

// Goal: all workers (one per core) mesh >= 0.7 x cores times as many chunks a second as one.
// Wall time per chunk when `threads` workers mesh the surface chunks together. Beside the
// rate: the speed-up over one worker, the workers' CPU time per chunk (it grows with the
// threads when they slow each other down: shared caches, memory, a lock, cores shared by the
// machine) and how many workers were busy on average (below the thread count when they wait:
// for work, for the main thread, or for a core the machine gives to other programs).
void BM_Goal_MeshPool_AllCoresAtLeast0_7xCoresFasterThanOne(benchmark::State& state) {
    Terrain& t = terrain();
    t.clear_hooks();
    const int threads = static_cast<int>(state.range(0));
    JobPool pool(threads);
    // Enough jobs that starting the workers and the last jobs' tail are a few per cent of the
    // run: the figure is the pool's steady rate, as a streaming world keeps it fed.
    const int per_job = 8;
    const size_t jobs = static_cast<size_t>(threads) * 32;
    std::atomic<int64_t> worker_ns{0};
    double wall = 0;
    for (auto _ : state) {
        std::atomic<size_t> sink{0};
        const auto start = std::chrono::steady_clock::now();
        for (size_t j = 0; j < jobs; ++j) {
            pool.submit([&t, &sink, &worker_ns, j, per_job] {
                const double cpu = thread_cpu_seconds();
                for (int k = 0; k < per_job; ++k) {
                    ChunkMesh m = build_mesh(*t.surface[(j * per_job + static_cast<size_t>(k)) % t.surface.size()]);
                    sink.fetch_add(m.quad_count(), std::memory_order_relaxed);
                }
                worker_ns.fetch_add(static_cast<int64_t>((thread_cpu_seconds() - cpu) * 1e9), std::memory_order_relaxed);
            });
        }
        pool.wait_idle();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(sink.load());
    }
    const double chunks = static_cast<double>(state.iterations()) * static_cast<double>(jobs) * per_job;
    state.counters["us_per_chunk"] = benchmark::Counter(chunks * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["chunks_per_s"] = benchmark::Counter(chunks, benchmark::Counter::kIsRate);
    state.counters["worker_cpu_us_per_chunk"] = static_cast<double>(worker_ns.load()) * 1e-3 / chunks;
    state.counters["busy_workers"] = static_cast<double>(worker_ns.load()) * 1e-9 / wall;
    const double rate = chunks / wall;
    if (threads == 1) baselines().one_worker_chunks_per_s = rate;
    if (baselines().one_worker_chunks_per_s > 0) {
        state.counters["speedup_over_one_worker"] = rate / baselines().one_worker_chunks_per_s;
        state.counters["goal_speedup"] = 0.7 * threads;
    }
}
BENCHMARK(BM_Goal_MeshPool_AllCoresAtLeast0_7xCoresFasterThanOne)->Arg(1)->Arg(4)->Arg(8)->Arg(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))->UseRealTime();

void BM_RenderHookCall(benchmark::State& state) {
    Terrain& t = terrain();
    t.hook_every_solid_voxel();
    VoxelDefinition* grass = t.world->find_definition("Grass");
    const int g = grass->type_index();
    int x = 0;
    for (auto _ : state) {
        // Grass on flat ground: fails rule 1 on its first condition, rule 2 on its third.
        VoxelDefinition* r = grass->render_hook(*t.world, {static_cast<double>(x++ & 1023), 40, 7}, grass, 0, g, g, g, g, g, g, g,
                                                g, g, 0, 0, 0, 0, 0, 0, 0, 0, g, g, g, g, g, g, g, g);
        benchmark::DoNotOptimize(r);
    }
    t.clear_hooks();
}
BENCHMARK(BM_RenderHookCall);

void BM_TextureHookCall(benchmark::State& state) {
    Terrain& t = terrain();
    t.hook_every_face();
    VoxelDefinition* stone = t.world->find_definition("Stone");
    int x = 0;
    for (auto _ : state) {
        int layer = stone->texture_hooks[0](*t.world, 3, {static_cast<double>(x++ & 1023), 12, -5}, 0);
        benchmark::DoNotOptimize(layer);
    }
    t.clear_hooks();
}
BENCHMARK(BM_TextureHookCall);

void BM_SnapshotChunk(benchmark::State& state) {
    Terrain& t = terrain();
    std::vector<Chunk*> chunks;
    for (int cz = -3; cz <= 3; ++cz)
        for (int cx = -3; cx <= 3; ++cx)
            for (int cy = 1; cy < 4; ++cy) chunks.push_back(t.world->get_chunk_at({cx, cy, cz}));
    MeshInput in;
    size_t i = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        snapshot_chunk(*t.world, *chunks[i], in);
        benchmark::DoNotOptimize(in.types.data());
        i = (i + 1) % chunks.size();
    }
    baselines().snapshot_us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
                              static_cast<double>(state.iterations());
}
BENCHMARK(BM_SnapshotChunk);

void BM_GenerateColumn(benchmark::State& state) {
    Terrain& t = terrain();
    VoxelWorld::Impl& w = WorldInternals::impl(*t.world);
    TerrainParams p;
    p.seed = 1234;
    p.height_chunks = t.world->settings().height_chunks;
    p.class_of_type = w.registry->class_of_type.get();
    auto proto = [&](const char* name) {
        Voxel v;
        v.type_index = t.world->find_definition(name)->type_index();
        v.opaque = t.world->find_definition(name)->opacity;
        return v;
    };
    p.palette = {proto("Grass"), proto("Dirt"), proto("Stone"), proto("Sand"), proto("Water"), proto("Wood"), proto("Leaves"), proto("Bedrock")};
    int32_t cx = 100;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(generate_column(p, cx++, 7).get());
    const double chunks = static_cast<double>(state.iterations()) * p.height_chunks;
    baselines().generate_us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / chunks;
    state.counters["us_per_chunk"] = benchmark::Counter(chunks * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GenerateColumn);

// Lights freshly generated columns, one per iteration, in a world that has their neighbours.
void BM_LightColumn(benchmark::State& state) {
    VoxelLibrary library;
    library.load_folder(std::string(BRICKYARD_ASSETS_DIR) + "/voxels");
    WorldSettings s;
    s.seed = 1234;
    VoxelWorld world(library, s);
    const int side = 24;
    for (int cz = 0; cz < side; ++cz)
        for (int cx = 0; cx < side; ++cx) world.get_chunk({cx * 16.0, 0, cz * 16.0}, true);
    VoxelWorld::Impl& w = WorldInternals::impl(world);
    int next = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int cx = 1 + next % (side - 2), cz = 1 + (next / (side - 2)) % (side - 2);
        ++next;
        Column* c = find_column(w, cx, cz);
        if (c->state == ColumnState::Lit) {
            state.PauseTiming();
            c->state = ColumnState::Generated;
            state.ResumeTiming();
        }
        light_column(w, *c);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double chunks = static_cast<double>(state.iterations()) * s.height_chunks;
    state.counters["us_per_chunk"] = benchmark::Counter(chunks * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    baselines().light_us = seconds * 1e6 / chunks;
}
BENCHMARK(BM_LightColumn)->Iterations(400);

// Goal: a fresh chunk from generation to mesh <= 15 us: the sum of the steps above, per chunk
// (generation and light of a column over its chunks, a surface chunk's snapshot and unhooked
// mesh), as measured in this run. Run with those benchmarks (no filter, or one that keeps them).
void BM_Goal_FreshChunk_GenerationToMesh_AtMost15us(benchmark::State& state) {
    for (auto _ : state) benchmark::ClobberMemory();
    const Baselines& b = baselines();
    if (b.generate_us <= 0 || b.light_us <= 0 || b.snapshot_us <= 0 || b.unhooked_cpu_us <= 0) {
        state.SkipWithError("needs the generation, light, snapshot and one-worker mesh benchmarks in the same run");
        return;
    }
    state.counters["generate_us"] = b.generate_us;
    state.counters["light_us"] = b.light_us;
    state.counters["snapshot_us"] = b.snapshot_us;
    state.counters["mesh_us"] = b.unhooked_cpu_us;
    state.counters["fresh_chunk_us"] = b.generate_us + b.light_us + b.snapshot_us + b.unhooked_cpu_us;
}
BENCHMARK(BM_Goal_FreshChunk_GenerationToMesh_AtMost15us)->Iterations(1);

void BM_RelightSurfaceChunk(benchmark::State& state) {
    Terrain& t = terrain();
    VoxelWorld::Impl& w = WorldInternals::impl(*t.world);
    std::vector<Chunk*> chunks;
    for (int cz = -3; cz <= 3; ++cz)
        for (int cx = -3; cx <= 3; ++cx)
            for (int cy = 1; cy < 4; ++cy) chunks.push_back(t.world->get_chunk_at({cx, cy, cz}));
    size_t i = 0;
    for (auto _ : state) {
        Chunk* c = chunks[i];
        relight_chunk(w, *find_column(w, c->coord.x, c->coord.z), *c);
        i = (i + 1) % chunks.size();
    }
}
BENCHMARK(BM_RelightSurfaceChunk);

// Goal: an edit relights its chunk in <= 10 us, so that it is in the next frame's meshes.
// Alternately digs out and puts back a ground voxel under the open sky (the sky falls into the
// hole, then is taken out of it again), and places and clears a torch on the ground beside it,
// over surface columns of a settled world. Timed: the whole edit as the world makes it
// (clear_voxel, place_voxel: light taken away from the edit and refilled, occupancy rows,
// navigation, the chunks marked for meshing), the meshing left to the next update.
void BM_Goal_EditRelight_AtMost10us(benchmark::State& state) {
    VoxelLibrary library;
    library.load_folder(std::string(BRICKYARD_ASSETS_DIR) + "/voxels");
    WorldSettings settings;
    settings.seed = 1234;
    settings.view_distance = 3;
    VoxelWorld world(library, settings);
    world.update({0, 40, 0});
    world.settle();
    world.take_meshes();
    VoxelDefinition* torch = world.find_definition("Torch");
    struct Spot {
        Vector3d ground, above;
        VoxelDefinition* was;
    };
    std::vector<Spot> spots;
    for (int z = -40; z < 40; z += 3)
        for (int x = -40; x < 40; x += 3)
            for (int y = settings.height_chunks * 16 - 1; y > 0; --y) {
                const Voxel* v = world.voxel_at({x + 0.5, y + 0.5, z + 0.5});
                if (!v || v->type_index == 0) continue;
                if (v->opaque >= 15) spots.push_back({{x + 0.5, y + 0.5, z + 0.5}, {x + 1.5, y + 1.5, z + 0.5}, world.definition(v->type_index)});
                break;
            }
    size_t i = 0;
    for (auto _ : state) {
        const Spot& s = spots[i % spots.size()];
        if ((i / spots.size()) % 2 == 0) {
            world.clear_voxel(s.ground, false);
            world.place_voxel(s.above, torch, {}, {0, false, false});
        } else {
            world.place_voxel(s.ground, s.was, {}, {0, false, false});
            world.clear_voxel(s.above, false);
        }
        ++i;
    }
    state.counters["edit_us"] = benchmark::Counter(static_cast<double>(state.iterations()) * 2e-6,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["spots"] = static_cast<double>(spots.size());
}
BENCHMARK(BM_Goal_EditRelight_AtMost10us);

// Generate, light and mesh everything within the view distance from nothing (a cold start).
void BM_StreamViewDistance(benchmark::State& state) {
    VoxelLibrary library;
    library.load_folder(std::string(BRICKYARD_ASSETS_DIR) + "/voxels");
    size_t chunks = 0, quads = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        WorldSettings s;
        s.seed = 99;
        s.view_distance = static_cast<int>(state.range(0));
        VoxelWorld world(library, s);
        world.update({0, 40, 0});
        world.settle();
        auto meshes = world.take_meshes();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        chunks = world.stats().chunks_loaded;
        quads = 0;
        for (const auto& m : meshes) quads += m.mesh.quad_count();
    }
    state.counters["chunks_loaded"] = static_cast<double>(chunks);
    state.counters["quads"] = static_cast<double>(quads);
    state.counters["chunks_per_s"] = static_cast<double>(chunks) * static_cast<double>(state.iterations()) / seconds;
}
BENCHMARK(BM_StreamViewDistance)->Arg(8)->Arg(12)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Memory(benchmark::State& state) {
    Terrain& t = terrain();
    for (auto _ : state) benchmark::DoNotOptimize(t.world->stats());
    state.counters["bytes_per_loaded_chunk"] = static_cast<double>(t.world->stats().bytes_per_chunk);
    state.counters["voxel_bytes_per_chunk"] = static_cast<double>(sizeof(Voxel) * kChunkVolume);
    state.counters["bytes_per_face"] = static_cast<double>(sizeof(ChunkFace));
    state.counters["mean_faces_per_surface_chunk"] = t.mean_faces;
}
BENCHMARK(BM_Memory)->Iterations(1);

// A scratch folder for chunk stores, emptied before and after.
struct StoreFolder {
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("brickyard_bench_store_" + std::to_string(::getpid()));
    StoreFolder() {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~StoreFolder() { std::filesystem::remove_all(path); }
};

// Edits a second that are acknowledged (on disk): `range(0)` edits a frame, spread over the
// chunks around the anchor, then the frame's hand-over and its wait for the commit.
void BM_EditsAcknowledged(benchmark::State& state) {
    StoreFolder folder;
    Terrain& t = terrain();
    WorldSettings s;
    s.seed = 1234;
    s.view_distance = 2;
    s.chunk_store = (folder.path / "chunks.db").string();
    VoxelWorld world(t.library, s);
    world.update({0, 40, 0});
    world.settle();
    VoxelDefinition* brick = world.find_definition("Brick");
    const int per_frame = static_cast<int>(state.range(0));
    uint32_t n = 0;
    for (auto _ : state) {
        for (int i = 0; i < per_frame; ++i, ++n) {
            const double x = static_cast<double>(n % 40) - 20, z = static_cast<double>((n / 40) % 40) - 20;
            world.place_voxel({x, 60 + static_cast<double>(n % 7), z}, brick, {}, {0, false, false});
        }
        world.wait_edits_saved();
    }
    state.counters["edits_per_s"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EditsAcknowledged)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading a saved chunk back: the record from the store's file and its decoding into a chunk.
void BM_LoadSavedChunk(benchmark::State& state) {
    StoreFolder folder;
    Terrain& t = terrain();
    const int chunks = 64;
    {
        ChunkStore store((folder.path / "chunks.db").string());
        std::vector<std::pair<Int3, std::string>> records;
        for (int i = 0; i < chunks; ++i)
            records.emplace_back(Int3{i, 2, 0}, encode_chunk(WorldInternals::impl(*t.world), *t.surface_chunks[static_cast<size_t>(i) % t.surface_chunks.size()]));
        store.save(std::move(records), 1);
        store.wait_saved(1);
    }
    ChunkStore store((folder.path / "chunks.db").string());
    Chunk chunk;
    int i = 0;
    for (auto _ : state) {
        auto record = store.load({i++ % chunks, 2, 0});
        decode_chunk(*t.world, chunk, *record);
        benchmark::DoNotOptimize(chunk.voxels().data());
    }
    state.counters["us_per_chunk"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadSavedChunk);

}  // namespace

BENCHMARK_MAIN();
