// The recording of a window session as a headless script: `play --record FILE` writes it as the
// session runs, and `headless --script FILE` replays it to the same frames, inputs and final state.
//
// What a recording holds, in the script language of README.md ("Headless scripts"):
// - before the first frame, the environment the window gave the game: `seed N`, `installation
//   NAME` and `remote-config asset NAME` (names relative to the assets folder; a file outside it
//   is not named: the remote configuration's content goes in as `remote-config inline "JSON"`,
//   an installation outside the assets folder is left out with a `#` note), `remote-config
//   latency S`, `clock start UTC_SECONDS LOCAL_OFFSET`, `memory MB`, `network ...`,
//   `ads self-close no` (the player closes full-screen ads in the window) and the stored settings
//   the session started on (`setting delete-all`, then one `setting ...` line each);
// - per frame, the inputs that reached the game since the frame before: `click PATH` and
//   `slider PATH VALUE` lines for the on-screen controls the pointer, the keyboard focus or the
//   gamepad pressed or moved, `focus lost|gained`, `network ...`, `clock +S` / `clock back S`
//   when the real clock ran away from the game's (a stall, a suspend, the date set), and one
//   `frame DT [INPUT...]` line with the frame's exact time step and the keys, mouse buttons, look
//   delta, wheel and touch-kit feeds (README: "frame");
// - after a frame that changed the loaded scene or the world's edits, `expect scene NAME` or
//   `expect world-edits HASH`, so a replay that goes another way stops at that frame;
// - at the end (finish()), the closing expectations: the scene, the coins, the stored settings
//   that changed during the session and the world's edits.
// Nothing else goes in: no text typed outside the game's own controls, no path of the player's
// machine, no identifier the game does not already store.
//
// How a bug report gets the recording: script_text() answers the whole script so far, every line
// the file got, with the closing expectations of the state at that moment appended, so what it
// answers replays on its own (`headless --script` of a file holding it) at any frame. A recorder
// made with no file keeps the script in memory only (a bug report of any session). The file is
// flushed every 60 frames and at finish(), so a crash leaves every frame up to the last flush.
//
// Main thread only. The window makes it right after the Game (before game.start(), then calls
// game_started()), and per frame: the between-frame notes as they happen, then before_step(dt),
// the shared frame step (engine/frame_step.h), then after_step(); and finish() when the window
// closes or the game quits.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "game/frame_inputs.h"
#include "game/game.h"
#include "platform/engine/application.h"
#include "platform/engine/time.h"

namespace brickyard {

// The environment a recorded session starts in, as the window set it up.
struct RecordingStart {
    std::string first_scene;       // --scene; empty: the launch scene
    engine::WallTime clock_start;  // the game's clocks at the first frame
    std::chrono::seconds local_offset{0};
    int memory_mb = 0;
    engine::NetworkReachability network = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
};

class SessionRecorder {
public:
    // Writes the opening lines. `file` empty: the script is kept in memory only. Throws
    // std::runtime_error naming the file when it cannot be created. Must come before the game's
    // start (the stored settings are read as the session begins).
    SessionRecorder(Game& game, const RecordingStart& start, const std::filesystem::path& file);
    ~SessionRecorder();
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    // Right after the game's start: from now on the controls worked between frames are the
    // player's (the start's own slider and button set-up is not recorded).
    void game_started();

    // Between frames, as the window sees its environment change.
    void network(engine::NetworkReachability reachability);
    void focus(bool gained);
    // The game's clocks jump by `seconds` (forward: catching up with the real clock; back: the
    // date was set earlier). The caller moves the clock; this records it.
    void clock_jump(double seconds);
    // The window loads a scene at once between frames (`play --scene`), as `load-scene now` does.
    void load_scene(const std::string& name);

    // The frame line: `dt` and the inputs that reach the game in this frame, read from the
    // runtime's input state, the touch kit's feeds and the controls pressed since the last frame.
    void before_step(double dt);
    // The checkpoints of the frame that has just run (scene change, world edits) and the
    // periodic flush.
    void after_step();

    // The script so far with the closing expectations of the state now: complete and replayable.
    std::string script_text() const;
    // Appends the closing expectations to the file and closes it; later calls do nothing.
    void finish();

    long frames() const { return frames_; }
    std::size_t bytes() const { return text_.size(); }

    struct Observers;  // the engine's and the touch kit's hooks (session_recorder.cpp)

private:
    void line(const std::string& text);
    std::string closing_lines() const;

    Game& game_;
    std::string text_;  // every line written so far
    std::ofstream file_;
    long frames_ = 0;
    long flushed_at_ = 0;
    bool finished_ = false;
    bool stepping_ = true;  // inside the frame step (or before the start): the hooks record nothing
    FrameInputRecorder inputs_;
    std::string scene_;                                     // the scene the last checkpoint saw
    std::uint64_t edits_seen_ = 0;                          // the world's edit count at the last checkpoint
    std::map<std::string, std::string> settings_at_start_;  // key -> "int 3", "float 0.5", "string x"
    std::unique_ptr<Observers> observers_;
};

}  // namespace brickyard
