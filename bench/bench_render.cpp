// Window costs on the CPU: a launch-screen frame (layout alone, and layout + GL draw), a world
// preview frame at view distances of 4, 8, 10 and 12 chunks, one chunk mesh upload, and GPU bytes per
// chunk. Needs a display (run under Xvfb with LIBGL_ALWAYS_SOFTWARE=1 for software GL figures).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "game/game.h"
#include "platform/engine/engine.h"
#include "platform/world/chunk_face.h"
#include "platform/world/library.h"
#include "platform/world/settings.h"
#include "platform/world/voxel_world.h"
#include "render/gl_window.h"
#include "render/ui_layout.h"
#include "render/ui_pointer.h"
#include "render/ui_renderer.h"
#include "render/world_renderer.h"
#include "world/mesh.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// One window for the whole program: SDL holds one GL context per thread here.
render::GlWindow* window() {
    static std::unique_ptr<render::GlWindow> w = [] {
        try {
            return std::make_unique<render::GlWindow>(render::WindowOptions{"bench", kWidth, kHeight, false});
        } catch (const render::WindowError&) {
            return std::unique_ptr<render::GlWindow>();
        }
    }();
    return w.get();
}

// The launch scene on a fresh data folder, stepped to where the consent panel shows.
struct LaunchScreen {
    std::filesystem::path data = std::filesystem::temp_directory_path() / ("brickyard-bench-render-" + std::to_string(::getpid()));
    std::unique_ptr<brickyard::Game> game;
    ~LaunchScreen() {
        game.reset();
        std::filesystem::remove_all(data);
    }
    LaunchScreen() {
        std::filesystem::remove_all(data);
        brickyard::GameOptions options;
        options.data_dir = data;
        options.console_log = false;
        game = std::make_unique<brickyard::Game>(options);
        game->start();
        for (int i = 0; i < 60; ++i) game->runtime().step(1.0 / 60);
    }
};

void BM_LaunchScreenLayout(benchmark::State& state) {
    LaunchScreen launch;
    render::UiFrame frame;
    for (auto _ : state) {
        render::build_ui_frame(launch.game->runtime().roots(), {kWidth, kHeight}, frame);
        benchmark::DoNotOptimize(frame.items.data());
    }
    state.counters["items"] = double(frame.items.size());
}
BENCHMARK(BM_LaunchScreenLayout)->Unit(benchmark::kMicrosecond);

void BM_LaunchScreenFrame(benchmark::State& state) {
    if (!window()) return state.SkipWithError("no display: run under Xvfb");
    LaunchScreen launch;
    render::UiRenderer ui(launch.game->options().assets_dir, kFont);
    render::UiPointer pointer;
    render::UiFrame frame;
    render::UiDrawStats stats;
    for (auto _ : state) {
        launch.game->runtime().step(1.0 / 60);
        render::build_ui_frame(launch.game->runtime().roots(), {kWidth, kHeight}, frame);
        glClear(GL_COLOR_BUFFER_BIT);
        stats = ui.draw(frame, pointer, kWidth, kHeight);
        glFlush();
    }
    glFinish();
    state.counters["draw_calls"] = stats.draw_calls;
    state.counters["texts"] = stats.texts;
}
BENCHMARK(BM_LaunchScreenFrame)->Unit(benchmark::kMicrosecond);

// A hills world around the origin, settled, with the preview scene's camera.
struct PreviewWorld {
    world::VoxelLibrary library;
    std::unique_ptr<world::VoxelWorld> world;
    explicit PreviewWorld(int view_distance, bool merge_faces = false) {
        library.load_folder((brickyard::default_assets_dir() / "voxels").string());
        world::WorldSettings settings;
        settings.view_distance = view_distance;
        settings.merge_faces = merge_faces;
        world = std::make_unique<world::VoxelWorld>(library, settings);
        constexpr float kRad = 3.14159265f / 180;
        float pitch = 22 * kRad, yaw = 20 * kRad;
        world::CameraView view;
        view.position = {8, 52, -24};
        view.forward = {std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
        world->set_camera(view);
        world->update(world->to_world_position(view.position));
        world->settle();
    }
};

void BM_WorldPreviewFrame(benchmark::State& state) {
    if (!window()) return state.SkipWithError("no display: run under Xvfb");
    PreviewWorld preview(static_cast<int>(state.range(0)), state.range(1) != 0);
    render::WorldRenderer renderer;
    renderer.sync(preview.world.get());
    render::WorldDrawStats stats;
    for (auto _ : state) {
        preview.world->update(preview.world->anchor());
        renderer.sync(preview.world.get());
        stats = renderer.draw(preview.world.get(), kWidth, kHeight);
        glFlush();
    }
    glFinish();
    state.counters["chunks_resident"] = double(stats.chunks_resident);
    state.counters["chunks_drawn"] = double(stats.chunks_drawn);
    state.counters["draw_calls"] = double(stats.draw_calls);
    state.counters["triangles"] = double(stats.triangles);
    state.counters["gpu_bytes_per_chunk"] =
        stats.chunks_resident ? double(stats.gpu_bytes) / double(stats.chunks_resident) : 0.0;
}
BENCHMARK(BM_WorldPreviewFrame)
    ->ArgNames({"view", "merged"})
    ->Args({4, 0})
    ->Args({8, 0})
    ->Args({10, 0})
    ->Args({12, 0})
    ->Args({10, 1})
    ->Args({12, 1})
    ->Unit(benchmark::kMillisecond);

// Not a time: how far the picture of merged faces is from the unmerged one's, at view
// distance 10 (per-vertex fog and point lights spread over a merged quad differ a little).
// Counters: the share of pixels whose largest channel difference exceeds 2 and 8 levels of 255.
void BM_MergedFacesPictureDifference(benchmark::State& state) {
    if (!window()) return state.SkipWithError("no display: run under Xvfb");
    auto picture = [](bool merged) {
        PreviewWorld preview(10, merged);
        render::WorldRenderer renderer;
        renderer.sync(preview.world.get());
        renderer.draw(preview.world.get(), kWidth, kHeight);
        std::vector<unsigned char> pixels(std::size_t(kWidth) * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    std::vector<unsigned char> plain, merged;
    for (auto _ : state) {
        plain = picture(false);
        merged = picture(true);
    }
    std::size_t over2 = 0, over8 = 0;
    for (std::size_t i = 0; i < plain.size(); i += 4) {
        int most = 0;
        for (std::size_t c = 0; c < 3; ++c) most = std::max(most, std::abs(int(plain[i + c]) - int(merged[i + c])));
        over2 += most > 2;
        over8 += most > 8;
    }
    const double n = double(plain.size() / 4);
    state.counters["share_over_2"] = double(over2) / n;
    state.counters["share_over_8"] = double(over8) / n;
}
BENCHMARK(BM_MergedFacesPictureDifference)->Iterations(1)->Unit(benchmark::kMillisecond);

// The biggest mesh of a small world, uploaded again and again into the same buffers; with
// argument 1 each upload also waits until the driver has finished with it.
void BM_UploadChunkMesh(benchmark::State& state) {
    if (!window()) return state.SkipWithError("no display: run under Xvfb");
    PreviewWorld preview(2);
    preview.world->redraw_chunk(preview.world->get_chunk(preview.world->to_world_position({8, 30, 8}), true));
    preview.world->settle();
    std::vector<world::ReadyMesh> meshes = preview.world->take_meshes();
    if (meshes.empty()) return state.SkipWithError("the world delivered no mesh");
    auto biggest = std::max_element(meshes.begin(), meshes.end(), [](auto& a, auto& b) {
        return a.mesh.quad_count() < b.mesh.quad_count();
    });
    render::WorldRenderer renderer;
    for (auto _ : state) {
        renderer.upload(*biggest, *preview.world);
        if (state.range(0))
            glFinish();
        else
            glFlush();
    }
    glFinish();
    state.counters["quads"] = double(biggest->mesh.quad_count());
    state.counters["bytes"] = double(biggest->mesh.faces.size() * sizeof(world::ChunkFace));
}
BENCHMARK(BM_UploadChunkMesh)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
