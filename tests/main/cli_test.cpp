// The command line: help, option spellings, refused values, where output goes, and that runs
// leave no folder behind and never touch the player's store.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/settings_sqlite.h"
#include "main/cli.h"
#include "platform/engine/version.h"

namespace fs = std::filesystem;

namespace {

struct CliRun {
    // No exit code expected in these tests is -1, so a result that was never filled in cannot pass
    // for a real one.
    int code = -1;
    std::string out, err;
};

// Calls the command line inside the test process and returns its exit code with what it wrote to
// each stream. The program name is inserted before any pointer is taken, because argv points into
// the strings of args and a later insert would leave those pointers stale. Googletest allows one
// capture per stream at a time, so each capture is ended here before the next run can start.
CliRun run(std::vector<std::string> args) {
    args.insert(args.begin(), "brickyard");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    CliRun r;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    r.code = brickyard::run_cli(static_cast<int>(argv.size()), argv.data());
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A private temporary folder and per-user data home for the test, so what a run leaves in
// either is visible (and other tests running at the same time do not disturb the count).
class CliFolders : public testing::Test {
protected:
    // The root is worked out before TMPDIR is changed, so it lies in the outer temporary folder.
    // Scripts and other inputs go directly under the root, beside tmp and home, and so do not
    // count when a test checks that those two are empty. Removing the root first clears leftovers
    // of an earlier process that had the same id.
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("brickyard-cli-test-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(tmp());
        fs::create_directories(home());
        saved_tmp_ = getenv("TMPDIR") ? getenv("TMPDIR") : "";
        setenv("TMPDIR", tmp().c_str(), 1);
        setenv("XDG_DATA_HOME", home().c_str(), 1);
        // The unnamed stream closes at the end of the statement, so the script is fully on disk
        // before a run opens it.
        std::ofstream(root_ / "store.script") << "setting delete-all\nsetting int Coins 7\nwait 0.2\nexpect setting Coins 7\n";
    }
    // TMPDIR goes back to its old value before the next SetUp asks for the temporary folder;
    // otherwise the next root would be placed inside the folder removed here. An empty saved value
    // stands for a variable that was not set.
    void TearDown() override {
        if (saved_tmp_.empty()) unsetenv("TMPDIR");
        else setenv("TMPDIR", saved_tmp_.c_str(), 1);
        fs::remove_all(root_);
    }
    fs::path tmp() const { return root_ / "tmp"; }
    fs::path home() const { return root_ / "home"; }
    static bool empty(const fs::path& dir) { return fs::is_empty(dir); }

    fs::path root_;
    std::string saved_tmp_;
};

}  // namespace

TEST(Cli, HelpOnEveryCommandGoesToStandardOutput) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> mentions;
    };
    for (const Case& c : {
             Case{{"--help"}, {"play", "headless", "simulate"}},
             Case{{"play", "--help"}, {"--scene", "--seed", "--log", "--screenshot", "--after"}},
             Case{{"headless", "--help"}, {"--script", "--data-dir", "--log", "default: a fresh temporary directory"}},
             Case{{"simulate", "--help"}, {"--remote-config", "--profile", "--sessions", "--sweep"}},
         }) {
        CliRun r = run(c.args);
        EXPECT_EQ(r.code, 0) << c.args[0];
        EXPECT_EQ(r.err, "") << c.args[0];
        for (const std::string& m : c.mentions) EXPECT_TRUE(contains(r.out, m)) << c.args[0] << " lacks " << m << ":\n" << r.out;
    }
}

TEST(Cli, VersionIsTheBuildsOnStandardOutput) {
    CliRun r = run({"--version"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "brickyard " + std::string(engine::app_version()) + "\n");
    EXPECT_EQ(r.err, "");
    // The comparison above would hold for whatever version the engine reports; this one ties that
    // version to the project's.
    EXPECT_EQ(engine::app_version(), BRICKYARD_PROJECT_VERSION);
}

// Exit code 2 is for refused arguments, while a run that starts and fails, for example on a
// missing script, ends with 1. Each message must also name the option or word at fault, so a
// refusal for some other reason does not pass.
TEST(Cli, BadArgumentsAreRefusedOnStandardErrorWithExitCodeTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    for (const Case& c : {
             // The seed 18446744073709551616 is 2^64, one more than an unsigned 64-bit number
             // holds, so it must be refused and not wrap round to 0. Giving an option twice is
             // refused too, even when both values are good.
             Case{{}, "subcommand"},
             Case{{"jump"}, "jump"},
             Case{{"--frobnicate"}, "unknown option '--frobnicate'"},
             Case{{"--frobnicate=1", "play"}, "unknown option '--frobnicate'"},
             Case{{"headless"}, "--script"},
             Case{{"headless", "--script", "x", "--seed", "-3"}, "--seed"},
             Case{{"headless", "--script", "x", "--seed", "abc"}, "--seed"},
             Case{{"headless", "--script", "x", "--seed=18446744073709551616"}, "--seed"},
             Case{{"headless", "--script", "x", "--seed", "1", "--seed", "2"}, "--seed"},
             Case{{"headless", "--script", "x", "--script", "y"}, "--script"},
             Case{{"headless", "--script", "x", "--frobnicate", "1"}, "--frobnicate"},
             Case{{"headless", "--script", "x", "--log-level", "loud"}, "--log-level"},
             Case{{"headless", "--script", "x", "--quiet", "--log-level", "info"}, "--quiet"},
             Case{{"play", "--screenshot", "a.png"}, "--after"},
             Case{{"play", "--scene", ""}, "--scene: a scene name is needed"},
             Case{{"play", "--screenshot", "a.png", "--after", "-1"}, "--after"},
             Case{{"simulate", "--sessions", "0"}, "--sessions"},
             Case{{"simulate", "--minutes", "inf"}, "--minutes"},
             // An existing file, or a folder under one, is refused before any session runs.
             Case{{"simulate", "--out", BRICKYARD_TESTS_DIR "/main/cli_test.cpp"}, "cli_test.cpp: exists and is not a folder"},
             Case{{"simulate", "--out", BRICKYARD_TESTS_DIR "/main/cli_test.cpp/report"}, "cannot be made"},
         }) {
        CliRun r = run(c.args);
        // back() on an empty vector is undefined, so the case without arguments gets a label of
        // its own.
        const std::string name = c.args.empty() ? "(none)" : c.args.back();
        EXPECT_EQ(r.code, 2) << name;
        EXPECT_EQ(r.out, "") << name;
        EXPECT_TRUE(contains(r.err, c.says)) << name << ":\n" << r.err;
    }
}

TEST_F(CliFolders, ScriptedRunsUseAStoreOfTheirOwnAndLeaveNothingBehind) {
    // --opt=value and --opt value both work; the script's delete-all never reaches the real store.
    CliRun r = run({"headless", "--script=" + (root_ / "store.script").string(), "--seed", "4"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(empty(home())) << "the player's data home was written";
    EXPECT_TRUE(empty(tmp())) << "a temporary folder was left behind";

    // A missing script makes nothing, not even the data directory it names.
    r = run({"headless", "--script", (root_ / "missing.script").string(), "--data-dir", (root_ / "data").string()});
    // The arguments are well formed here, so the code is 1 and not 2.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(contains(r.err, "missing.script")) << r.err;
    EXPECT_FALSE(fs::exists(root_ / "data"));
    EXPECT_TRUE(empty(home()));
    EXPECT_TRUE(empty(tmp()));
}

TEST_F(CliFolders, TheLogLevelFiltersTheConsoleAndEveryLineNamesItsCategory) {
    const std::string script = (root_ / "store.script").string();
    // This run at the default level proves that INFO lines are there to filter; without it the
    // checks below would also pass if nothing were logged at all.
    CliRun all = run({"headless", "--script", script});
    EXPECT_EQ(all.code, 0) << all.err;
    // The spaces are part of the check: level and category are padded to fixed columns.
    EXPECT_TRUE(contains(all.err, "] INFO  engine     Loaded scene 'Launch' (build index 0)\n")) << all.err;
    for (const std::vector<std::string>& quiet : {std::vector<std::string>{"--log-level", "warning"}, {"--quiet"}, {"--log-level=ERROR"}}) {
        std::vector<std::string> args = {"headless", "--script", script};
        args.insert(args.end(), quiet.begin(), quiet.end());
        CliRun r = run(args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_FALSE(contains(r.err, "INFO")) << quiet[0] << ":\n" << r.err;
    }
}

TEST_F(CliFolders, PlayWithoutADisplaySaysItRunsTheTourAndEndsWithItsResult) {
    const char* display = getenv("DISPLAY");
    // The value is copied because the pointer from getenv may no longer be valid once the variable
    // is unset.
    const std::string saved_display = display ? display : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    CliRun r = run({"play", "--quiet"});
    if (!saved_display.empty()) setenv("DISPLAY", saved_display.c_str(), 1);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "tour passed\n");
    // The notice is expected although the run is quiet, and it goes to standard error so that
    // standard output holds the result alone.
    EXPECT_TRUE(contains(r.err, "no display, so the headless tour runs instead")) << r.err;
    EXPECT_TRUE(empty(tmp()));
}

TEST_F(CliFolders, PlayWithoutADisplayRemovesItsFolderOnFailureToo) {
    const char* display = getenv("DISPLAY");
    const std::string saved_display = display ? display : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // The game builds (the tour's data folder exists by then) and fails as it starts.
    std::ofstream(root_ / "bad_profile.json") << R"({"privacy_url": "https://p.example", "ad_profile": "/no/such/profile.json"})";
    // The profile path names no file, so the failure comes from the installation's contents and
    // not from the arguments: exit code 1, the result on standard output and the reason on
    // standard error.
    CliRun r = run({"play", "--installation", (root_ / "bad_profile.json").string()});
    if (!saved_display.empty()) setenv("DISPLAY", saved_display.c_str(), 1);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "tour failed\n");
    EXPECT_TRUE(contains(r.err, "/no/such/profile.json")) << r.err;
    EXPECT_TRUE(empty(tmp())) << "the tour's data folder was left behind";
    EXPECT_TRUE(empty(home()));
}

// A script is read and checked whole before its first frame: one that is a directory or a device,
// holds no command, or has a line that cannot be split or names no command anywhere fails at once
// with exit code 1 and the line, and no line before it has run (Coins stays unset).
TEST_F(CliFolders, ScriptsAreReadAndCheckedWholeBeforeTheFirstFrame) {
    fs::create_directories(root_ / "folder.script");
    std::ofstream(root_ / "empty.script").flush();
    std::ofstream(root_ / "comments.script") << "# only a comment\n\n";
    // In this script and the next the bad line is the third, after one that sets Coins to 9. A run
    // that executed lines as it read them would store 9 before it met the error.
    std::ofstream(root_ / "unterminated.script") << "setting int Coins 9\nwait 0.1\nexpect log \"no end\n";
    std::ofstream(root_ / "unknown.script") << "setting int Coins 9\nwait 0.1\nfrobnicate 3\n";
    struct Case {
        std::string script;
        std::string says;
    };
    // /dev/zero never ends, so reading it whole would not finish; its kind has to be checked
    // before its contents.
    const Case cases[] = {
        {(root_ / "folder.script").string(), "the script " + (root_ / "folder.script").string() + " is a directory"},
        {"/dev/zero", "the script /dev/zero is not a regular file (a device)"},
        {(root_ / "empty.script").string(), "empty.script: the script holds no command"},
        {(root_ / "comments.script").string(), "comments.script: the script holds no command"},
        {(root_ / "unterminated.script").string(), "unterminated.script:3: unterminated string"},
        {(root_ / "unknown.script").string(), "unknown.script:3: unknown command 'frobnicate'"},
    };
    const fs::path data = root_ / "data";
    for (const Case& c : cases) {
        // Each case starts without the folder, so Coins stored by one cannot be blamed on the
        // next.
        fs::remove_all(data);
        CliRun r = run({"headless", "--script", c.script, "--data-dir", data.string()});
        EXPECT_EQ(r.code, 1) << c.script;
        EXPECT_TRUE(contains(r.err, c.says)) << c.script << ":\n" << r.err;
        // A refused script may leave no data folder at all, so the store is opened only if the
        // folder exists. Both no folder and no stored Coins give -1.
        const int coins = fs::exists(data) ? engine::SqliteSettings(data).get_int("Coins", -1) : -1;
        EXPECT_EQ(coins, -1) << c.script << ": a line ran";
    }
}
