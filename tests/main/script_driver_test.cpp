// The script driver's words, and how a run reports a failed line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/headless/script_driver.h"
#include "engine/runtime.h"
#include "main/headless.h"

using engine::split_script_line;
using Words = std::vector<std::string>;

TEST(ScriptWordsTest, QuotesCommentsAndEscapes) {
    struct Case {
        const char* line;
        Words words;
    };
    // Quotes keep spaces and # within one word, a backslash before a quote yields the quote
    // itself, and "" yields an empty word instead of none. A # outside quotes drops the rest of
    // the line, so a line holding only a comment gives no words.
    for (const Case& c : {
             Case{"", {}},
             Case{"   # only a comment", {}},
             Case{"wait 0.5", {"wait", "0.5"}},
             Case{"expect log \"Using remote configuration values.\"", {"expect", "log", "Using remote configuration values."}},
             Case{"expect text A/B \"a # not a comment\" # but this is", {"expect", "text", "A/B", "a # not a comment"}},
             Case{"expect text A \"say \\\"hi\\\"\"", {"expect", "text", "A", "say \"hi\""}},
             Case{"expect text A \"\"", {"expect", "text", "A", ""}},
         })
        EXPECT_EQ(split_script_line(c.line), c.words) << c.line;
    // A quote left open is an error; the rest of the line is not taken as the word.
    EXPECT_THROW(split_script_line("expect log \"open"), engine::ScriptFailure);
}

TEST(ScriptRunTest, FirstFailedLineStopsTheRunWithItsNumberAndWhatWasSeen) {
    auto dir = std::filesystem::temp_directory_path() / ("brickyard-script-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "data");
    std::ofstream(dir / "bad.script") << "# a comment\nwait 0.1\nexpect scene Nowhere\nexpect scene Launch\n";
    brickyard::GameOptions options;
    options.data_dir = dir / "data";
    options.console_log = false;
    testing::internal::CaptureStderr();
    int code = brickyard::run_headless_script(options, dir / "bad.script");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_NE(err.find("bad.script:3: expected scene 'Nowhere', seen 'Launch'"), std::string::npos) << err;

    std::ofstream(dir / "unknown.script") << "jump 3\n";
    testing::internal::CaptureStderr();
    EXPECT_EQ(brickyard::run_headless_script(options, dir / "unknown.script"), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("unknown.script:1: unknown command 'jump'"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(ScriptCommandsTest, EveryCommandIsARegistryEntryAndTheLongestNameWins) {
    struct Case {
        Words line;
        std::size_t name_words;
    };
    // name_words is how many leading words form the command's name; the rest are its arguments.
    // "setting int Coins 3" matches the entry "setting" with three arguments, while "setting
    // delete-all" has a two-word entry of its own. "expect nothing-like-this" has no longer match
    // and falls back to plain "expect".
    for (const Case& c : {
             Case{{"wait", "1"}, 1},
             Case{{"setting", "int", "Coins", "3"}, 1},
             Case{{"setting", "delete-all"}, 2},
             Case{{"expect", "log", "x"}, 2},
             Case{{"expect", "no-log", "x"}, 2},
             Case{{"expect", "scene-index", "1"}, 2},
             Case{{"expect", "nothing-like-this"}, 1},
             Case{{"relaunch"}, 1},
         }) {
        auto found = engine::find_script_command(c.line);
        // Fatal, because found is dereferenced next.
        ASSERT_TRUE(found) << c.line[0];
        // The remainder keeps the index in range for a line of one word: "relaunch" has size 1, so
        // 1 % 1 picks word 0 again.
        EXPECT_EQ(found->name_words, c.name_words) << c.line[0] << " " << c.line[1 % c.line.size()];
    }
    EXPECT_FALSE(engine::find_script_command({"jump", "3"}));

    // A game part's command beside a built-in one: a script line reaches it through the driver.
    auto dir = std::filesystem::temp_directory_path() / ("brickyard-commands-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "data");
    std::vector<std::string> seen;
    // The name is registered with two spaces and the script writes one, so matching goes by words
    // and not by the raw text. It also has to win over the built-in "wait", which shares its first
    // word.
    engine::register_script_command("wait  until-tested", "wait until-tested WORDS...",
                                    [&seen](engine::ScriptContext& context, const engine::ScriptArgs& args) {
        // The handler gets only the words after the name, already unquoted: "a b" and "3".
        seen = args.words();
        seen.push_back(context.before_first_frame() ? "not started" : "started");
    });
    // The command stands before the wait, so it runs while no frame has been played yet and
    // records "not started".
    std::ofstream(dir / "own.script") << "wait until-tested \"a b\" 3\nwait 0.1\n";
    brickyard::GameOptions options;
    options.data_dir = dir / "data";
    options.console_log = false;
    EXPECT_EQ(brickyard::run_headless_script(options, dir / "own.script"), 0);
    EXPECT_EQ(seen, (Words{"a b", "3", "not started"}));
    std::filesystem::remove_all(dir);
}

// `help` prints every registered command's usage, one a line in the order of their names, the
// game's parts' commands beside the driver's own.
TEST(ScriptCommandsTest, HelpPrintsEveryUsage) {
    auto dir = std::filesystem::temp_directory_path() / ("brickyard-help-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "data");
    std::ofstream(dir / "help.script") << "help\n";
    brickyard::GameOptions options;
    options.data_dir = dir / "data";
    options.console_log = false;
    testing::internal::CaptureStdout();
    EXPECT_EQ(brickyard::run_headless_script(options, dir / "help.script"), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    std::string expected;
    // Built from the same registry that help reads, so commands registered by other tests in this
    // process appear on both sides. The comparison is of the whole output, so nothing else may be
    // printed to stdout during the run.
    for (const engine::ScriptCommandInfo& command : engine::script_commands()) expected += command.usage + "\n";
    EXPECT_EQ(out, expected);
    // The newline on both ends makes each usage match a full line; the leading one also means that
    // none of these may be the first line printed.
    for (const char* usage : {"\nwait SECONDS\n", "\nvoxel place X Y Z NAME\n",
                              "\nads fill admob|applovin FORMAT yes|no\n", "\ntouch axis NAME VALUE\n",
                              "\nclock back SECONDS\n"})
        EXPECT_NE(out.find(usage), std::string::npos) << usage;
    std::filesystem::remove_all(dir);
}

TEST(ScriptRunTest, ARelativeRemoteSourceResolvesNextToItsInstallationFile) {
    auto dir = std::filesystem::temp_directory_path() / ("brickyard-installation-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "data");
    std::filesystem::create_directories(dir / "install");
    std::ofstream(dir / "install" / "mine.json") << R"({"thirdMenuAd": false, "SixMenuAd": true})";
    // A bare file name. mine.json lies only in the install folder, apart from the script and the
    // data folder, so the fetch succeeds only when the name is resolved beside this file.
    std::ofstream(dir / "install" / "installation.json") << R"({"remote_config_source": "mine.json"})";
    // The log line shows that a remote configuration was used, and the field ties it to mine.json,
    // which sets SixMenuAd to true.
    std::ofstream(dir / "check.script") << "setting int ConsentAd 1\nwait 0.5\nexpect log \"Using remote configuration values.\"\n"
                                           "expect field RemoteConfigurationSetting.SixMenuAd true\n";
    brickyard::GameOptions options;
    options.data_dir = dir / "data";
    options.installation = dir / "install" / "installation.json";
    options.console_log = false;
    testing::internal::CaptureStderr();
    EXPECT_EQ(brickyard::run_headless_script(options, dir / "check.script"), 0);
    // Exit code 0 is not enough here: the run must also finish without a word on stderr.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    std::filesystem::remove_all(dir);
}

// The per-frame hook (what `play --replay` draws with) sees every frame in order with its own
// time step and the line that ran it, across a relaunch (a new runtime); an exception it throws
// ends the run where it was.
TEST(ScriptRunTest, TheFrameHookSeesEveryFrameWithItsStepAndLineAndCanStopTheRun) {
    auto dir = std::filesystem::temp_directory_path() / ("brickyard-frame-hook-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "data");
    std::ofstream(dir / "frames.script") << "frames 2\n# a comment\nframe 0.03\nrelaunch\nwait 0.05\n";
    brickyard::GameOptions options;
    options.data_dir = dir / "data";
    options.console_log = false;
    struct Seen {
        long number;
        double seconds;
        int line;
        std::string text;
        long runtime_frames;   // the runtime's own count: a relaunched game starts again
    };
    std::vector<Seen> seen;
    // The values are copied out during each call, the runtime's count included, because they are
    // compared only after the run has ended and the relaunch has changed runtimes.
    auto record = [&seen](const engine::ScriptFrame& f) { seen.push_back({f.number, f.seconds, f.line, f.line_text, f.runtime.frame_count()});
    };
    ASSERT_EQ(brickyard::run_headless_script(options, dir / "frames.script", record), 0);
    ASSERT_EQ(seen.size(), 6u);
    // The hook's own number runs from 1 to 6 straight through the relaunch, unlike the runtime's
    // count checked below.
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].number, long(i + 1));
    EXPECT_EQ(seen[0].line, 1);
    EXPECT_EQ(seen[1].text, "frames 2");
    EXPECT_DOUBLE_EQ(seen[1].seconds, engine::ScriptDriver::kFrameSeconds);
    EXPECT_EQ(seen[2].line, 3);
    EXPECT_DOUBLE_EQ(seen[2].seconds, 0.03);
    EXPECT_EQ(seen[3].line, 5);
    EXPECT_EQ(seen[3].text, "wait 0.05");
    // From the first frame to the third the same runtime has advanced by two. The fourth comes
    // after the relaunch, so its count is lower again.
    EXPECT_EQ(seen[2].runtime_frames, seen[0].runtime_frames + 2);
    EXPECT_LT(seen[3].runtime_frames, seen[2].runtime_frames);

    // Not derived from std::exception, so a handler for standard exceptions along the way would
    // not catch it, and EXPECT_THROW accepts only this type.
    struct Stop {};
    long frames = 0;
    EXPECT_THROW(brickyard::run_headless_script(options, dir / "frames.script",
                                                [&frames](const engine::ScriptFrame& f) {
                                                    frames = f.number;
                                                    if (f.number == 3) throw Stop{};
                                                }),
                 Stop);
    EXPECT_EQ(frames, 3);
    // The remote configuration's fetch of the stopped game may still be writing its cache (a
    // quitting game does not wait for it).
    std::error_code still_written;
    // The overload with an error code does not throw, so a file appearing during the removal
    // leaves a folder behind instead of failing the test.
    std::filesystem::remove_all(dir, still_written);
}
