// The bug report's folder: its name, what it holds, that an earlier report is never written
// into, and that a folder or file that cannot be written is reported, naming it.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "main/bug_report.h"
#include "platform/engine/log.h"

namespace {

namespace fs = std::filesystem;
using brickyard::BugReport;
using brickyard::write_bug_report;

std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// 2027-01-04 10:41:07 UTC.
const std::chrono::system_clock::time_point kWhen = std::chrono::system_clock::from_time_t(1799059267);

class BugReportTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("brickyard-bug-report-test-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static BugReport report(std::string script) {
        BugReport r;
        r.reason = "F8";
        r.script = std::move(script);
        r.log_lines = {"[   0.017] INFO  engine     Loaded scene 'Launch'",
                       "[   2.500] INFO  world      Player entered the world"};
        r.write_screenshot = [](const fs::path& file) {
            std::ofstream(file, std::ios::binary) << "PNG bytes";
            return std::string();
        };
        return r;
    }

    fs::path dir_;
};

TEST_F(BugReportTest, ANewFolderNamedByTheUtcSecondHoldsTheScriptTheLogTheScreenshotAndHowToReplay) {
    EXPECT_EQ(brickyard::bug_report_folder_name(kWhen), "2027-01-04T10-41-07");
    const brickyard::SavedBugReport saved = write_bug_report(dir_, kWhen, report("seed 1\nframe 0.016\n"));
    ASSERT_TRUE(saved.ok()) << saved.error;
    EXPECT_EQ(saved.folder, dir_ / "bug-reports" / "2027-01-04T10-41-07");
    EXPECT_EQ(read(saved.folder / "session.script"), "seed 1\nframe 0.016\n");
    EXPECT_EQ(
        read(saved.folder / "log.txt"),
        "[   0.017] INFO  engine     Loaded scene 'Launch'\n[   2.500] INFO  world      Player entered the world\n");
    EXPECT_EQ(read(saved.folder / "screenshot.png"), "PNG bytes");
    const std::string readme = read(saved.folder / "README.txt");
    EXPECT_NE(readme.find("brickyard headless --script session.script"), std::string::npos) << readme;
    EXPECT_NE(readme.find("brickyard play --replay session.script"), std::string::npos) << readme;
    EXPECT_EQ(readme.find(dir_.string()), std::string::npos) << readme;

    // A session without a recording still gets its log and picture, and the README says why no script.
    const brickyard::SavedBugReport unrecorded = write_bug_report(dir_ / "other", kWhen, report(""));
    ASSERT_TRUE(unrecorded.ok()) << unrecorded.error;
    EXPECT_FALSE(fs::exists(unrecorded.folder / "session.script"));
    EXPECT_NE(read(unrecorded.folder / "README.txt").find("not recorded"), std::string::npos);
}

TEST_F(BugReportTest, AReportOfTheSameSecondGoesBesideTheEarlierOneAndLeavesItAlone) {
    const fs::path first = write_bug_report(dir_, kWhen, report("first\n")).folder;
    const fs::path second = write_bug_report(dir_, kWhen, report("second\n")).folder;
    const fs::path third = write_bug_report(dir_, kWhen + std::chrono::milliseconds(900), report("third\n")).folder;
    EXPECT_EQ(first.filename(), "2027-01-04T10-41-07");
    EXPECT_EQ(second.filename(), "2027-01-04T10-41-07-2");
    EXPECT_EQ(third.filename(), "2027-01-04T10-41-07-3");
    EXPECT_EQ(read(first / "session.script"), "first\n");
    EXPECT_EQ(read(second / "session.script"), "second\n");
    EXPECT_EQ(read(third / "session.script"), "third\n");
    // A folder made meanwhile by someone else (here: empty) is not taken over either.
    fs::create_directory(dir_ / "bug-reports" / "2027-01-04T10-41-08");
    EXPECT_EQ(write_bug_report(dir_, kWhen + std::chrono::seconds(1), report("x\n")).folder.filename(),
              "2027-01-04T10-41-08-2");
}

TEST_F(BugReportTest, AFolderThatCannotBeMadeOrAFileThatCannotBeWrittenIsReportedByName) {
    // bug-reports is a file, not a folder: nothing can be made (also for root, who ignores modes).
    std::ofstream(dir_ / "bug-reports") << "in the way";
    brickyard::SavedBugReport saved = write_bug_report(dir_, kWhen, report("seed 1\n"));
    EXPECT_FALSE(saved.ok());
    EXPECT_TRUE(saved.folder.empty());
    EXPECT_NE(saved.error.find("cannot make the folder " + (dir_ / "bug-reports").string()), std::string::npos)
        << saved.error;
    EXPECT_EQ(read(dir_ / "bug-reports"), "in the way");
    fs::remove(dir_ / "bug-reports");

    // The screenshot fails: the report says so and keeps the rest.
    BugReport no_picture = report("seed 1\n");
    no_picture.write_screenshot = [](const fs::path&) { return std::string("the frame could not be read"); };
    saved = write_bug_report(dir_, kWhen, no_picture);
    EXPECT_NE(saved.error.find("screenshot.png: the frame could not be read"), std::string::npos) << saved.error;
    EXPECT_EQ(read(saved.folder / "session.script"), "seed 1\n");
    EXPECT_TRUE(fs::exists(saved.folder / "log.txt"));
}

TEST_F(BugReportTest, AFullDiskIsReportedAndLeavesNoCutOffScript) {
    // Writes past 200 bytes fail as on a full disk (EFBIG instead of ENOSPC; SIGXFSZ ignored).
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    auto* const old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const brickyard::SavedBugReport saved = write_bug_report(dir_, kWhen, report(std::string(5000, '#') + "\n"));
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(saved.ok());
    EXPECT_NE(saved.error.find("session.script: "), std::string::npos) << saved.error;
    EXPECT_NE(saved.error.find(saved.folder.string()), std::string::npos) << saved.error;
    EXPECT_FALSE(fs::exists(saved.folder / "session.script"));
    // The log (under the limit) is there.
    EXPECT_TRUE(fs::exists(saved.folder / "log.txt"));
}

// The child process the death test forks installs the report and aborts; the parent finds the
// folder it left. (SIGABRT: the sanitizers leave it to the program, unlike SIGSEGV.)
TEST_F(BugReportTest, AFatalSignalLeavesTheRecordingAsFlushedAndAReadmeNamingIt) {
    const std::string recording = "seed 1\nframe 0.016\nframe 0.016 +w\n";
    std::ofstream(dir_ / "session.script") << recording;
    fs::create_directories(dir_ / "data");
    // Forked without a new exec, so the child writes into this test's folder.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            brickyard::FatalSignalReport report(dir_ / "data", dir_ / "session.script");
            std::abort();
        },
        testing::KilledBySignal(SIGABRT),
        "brickyard: crash report saved in .*/data/bug-reports/20[0-9][0-9]-[0-9][0-9]-[0-9][0-9]T");
    GTEST_FLAG_SET(death_test_style, style);
    std::vector<fs::path> folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_ / "data" / "bug-reports"))
        folders.push_back(entry.path());
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(read(folders[0] / "session.script"), recording);
    EXPECT_NE(read(folders[0] / "README.txt").find("SIGABRT"), std::string::npos);
    // The handler spells the folder's name as the F8 report does (both UTC).
    const std::string name = folders[0].filename().string();
    const auto now = std::chrono::system_clock::now();
    EXPECT_TRUE(name == brickyard::bug_report_folder_name(now) ||
                name == brickyard::bug_report_folder_name(now - std::chrono::seconds(1)) ||
                name == brickyard::bug_report_folder_name(now - std::chrono::seconds(2)))
        << name;

    // Once it is gone, the previous handler is back: a second one may be installed.
    { brickyard::FatalSignalReport again(dir_ / "data", dir_ / "session.script"); }
}

#ifdef BRICKYARD_HAS_WINDOW
// An exception that leaves the frame loop of a recorded session saves the script so far and the
// game's log (its data directory's path replaced), and goes on as it was.
TEST_F(BugReportTest, AnExceptionOutOfTheGuardedLoopSavesAReportAndGoesOn) {
    brickyard::GameOptions options;
    options.data_dir = dir_ / "data";
    options.console_log = false;
    brickyard::Game game(options);
    engine::log_info("opened " + (dir_ / "data" / "settings.db").string());
    brickyard::BugReporter reporter(game, [] { return std::string("seed 1\nframe 0.016\n"); });
    EXPECT_THROW(
        {
            brickyard::CrashReportGuard guard(&reporter);
            throw std::runtime_error("a fault in a frame");
        },
        std::runtime_error);
    std::vector<fs::path> folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_ / "data" / "bug-reports"))
        folders.push_back(entry.path());
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(read(folders[0] / "session.script"), "seed 1\nframe 0.016\n");
    EXPECT_FALSE(fs::exists(folders[0] / "screenshot.png"));
    const std::string log = read(folders[0] / "log.txt");
    EXPECT_NE(log.find("opened <data-dir>/settings.db"), std::string::npos) << log;
    EXPECT_EQ(log.find(dir_.string()), std::string::npos) << log;
    EXPECT_NE(read(folders[0] / "README.txt").find("crash: an exception left the frame loop"), std::string::npos);

    // Left without an exception, the guard saves nothing.
    { brickyard::CrashReportGuard quiet(&reporter); }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "data" / "bug-reports"), fs::directory_iterator()), 1);
}
#endif

TEST(BugReportPathsTest, PathsOfTheMachineAreReplacedByWhatTheyStandFor) {
    struct Case {
        const char* line;
        const char* expected;
    };
    const std::vector<std::pair<std::string, std::string>> names{{"/home/ann", "~"},
                                                                 {"/home/ann/.local/share/brickyard", "<data-dir>"},
                                                                 {"/opt/by/share/brickyard", "<assets>"},
                                                                 {"", "?"}};
    for (const Case& c : {
             Case{"Progress will not be saved: /home/ann/.local/share/brickyard/settings.db is read-only",
                  "Progress will not be saved: <data-dir>/settings.db is read-only"},
             Case{"cache /home/ann/x and /home/ann/y", "cache ~/x and ~/y"},
             Case{"scene /opt/by/share/brickyard/scenes/GamePlay.json", "scene <assets>/scenes/GamePlay.json"},
             Case{"Loaded scene 'GamePlay'", "Loaded scene 'GamePlay'"},
         })
        EXPECT_EQ(brickyard::without_paths(c.line, names), c.expected) << c.line;
}

}  // namespace
