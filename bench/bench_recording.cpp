// What recording a window session costs: the recorder's work per frame (the frame line of a busy
// input stream, the checkpoints, the file), against the "GamePlay" frame's step it rides on, and
// the bytes it writes per minute of play at 60 frames a second. (The world-edits checkpoint reads
// a hash the world keeps up to date with each edit: no work that grows with the session.)
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/frame_step.h"
#include "engine/runtime.h"
#include "engine/wall_clocks.h"
#include "game/game.h"
#include "main/pad_controls.h"
#include "main/session_recorder.h"
#include "platform/engine/engine.h"
#include "platform/touch_input.h"
#include "platform/world/voxel_world.h"
#include "sandbox/touch/touch_kit.h"

namespace {

constexpr double kFrame = 1.0 / 60;

// The "GamePlay" scene loaded and settled, as the window opens it with --scene, recorded to a
// file when asked.
struct RecordedGameplay {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("brickyard-bench-recording-" + std::to_string(::getpid()));
    std::unique_ptr<brickyard::Game> game;
    std::unique_ptr<brickyard::SessionRecorder> recorder;
    world::VoxelWorld* world = nullptr;
    long frame = 0;

    explicit RecordedGameplay(bool recording) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        brickyard::GameOptions options;
        options.data_dir = dir / "data";
        options.console_log = false;
        // Full-screen ads close themselves: no ad left on screen holds the game's time.
        options.has_window = false;
        game = std::make_unique<brickyard::Game>(options);
        if (recording)
            recorder = std::make_unique<brickyard::SessionRecorder>(
                *game,
                brickyard::RecordingStart{"GamePlay",
                                          game->manual_clock()->utc_now(),
                                          {},
                                          8192,
                                          engine::NetworkReachability::ReachableViaLocalAreaNetwork},
                dir / "session.script");
        game->start();
        if (recorder) recorder->game_started();
        step();
        game->runtime().load_scene_now(game->runtime().build_index_of("GamePlay"));
        if (recorder) recorder->load_scene("GamePlay");
        step();
        world = world::VoxelWorld::instance();
        if (world) world->settle();
        // The scene's ad break would pause the game after 90 s; a benchmark runs longer.
        if (engine::Component* ads =
                engine::find_first_component([](engine::Component& c) { return c.type_name() == "adCheck"; }))
            ads->set_enabled(false);
    }
    ~RecordedGameplay() {
        recorder.reset();
        game.reset();
        std::filesystem::remove_all(dir);
    }

    // A busy player's input this frame: the mouse turning every frame, W held a second and a
    // half out of every three, the dig held half a second out of every second and a half, the
    // wheel turned now and then, the on-screen stick dragged every third frame. (No brick is
    // placed: ten complete the level, whose panel stops the game.)
    void feed() {
        engine::InputState& input = game->runtime().input();
        input.mouse_delta = {float(frame % 7) * 1.25f - 3.5f, float(frame % 5) * 0.75f - 1.5f};
        if (frame % 180 == 0) brickyard::set_key(input, engine::Key::W, true);
        if (frame % 180 == 90) brickyard::set_key(input, engine::Key::W, false);
        if (frame % 90 == 0) input.mouse_down[0] = input.mouse_held[0] = true;
        if (frame % 90 == 30) input.mouse_held[0] = false;
        if (frame % 300 == 150) input.mouse_wheel = 1;
        if (frame % 3 == 0 && touch::has_kit())
            if (auto* kit = dynamic_cast<sandbox::TouchKit*>(&touch::kit()))
                kit->set_axis(sandbox::TouchKit::kHorizontal, float(frame % 11) / 11.0f);
    }
    // What the step does to the input it took (the recorder alone does not step).
    void forget_frame_input() {
        engine::InputState& input = game->runtime().input();
        for (int k = 0; k < static_cast<int>(engine::Key::Count); ++k) input.down[k] = input.up[k] = false;
        for (bool& b : input.mouse_down) b = false;
        input.mouse_delta = {};
        input.mouse_wheel = 0;
    }
    void step() {
        if (recorder) recorder->before_step(kFrame);
        engine::step_clocked_frame(game->runtime(), *game->manual_clock(), kFrame);
        if (recorder) recorder->after_step();
        ++frame;
    }
};

// The recorder's own work per frame over the busy stream, without the game's step: the frame
// line, the checkpoints' checks and the file's writes and flushes.
void BM_RecorderFrame(benchmark::State& state) {
    RecordedGameplay scene(true);
    if (!scene.world) return state.SkipWithError("the GamePlay scene has no voxel world");
    const std::size_t bytes_before = scene.recorder->bytes();
    const long frames_before = scene.recorder->frames();
    for (auto _ : state) {
        scene.feed();
        scene.recorder->before_step(kFrame);
        scene.recorder->after_step();
        scene.forget_frame_input();
        ++scene.frame;
    }
    const double frames = double(scene.recorder->frames() - frames_before);
    state.counters["bytes_per_minute"] = double(scene.recorder->bytes() - bytes_before) / frames * 3600;
}
BENCHMARK(BM_RecorderFrame)->Unit(benchmark::kMicrosecond);

// The frame the recorder rides on: the "GamePlay" step with the same input, without (0) and
// with (1) the recorder.
void BM_GameplayFrameRecorded(benchmark::State& state) {
    RecordedGameplay scene(state.range(0) != 0);
    if (!scene.world) return state.SkipWithError("the GamePlay scene has no voxel world");
    for (auto _ : state) {
        scene.feed();
        scene.step();
    }
    if (scene.recorder)
        state.counters["bytes_per_minute"] = double(scene.recorder->bytes()) / double(scene.recorder->frames()) * 3600;
    state.counters["time_scale"] = scene.game->runtime().time_scale();
    state.counters["edits"] = double(scene.world->edits_made());
}
BENCHMARK(BM_GameplayFrameRecorded)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
