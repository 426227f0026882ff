/*
 * Checks the log end to end: entries go in through log_info, log_warning and log_error and are
 * read back from sinks that were added for the purpose. The list of sinks is shared by the whole
 * process, so each test that adds a sink takes it out again, and the fixture does so around its
 * tests. Capture sinks show the level, text, object path, time and category of an entry, while an
 * unguarded sink and worker threads check that lines are serialised and stamped sensibly. The
 * remaining tests call the formatter, the category rule, the file sink and the level parser
 * directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "engine/log_sinks.h"
#include "engine/runtime.h"
#include "platform/engine/ui.h"
#include "support/temp_dir.h"

namespace {

using engine::LogEntry;
using engine::LogLevel;

// GoogleTest builds a new fixture for each test, so capture starts empty and counts such as the 3
// entries below hold only that test's lines.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override { engine::add_log_sink(capture); }
    void TearDown() override { engine::remove_log_sink(capture); }
    std::shared_ptr<engine::CaptureSink> capture = std::make_shared<engine::CaptureSink>();
};

TEST_F(LogTest, EntriesCarryLevelTextContextPathAndRuntimeTime) {
    // With no runtime to ask for the time, this entry is expected to be stamped 0.0.
    engine::log_info("before any runtime");
    engine::Runtime runtime(engine::RuntimeOptions{});
    // Moves the clock off zero; without it the check for a time above 0.0 could not tell a real
    // stamp from the default.
    runtime.step(0.25);
    engine::GameObject* canvas = runtime.create_root("Canvas");
    engine::GameObject* menu = runtime.create_root("Menu");
    menu->set_parent(canvas);
    auto* text = menu->add_component<engine::Text>();

    // The context may be an object or a component; text sits on menu, so both entries must give
    // the path "Canvas/Menu".
    engine::log_warning("button calls unknown handler", menu);
    engine::log_error("Firebase dependencies not resolved: UnavailableMissing", text);

    auto entries = capture->entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].time, 0.0);
    EXPECT_EQ(entries[0].context, "");
    EXPECT_EQ(entries[1].level, LogLevel::Warning);
    EXPECT_EQ(entries[1].context, "Canvas/Menu");
    EXPECT_DOUBLE_EQ(entries[1].time, runtime.unscaled_time());
    EXPECT_GT(entries[1].time, 0.0);
    EXPECT_EQ(entries[2].level, LogLevel::Error);
    EXPECT_EQ(entries[2].message, "Firebase dependencies not resolved: UnavailableMissing");
    EXPECT_EQ(entries[2].context, "Canvas/Menu");
}

// A sink with no lock of its own, as the console and file sinks are: the log must hand it one
// line at a time. It notices a second line arriving while it still writes the first.
class UnguardedSink : public engine::LogSink {
public:
    // fetch_add returns the count before the addition: a lone writer sees 0, while one that
    // arrives before the other's fetch_sub sees 1 and sets overlapped, which is never cleared.
    void write(const LogEntry& entry) override {
        if (writing.fetch_add(1) != 0) overlapped = true;
        // Giving up the processor in mid-write widens the window in which a second line could
        // arrive.
        std::this_thread::yield();
        lines.push_back(entry.message);
        writing.fetch_sub(1);
    }
    std::atomic<int> writing = 0;
    std::atomic<bool> overlapped = false;
    std::vector<std::string> lines;
};

TEST(LogThreads, LinesFromManyThreadsReachASinkOneAtATime) {
    auto sink = std::make_shared<UnguardedSink>();
    engine::add_log_sink(sink);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 500; ++i) engine::log_info("worker line");
        });
    // The plain vector in the sink may be read only once every writer has ended. Four threads of
    // 500 lines make the 2000 counted below.
    for (auto& t : threads) t.join();
    engine::remove_log_sink(sink);
    EXPECT_FALSE(sink->overlapped);
    EXPECT_EQ(std::count(sink->lines.begin(), sink->lines.end(), "worker line"), 2000);
}

// A worker's line is stamped with the frame time the main thread last published, never by
// reading the frame clock while the main thread advances it.
TEST_F(LogTest, WorkerLinesWhileFramesRunCarryAPublishedTime) {
    engine::Runtime runtime(engine::RuntimeOptions{});
    std::atomic<bool> done = false;
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i) engine::log_info("from worker");
        done = true;
    });
    // Frames run until the worker has logged its last line. If it finishes first the loop may not
    // run at all, so the number of "from main" lines is not checked.
    while (!done) {
        runtime.step(0.01);
        engine::log_info("from main");
    }
    // Even with done set the thread must be joined, as destroying a joinable std::thread ends the
    // process.
    worker.join();
    for (const auto& e : capture->entries()) {
        EXPECT_GE(e.time, 0.0);
        // Each step moves the clock forward, so the time after the last frame bounds every earlier
        // stamp.
        EXPECT_LE(e.time, runtime.unscaled_time());
    }
    EXPECT_EQ(capture->count("from worker"), 200u);
}

// The fixture's capture stays registered throughout and hears both lines, which shows that
// removing one sink leaves the others in place.
TEST_F(LogTest, ARemovedSinkHearsNothingMore) {
    auto other = std::make_shared<engine::CaptureSink>();
    engine::add_log_sink(other);
    engine::log_info("one");
    engine::remove_log_sink(other);
    engine::log_info("two");
    EXPECT_EQ(other->messages(), std::vector<std::string>{"one"});
    EXPECT_EQ(capture->messages(), (std::vector<std::string>{"one", "two"}));
}

TEST(LogFormat, SinkAddsTimeLevelAndCategoryAroundTheExactText) {
    struct Case {
        LogEntry entry;
        const char* line;
    };
    // The time is padded to 8 characters with 3 decimals, and 12345.5 simply grows to 9. The level
    // is padded to 5 and the category to 10, with "-" for an empty one; a context follows the text
    // in brackets only if there is one.
    const Case cases[] = {
        {{LogLevel::Info, "Using remote configuration values.", "", 12.345, "config"},
         "[  12.345] INFO  config     Using remote configuration values."},
        {{LogLevel::Warning, "bad handler", "Canvas/Menu/Play", 0, "engine"}, "[   0.000] WARN  engine     bad handler [Canvas/Menu/Play]"},
        {{LogLevel::Error, "GG >> failed", "", 12345.5, "engagement"}, "[12345.500] ERROR engagement GG >> failed"},
        {{LogLevel::Info, "no category", "", 1, ""}, "[   1.000] INFO  -          no category"},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::format_log_line(c.entry), c.line);
}

TEST(LogFormat, TheCategoryIsTheCallersFolderUnderSrc) {
    struct Case {
        const char* file;
        const char* category;
    };
    // The last "src" folder counts, so the first path gives "ads" and not "brickyard". Under
    // "layers" the layer's own name is skipped as well. With neither, the file's direct folder is
    // used, and "mysrc" does not pass for "src".
    const Case cases[] = {
        {"/home/me/src/brickyard/src/ads/ads_manager.cpp", "ads"},
        {"src/world/physics/physics_world.cpp", "world"},
        {"/b/build/dev/layers/app/platform/engine/routine.h", "platform"},
        {"/b/build/dev/layers/world_physics/world/physics/physics_world.h", "world"},
        {"/opt/mygame/code/main.cpp", "code"},
        {"/work/mysrc/x/y.cpp", "x"},
        {"main.cpp", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::log_category(c.file), c.category) << c.file;
    // A line logged from here carries this file's folder.
    auto capture = std::make_shared<engine::CaptureSink>();
    engine::add_log_sink(capture);
    engine::log_warning("from the tests");
    engine::remove_log_sink(capture);
    ASSERT_EQ(capture->size(), 1u);
    EXPECT_EQ(capture->entries()[0].category, "engine");
}

TEST(FileSinkTest, AppendsAcrossRunsFromItsLevelUp) {
    TempDir dir;
    // Each temporary sink is destroyed at the end of its statement, so the second one opens a file
    // that already holds a line and must not truncate it.
    engine::FileSink(dir / "game.log").write({LogLevel::Info, "first", "", 1, "app"});
    engine::FileSink(dir / "game.log").write({LogLevel::Info, "second", "", 2, "app"});
    engine::FileSink quiet(dir / "game.log", LogLevel::Warning);
    quiet.write({LogLevel::Info, "dropped", "", 3, "app"});
    quiet.write({LogLevel::Error, "kept", "", 4, "app"});
    // The file is read while quiet is still open, so a written line must not wait for the sink's
    // destruction to reach it.
    EXPECT_EQ(read_file(dir / "game.log"),
              "[   1.000] INFO  app        first\n[   2.000] INFO  app        second\n[   4.000] ERROR app        kept\n");
    EXPECT_THROW(engine::FileSink(dir / "missing" / "game.log"), std::runtime_error);
}

TEST(LogFormat, LevelsReadInAnyCase) {
    EXPECT_EQ(engine::parse_log_level("info"), LogLevel::Info);
    EXPECT_EQ(engine::parse_log_level("WARNING"), LogLevel::Warning);
    EXPECT_EQ(engine::parse_log_level("Error"), LogLevel::Error);
    // Only the full level names are read: "warn" is refused although the formatter prints WARN.
    EXPECT_EQ(engine::parse_log_level("warn"), std::nullopt);
    EXPECT_EQ(engine::parse_log_level(""), std::nullopt);
}

}  // namespace
