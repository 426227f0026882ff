// The session recorder and the `frame` words it writes: what the window fed the engine comes back
// the same in a replay, and a recorded session replays headless to the state it ended in.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/frame_step.h"
#include "engine/headless/script_driver.h"
#include "engine/runtime.h"
#include "engine/wall_clocks.h"
#include "game/frame_inputs.h"
#include "game/game.h"
#include "game/recording_script_commands.h"
#include "main/pad_controls.h"
#include "main/session_recorder.h"
#include "platform/engine/engine.h"
#include "platform/touch_input.h"
#include "sandbox/touch/touch_kit.h"
#include "support/run_script.h"
#include "support/temp_dir.h"

namespace {

using engine::InputState;
using engine::Key;

// The state a replay's input has before a frame's words: held keys and buttons stay, the rest
// went with the last frame (as Runtime::step leaves it).
void next_frame(InputState& input) {
    // Only the per-frame values are cleared. Both sides of a test go through this same reset, so a
    // key that stays held in the replay got there through an earlier frame's words.
    for (int k = 0; k < static_cast<int>(Key::Count); ++k) input.down[k] = input.up[k] = false;
    for (bool& b : input.mouse_down) b = false;
    input.mouse_delta = {};
    input.mouse_wheel = 0;
}

// Drops the word `frame` and the seconds and leaves the input words: `frame 0.25 +w` gives `+w`,
// and a frame without input gives an empty list. The caller passes the words on without the time,
// as only the input is under test.
std::vector<std::string> words_after_dt(const std::string& line) {
    std::vector<std::string> words = engine::split_script_line(line);
    EXPECT_GE(words.size(), 2u);
    EXPECT_EQ(words[0], "frame");
    return std::vector<std::string>(words.begin() + 2, words.end());
}

// Floats are compared for exact equality, so a value that loses its last bit on the way through
// the text fails here. The context carries the case, the frame and the written line, so a failure
// shows the words that caused it.
void expect_same(const InputState& replayed, const InputState& fed, const std::string& context) {
    for (int k = 1; k < static_cast<int>(Key::Count); ++k) {
        EXPECT_EQ(replayed.held[k], fed.held[k]) << context << " key " << k;
        EXPECT_EQ(replayed.down[k], fed.down[k]) << context << " key " << k;
        EXPECT_EQ(replayed.up[k], fed.up[k]) << context << " key " << k;
    }
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(replayed.mouse_held[b], fed.mouse_held[b]) << context << " button " << b;
        EXPECT_EQ(replayed.mouse_down[b], fed.mouse_down[b]) << context << " button " << b;
    }
    EXPECT_EQ(replayed.mouse_delta.x, fed.mouse_delta.x) << context;
    EXPECT_EQ(replayed.mouse_delta.y, fed.mouse_delta.y) << context;
    EXPECT_EQ(replayed.mouse_wheel, fed.mouse_wheel) << context;
}

// Two states run side by side: `fed` is changed directly, `replayed` only through the text of the
// recorder's line. The replayed state is never copied from the fed one, so a wrong word in one
// frame can also show up in the frames after it.
TEST(FrameInputs, EveryFedStateComesBackTheSameFrameAfterFrame) {
    // Each case is frames of what the window fed, from nothing held; a step forgets the
    // frame's downs, ups, look and wheel, and keeps what is held.
    using Feed = void (*)(InputState&);
    // The feeds are plain function pointers, so their lambdas can capture nothing and act only on
    // the state they get. An empty lambda is a frame in which nothing new came in: what was held
    // has to stay held without a word for it.
    struct Case {
        const char* what;
        std::vector<Feed> frames;
    };
    const std::vector<Case> cases = {
        {"a key held over frames, then let go",
         {[](InputState& i) { brickyard::set_key(i, Key::W, true); }, [](InputState&) {},
          [](InputState& i) { brickyard::set_key(i, Key::W, false); }}},
        {"a tap within one frame, and a release and press again within one",
         {[](InputState& i) { brickyard::set_key(i, Key::G, true), brickyard::set_key(i, Key::G, false); },
          [](InputState& i) { brickyard::set_key(i, Key::Space, true); },
          [](InputState& i) { brickyard::set_key(i, Key::Space, false), brickyard::set_key(i, Key::Space, true); },
          [](InputState& i) { brickyard::set_key(i, Key::Space, false); }}},
        {"held keys dropped without an up (focus lost) and a key held without a down",
         {[](InputState& i) { brickyard::set_key(i, Key::A, true), brickyard::set_key(i, Key::Num3, true); },
          [](InputState& i) { i.held[int(Key::A)] = i.held[int(Key::Num3)] = false; },
          [](InputState& i) { i.held[int(Key::LeftShift)] = true; }}},
        {"mouse buttons: held, clicked, taken by the UI, held without a press",
         {[](InputState& i) { i.mouse_down[0] = i.mouse_held[0] = true; }, [](InputState&) {},
          [](InputState& i) { i.mouse_held[0] = false, i.mouse_down[1] = true; },
          [](InputState& i) { i.mouse_held[2] = true; }, [](InputState& i) { i.mouse_held[2] = false; }}},
        {"look deltas and wheel steps that are no short decimals",
         {[](InputState& i) {
              // None of these fractions has an exact binary form, so the text has to name the very
              // float that was fed. The nearest float to 123456.789, for example, is
              // 123456.7890625.
              i.mouse_delta = {0.1f, -1e-7f}, i.mouse_wheel = -1;
          },
          [](InputState& i) {
              i.mouse_delta = {1.0f / 3.0f, 123456.789f};
          },
          [](InputState& i) { i.mouse_wheel = 2.5f; }}},
    };
    for (const Case& c : cases) {
        // One recorder serves all frames of a case and is new for the next, as are the two states,
        // so each case starts with nothing held on either side.
        brickyard::FrameInputRecorder recorder;
        InputState fed, replayed;
        int n = 0;
        for (Feed feed : c.frames) {
            const std::string context = std::string(c.what) + ", frame " + std::to_string(++n);
            // Both states are reset before the feed, and the line is written after it and before
            // the next reset. Written any later, the line would miss a tap that began and ended
            // within the frame, since the reset wipes its down and up.
            next_frame(fed);
            next_frame(replayed);
            feed(fed);
            const std::string line = recorder.frame_line(1.0 / 60, fed);
            brickyard::apply_frame_inputs(words_after_dt(line), replayed, nullptr);
            expect_same(replayed, fed, context + " [" + line + "]");
        }
    }
    // A frame without input is the bare step, written to read back exactly.
    brickyard::FrameInputRecorder recorder;
    // In doubles 0.1 + 0.2 is not 0.3 but the next value up, and 17 digits are needed to tell them
    // apart. Rounded to 0.3, the replay would step by a different time than the session did.
    InputState none;
    EXPECT_EQ(recorder.frame_line(0.1 + 0.2, none), "frame 0.30000000000000004");
}

// Feeds go into the recorder, out as one frame line, and from its words into the real kit, whose
// hook notes what arrives. The second half gives the same kit words that must be refused.
TEST(FrameInputs, TouchKitFeedsComeBackInOrderAndBadWordsAreNamed) {
    TempDir dir;
    brickyard::GameOptions options;
    options.data_dir = dir.path();
    options.console_log = false;
    brickyard::Game game(options);
    auto* kit = dynamic_cast<sandbox::TouchKit*>(&touch::kit());
    ASSERT_NE(kit, nullptr);
    std::vector<std::string> seen;
    // The hook holds a reference to the local `seen`, so it is taken off again before the bad
    // words are tried and before the test ends. Each feed becomes one string of kind, name, code
    // and value, which lets one comparison of two lists check content and order together.
    kit->on_feed = [&seen](const sandbox::TouchFeed& f) {
        seen.push_back(std::to_string(int(f.kind)) + ":" + f.name + ":" + std::to_string(f.code) + ":" +
                       brickyard::shortest(f.value));
    };
    // The name with spaces, quotes and a `#` has to survive the splitting of a script line as one
    // word. `Jump` is pressed and later released with another press in between, so words grouped
    // by name or kind would come back in the wrong order.
    const std::vector<sandbox::TouchFeed> feeds = {{sandbox::TouchFeed::Kind::Axis, "Horizontal", 0, 0.7f},
                                                   {sandbox::TouchFeed::Kind::Press, "Jump"},
                                                   {sandbox::TouchFeed::Kind::Press, "Big \"red\" #1"},
                                                   {sandbox::TouchFeed::Kind::Release, "Jump"},
                                                   {sandbox::TouchFeed::Kind::Key, "", 98},
                                                   {sandbox::TouchFeed::Kind::Axis, "Vertical", 0, -1.0f / 3}};
    brickyard::FrameInputRecorder recorder;
    std::vector<std::string> expected;
    // The recorder gathers the feeds as they come, and the one `frame_line` call below writes all
    // six into a single line. The expected strings are built in the same form as those of the
    // hook.
    for (const sandbox::TouchFeed& f : feeds) {
        recorder.kit_feed(f);
        expected.push_back(std::to_string(int(f.kind)) + ":" + f.name + ":" + std::to_string(f.code) + ":" +
                           brickyard::shortest(f.value));
    }
    InputState input;
    brickyard::apply_frame_inputs(words_after_dt(recorder.frame_line(0.02, input)), input, kit);
    EXPECT_EQ(seen, expected);
    kit->on_feed = nullptr;

    // Each word is applied alone, and the message has to quote it, so the reader of a long frame
    // line can find the word at fault. The list covers unknown names, missing or non-numeric
    // values, and `+m3`, one past the buttons 0 to 2 compared above.
    for (const char* bad : {"+nokey", "=a", "l=1", "l=x,2", "w=", "ta=Horizontal", "tk=b", "tb=", "q=1", "+m3"}) {
        try {
            brickyard::apply_frame_inputs({bad}, input, kit);
            ADD_FAILURE() << bad << " was taken";
        } catch (const engine::ScriptFailure& failure) {
            EXPECT_NE(std::string(failure.what()).find(std::string("'") + bad + "'"), std::string::npos)
                << failure.what();
        }
    }
    // The word itself is well formed here; what is lacking is a kit to take it. It must throw
    // rather than be dropped, or a replay would quietly go on without the press.
    EXPECT_THROW(brickyard::apply_frame_inputs({"tb=Jump"}, input, nullptr), engine::ScriptFailure);
}

TEST(ClockStart, MomentsGoInAndComeBackToTheNanosecondAndBadWordsAreRefused) {
    using std::chrono::nanoseconds;
    // The values run from zero and a single nanosecond to 4102444800.999999999 seconds. The large
    // ones need about 61 bits, more than the 53 of a double, so the text has to be made and read
    // without going through floating point.
    for (const long long ns : {0LL, 1LL, 1799000000250000000LL, 1799060072697103531LL, 4102444800999999999LL}) {
        const engine::WallTime moment{std::chrono::duration_cast<engine::WallTime::duration>(nanoseconds(ns))};
        const std::string text = brickyard::wall_time_text(moment);
        EXPECT_EQ(brickyard::parse_wall_time(text), moment) << text;
    }
    // Trailing zeros are left out: 250 milliseconds are written as `.25`, not as nine digits.
    EXPECT_EQ(brickyard::wall_time_text(engine::WallTime(std::chrono::milliseconds(1799000000250))), "1799000000.25");
    // Nine decimals are the limit, and `1.1234567891` has ten. `12345678901234` seconds would be
    // about 1.2e22 nanoseconds, far beyond the 9.2e18 a signed 64-bit count can hold. Signs,
    // exponents, a comma and a point without digits on both sides are refused too.
    for (const char* bad : {"", ".5", "1.", "1.1234567891", "-1", "+1", "1e9", "12345678901234", "1,5"})
        EXPECT_FALSE(brickyard::parse_wall_time(bad)) << bad;
}

// The commands a recording replays with: the environment set before the first frame builds the
// game it names, and each refuses what it cannot take with a line that says why.
TEST(RecordingCommands, TheEnvironmentBuildsTheGameItNamesAndBadLinesSayWhy) {
    TempDir dir;
    std::ofstream(dir / "good.script")
        << "seed 5\ninstallation installation/default.json\nremote-config asset remote_config/default.json\n"
           "remote-config latency 0.1\nclock start 1799000000.5 3600\nmemory 2048\nads self-close no\n"
           "frame 0.016666666666666666 +w l=3,-1\nload-scene now GamePlay\nframe 0 -w\nframe 0.25\n"
           "expect scene GamePlay\nexpect world-edits 0000000000000000\n";
    // Nothing is edited yet in the scene's first frames: the hash of no edits is 0.
    const ScriptRun good = run_script(dir / "good", dir / "good.script");
    // The script checks itself through its closing `expect` lines, so exit code 0 means that they
    // held as well. On a failure the error text names the line that stopped it.
    EXPECT_EQ(good.code, 0) << good.err;

    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"frames 1\nseed 3\n", "t.script:2: seed must come before the first frame"},
        {"seed -3\n", "t.script:1: expected a seed from 0 up, got '-3'"},
        {"installation ../README.md\n", "t.script:1: '../README.md' is no file name inside the assets folder"},
        {"installation /etc/passwd\n", "t.script:1: '/etc/passwd' is no file name inside the assets folder"},
        {"remote-config asset nope.json\n", "t.script:1: the assets folder holds no file 'nope.json'"},
        {"clock start 1.5e9 0\n", "t.script:1: expected seconds since 1970 (UTC) with at most 9 decimals, got '1.5e9'"},
        {"frame 2\n", "t.script:1: expected a frame's seconds (0 to 1), got '2'"},
        {"frame 0.1 +nokey\n", "t.script:1: frame: unknown key in '+nokey'"},
        {"load-scene now Nowhere\n", "t.script:1: no scene 'Nowhere' in the build list"},
        {"frames 1\nslider Canvas 0.5\n", "t.script:2: 'Canvas' has no slider"},
    };
    for (const Case& c : cases) {
        // The stream is a temporary, closed at the end of this statement, so the script is fully
        // on disk before it runs. The data folder is removed as well, so no case starts on what
        // the one before it stored.
        std::ofstream(dir / "t.script") << c.script;
        std::filesystem::remove_all(dir / "data");
        const ScriptRun run = run_script(dir / "data", dir / "t.script");
        EXPECT_EQ(run.code, 1) << c.script;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

// A session as the window runs it: the clocks from a moment of the desktop, stored settings from
// an earlier session, frames of uneven length, keys and look, the consent notice's OK clicked.
struct RecordedSession {
    // The data folder comes along with the script so that the test can check that its path is
    // nowhere in the text.
    std::string script;
    std::string data_dir;
};

RecordedSession record_session(const std::filesystem::path& data_dir) {
    brickyard::GameOptions options;
    options.data_dir = data_dir;
    options.console_log = false;
    options.has_window = true;
    // The seconds and the 250 milliseconds add up to the `clock start 1799000000.25 3600` line
    // that the test looks for.
    options.clock_start = engine::WallTime(std::chrono::seconds(1799000000)) + std::chrono::milliseconds(250);
    options.local_offset = std::chrono::seconds(3600);
    {
        // The block ends the earlier game before the next one opens the same folder, so the second
        // game starts on stored settings. The name holds quotes and a `#` to try the quoting, and
        // 1.3f is no exact decimal: it is recorded as 1.2999999523162842.
        brickyard::Game earlier(options);
        earlier.runtime().settings().set_int("Coins", 7);
        earlier.runtime().settings().set_string("PlayerName", "A \"quoted\" name # not a comment");
        earlier.runtime().settings().set_float("mouseSensitivity", 1.3f);
    }
    brickyard::Game game(options);
    engine::Runtime& runtime = game.runtime();
    // The recorder gets the same moment and offset as the game's options; with others, the script
    // would start its replay on a different clock. It is made before `start()` and told of the
    // start right after it, ahead of the first frame.
    brickyard::SessionRecorder recorder(game,
                                        {"", *options.clock_start, options.local_offset, 2048,
                                         engine::NetworkReachability::ReachableViaLocalAreaNetwork},
                                        {});
    game.start();
    recorder.game_started();
    for (int frame = 0; frame < 150; ++frame) {
        InputState& input = runtime.input();
        if (frame == 10) brickyard::set_key(input, Key::W, true);
        if (frame == 30) brickyard::set_key(input, Key::W, false);
        // Frame 7 gives 0.37 * (7 % 5) = 0.74, the `l=0.74,-0.5` that the test looks for. In the
        // frames between, the delta is left as the last step left it.
        if (frame % 7 == 0) input.mouse_delta = {0.37f * float(frame % 5), -0.5f};
        if (frame == 40) {
            // The recorder is not told of the click here, unlike the focus loss and the clock jump
            // below, yet the script must hold a `click` line for it.
            engine::GameObject* ok = engine::find_object("Canvas/ConsentPanel/OkButton");
            EXPECT_TRUE(ok && ok->get_component<engine::Button>()->click());
        }
        if (frame == 60) {
            recorder.focus(false);
            runtime.set_focus(false);
        }
        if (frame == 80) {
            // The jump is told to the recorder and also made on the game's clock. With only one of
            // the two, the replay's clock would run an hour apart from the session's.
            recorder.clock_jump(3600.5);
            game.manual_clock()->advance(3600.5);
        }
        // The frames take turns at 1/60 s plus 0, 1, 2 or 3 milliseconds, so a replay with a fixed
        // step would drift from the session.
        const double dt = 1.0 / 60 + 0.001 * (frame % 4);
        // The input has to be recorded before the step, because the step clears the frame's downs,
        // ups, look and wheel.
        recorder.before_step(dt);
        engine::step_clocked_frame(runtime, *game.manual_clock(), dt);
        recorder.after_step();
    }
    return {recorder.script_text(), game.data_dir().string()};
}

TEST(SessionRecorder, ASessionReplaysToItsEndAndADifferentOneStopsAtItsFrame) {
    TempDir dir;
    const RecordedSession session = record_session(dir.path() / "player");
    const std::string& script = session.script;
    // The environment and what the session started on, then the frames and the closing state.
    for (const char* line : {"\nseed 1\n", "\ninstallation installation/default.json\n",
                             "\nremote-config asset remote_config/default.json\n", "\nclock start 1799000000.25 3600\n",
                             "\nmemory 2048\n", "\nads self-close no\n", "\nsetting int Coins 7\n",
                             "\nsetting string PlayerName \"A \\\"quoted\\\" name # not a comment\"\n",
                             "\nsetting float mouseSensitivity 1.2999999523162842\n",
                             "\nclick Canvas/ConsentPanel/OkButton\n", "\nfocus lost\n", "\nclock +3600.5\n", " +w\n",
                             " l=0.74,-0.5\n", "\nexpect setting ConsentAd 1\n", "\nexpect setting Coins 7\n"})
        EXPECT_NE(script.find(line), std::string::npos) << "no '" << line << "' in:\n" << script;
    // No path of the player's machine goes in.
    EXPECT_EQ(script.find(session.data_dir), std::string::npos);
    // The enclosing temporary folder is checked too, in case a path outside the data folder got
    // in.
    EXPECT_EQ(script.find(dir.path().string()), std::string::npos);

    // The replay runs in a folder of its own, so the coins and the player's name can reach it only
    // through the script's `setting` lines.
    std::ofstream(dir.path() / "session.script") << script;
    const ScriptRun replay = run_script(dir.path() / "replay", dir.path() / "session.script");
    EXPECT_EQ(replay.code, 0) << replay.err;

    // Without the click, the session ends without consent: the replay stops at the closing line,
    // after every frame ran.
    std::string without_click = script;
    // 35 is the length of the `click` line with its line break, so the lines around it stay whole.
    without_click.erase(without_click.find("click Canvas/ConsentPanel/OkButton\n"), 35);
    std::ofstream(dir.path() / "changed.script") << without_click;
    const ScriptRun changed = run_script(dir.path() / "changed", dir.path() / "changed.script");
    // `after frame 150` in the message shows that the replay went through all 150 frames and
    // failed only at the closing state.
    EXPECT_EQ(changed.code, 1);
    EXPECT_NE(
        changed.err.find("expected setting ConsentAd = 1, seen 0  [expect setting ConsentAd 1]  (after frame 150)"),
        std::string::npos)
        << changed.err;
}

}  // namespace
