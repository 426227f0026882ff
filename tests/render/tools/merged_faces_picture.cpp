// Renders the same views of a hills world from unmerged and from merged meshes in a real GL
// window and compares the pictures: merging faces must not change what the player sees. Each
// view is checked twice, by daylight alone and at dusk with point lights on the ground in view.
//   merged_faces_picture [OUT_DIR]   (OUT_DIR: where to write the pictures, for a look)
// Prints the share of differing pixels per view; exit code 0 when every view is within the
// tolerance and merging saved triangles, 1 otherwise, 77 without a display.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/shader_globals.h"
#include "platform/world/library.h"
#include "platform/world/settings.h"
#include "platform/world/voxel_world.h"
#include "render/gl_window.h"
#include "render/screenshot.h"
#include "render/world_renderer.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

struct View {
    const char* name;
    engine::Vector3 eye;
    float yaw, pitch;   // degrees
};

struct Picture {
    render::Pixels pixels;
    std::size_t triangles = 0;
};

// The view drawn from one world by daylight ([0]) and at dusk under the point lights ([1]).
std::array<Picture, 2> pictures(world::VoxelLibrary& library, const View& view, bool merged) {
    world::WorldSettings settings;
    settings.view_distance = 8;
    settings.merge_faces = merged;
    world::VoxelWorld world(library, settings);
    constexpr float kRad = 3.14159265f / 180;
    world::CameraView camera;
    camera.position = view.eye;
    camera.forward = {std::sin(view.yaw * kRad) * std::cos(view.pitch * kRad), -std::sin(view.pitch * kRad),
                      std::cos(view.yaw * kRad) * std::cos(view.pitch * kRad)};
    world.set_camera(camera);
    world.update(world.to_world_position(camera.position));
    world.settle();
    // Lights of several colours and reaches spread over the ground ahead of the eye. A global
    // array keeps the size it is first given, so it is always given all of them; the count
    // says how many shine.
    std::vector<engine::Vector4> positions, colours;
    for (int i = 0; i < 12; ++i) {
        const float along = 6 + 3.0f * float(i), across = float((i * 7) % 9) - 4;
        positions.push_back({view.eye.x + camera.forward.x * along + across, 38 + float(i % 3), view.eye.z + camera.forward.z * along,
                             6 + float(i % 4)});
        colours.push_back({1, 0.4f + 0.05f * float(i), 0.3f, 1});
    }
    engine::set_global_vector_array("_BWPointLightPosition", positions);
    engine::set_global_vector_array("_BWPointLightColor", colours);
    render::WorldRenderer renderer;
    renderer.sync(&world);
    std::array<Picture, 2> out;
    for (int lit = 0; lit < 2; ++lit) {
        engine::set_global_int("_BWPointLightCount", lit ? int(positions.size()) : 0);
        renderer.look().sky.daylight = lit ? 0.15f : 1.0f;   // at dusk the lights show
        out[std::size_t(lit)].triangles = renderer.draw(&world, kWidth, kHeight).triangles;
        out[std::size_t(lit)].pixels = render::read_framebuffer(kWidth, kHeight);
    }
    return out;
}

// Share of pixels whose largest channel difference exceeds `levels`.
double share_over(const render::Pixels& a, const render::Pixels& b, int levels) {
    std::size_t over = 0;
    for (std::size_t i = 0; i < a.rgb.size(); i += 3) {
        int most = 0;
        for (std::size_t c = 0; c < 3; ++c) most = std::max(most, std::abs(int(a.rgb[i + c]) - int(b.rgb[i + c])));
        over += most > levels;
    }
    return double(over) / double(a.rgb.size() / 3);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::printf("usage: merged_faces_picture [OUT_DIR]\n"
                    "Compares pictures of a world drawn from unmerged and merged meshes (needs a display).\n");
        return 0;
    }
    std::unique_ptr<render::GlWindow> window;
    try {
        window = std::make_unique<render::GlWindow>(render::WindowOptions{"merged faces", kWidth, kHeight, false});
    } catch (const render::WindowError& e) {
        std::fprintf(stderr, "SKIPPED: %s\n", e.what());
        return 77;
    }
    world::VoxelLibrary library;
    library.load_folder(std::string(BRICKYARD_ASSETS_DIR) + "/voxels");
    const View views[] = {
        {"over the hills", {8, 52, -24}, 20, 22},
        {"low, along the ground", {40, 44, 30}, 200, 8},
        {"looking down", {-20, 70, 10}, 120, 60},
    };
    // Merged quads meet unmerged ones at T-junctions, where the rasteriser may leave a pixel
    // of the sky showing, and per-vertex fog spreads slightly differently over them: a few
    // pixels in ten thousand.
    constexpr double kOver8 = 0.001, kOver32 = 0.0003;
    bool ok = true;
    for (const View& view : views) {
        const std::array<Picture, 2> plain_pictures = pictures(library, view, false);
        const std::array<Picture, 2> merged_pictures = pictures(library, view, true);
        for (int lights = 0; lights < 2; ++lights) {
            const Picture& plain = plain_pictures[std::size_t(lights)];
            const Picture& merged = merged_pictures[std::size_t(lights)];
            const double over8 = share_over(plain.pixels, merged.pixels, 8), over32 = share_over(plain.pixels, merged.pixels, 32);
            const bool fewer = merged.triangles * 10 < plain.triangles * 9;
            const bool pass = over8 <= kOver8 && over32 <= kOver32 && fewer;
            std::printf("%s %s%s: %.4f%% of pixels differ by more than 8 (at most %.2f%%), %.4f%% by more than 32 (at most "
                        "%.2f%%); %zu -> %zu triangles\n",
                        pass ? "ok  " : "FAIL", view.name, lights ? ", point lights" : "", over8 * 100, kOver8 * 100,
                        over32 * 100, kOver32 * 100, plain.triangles, merged.triangles);
            ok = ok && pass;
            if (argc > 1) {
                const std::string base = std::string(argv[1]) + "/" + view.name + (lights ? " lit" : "");
                render::write_png(base + " unmerged.png", plain.pixels);
                render::write_png(base + " merged.png", merged.pixels);
            }
        }
    }
    return ok ? 0 : 1;
}
