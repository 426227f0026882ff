/*
 * Checks that the local analytics service holds events until collection is switched on, then
 * appends them to a file as one JSON object a line, and that its dependency check reports through
 * the main-thread queue. The fixture gives each test its own directory and a clock that stands
 * still, so the written lines can be compared exactly.
 */
#include "sandbox/analytics_local.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "support/temp_dir.h"

namespace {

using analytics::DependencyStatus;
using sandbox::LocalAnalytics;

// Fixes the time at 1,800,000,000 s after the epoch, which is why the expected lines end in
// "time":1800000000.0.
class FixedClock : public engine::WallClock {
public:
    engine::WallTime utc_now() override { return engine::WallTime(std::chrono::seconds(1'800'000'000)); }
    std::chrono::seconds local_offset() override { return {}; }
};

// Parses each line as a document of its own. A broken or half-written line makes the parser throw,
// which fails the calling test.
std::vector<nlohmann::json> lines_of(const std::filesystem::path& file) {
    std::vector<nlohmann::json> out;
    std::istringstream in(read_file(file));
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

class LocalAnalyticsTest : public ::testing::Test {
protected:
    // Declared before the service, so the directory exists when the service is built and outlives
    // it.
    TempDir dir;
    std::shared_ptr<engine::MainThreadQueue> queue = std::make_shared<engine::MainThreadQueue>();
    LocalAnalytics service{queue, dir.path(), std::make_shared<FixedClock>()};
};

TEST_F(LocalAnalyticsTest, EventsAreHeldUntilCollectionIsOnThenWrittenInOrder) {
    service.log_event("Game_Start");
    service.log_event("ad_impression", {{"ad_platform", std::string("AppLovin")}, {"value", 0.0125}, {"count", std::int64_t{3}}});
    EXPECT_FALSE(std::filesystem::exists(service.file()));
    EXPECT_EQ(service.written_count("Game_Start"), 0);
    EXPECT_EQ(service.held_count(), 2u);

    service.set_collection_enabled(true);
    service.log_event("Game_Start");
    // One event held from before the switch plus one logged after it. The counters cover written
    // events only, so the held one counted as 0 above.
    EXPECT_EQ(service.written_count("Game_Start"), 2);
    EXPECT_EQ(service.written_count("ad_impression"), 1);
    EXPECT_EQ(service.written_total(), 3);

    auto lines = lines_of(service.file());
    ASSERT_EQ(lines.size(), 3u);
    // Comparing parsed JSON ignores the order of the keys; the order of parameters has its own
    // test, on the raw text.
    EXPECT_EQ(lines[0], nlohmann::json::parse(R"({"event": "Game_Start", "params": {}, "time": 1800000000.0})"));
    EXPECT_EQ(lines[1]["event"], "ad_impression");
    EXPECT_EQ(lines[1]["params"], nlohmann::json::parse(R"({"ad_platform": "AppLovin", "value": 0.0125, "count": 3})"));
    EXPECT_EQ(lines[2]["event"], "Game_Start");
}

TEST_F(LocalAnalyticsTest, EventsAppendToAnEarlierRunsFile) {
    // Stands in for the output of an earlier run. Two lines at the end mean the new event was
    // added and the old line was not truncated away.
    write_file(service.file(), "{\"event\": \"earlier\", \"params\": {}, \"time\": 1}\n");
    service.set_collection_enabled(true);
    service.log_event("Game_Start");
    EXPECT_EQ(lines_of(service.file()).size(), 2u);
}

TEST_F(LocalAnalyticsTest, ParametersAreWrittenInTheOrderGiven) {
    service.set_collection_enabled(true);
    // The names are deliberately not in alphabetical order, so a writer that sorts its keys fails
    // the comparison.
    service.log_event("ad_impression", {{"value", 0.5}, {"currency", std::string("USD")}, {"ad_platform", std::string("AppLovin")}});
    EXPECT_EQ(read_file(service.file()),
              R"({"event":"ad_impression","params":{"value":0.5,"currency":"USD","ad_platform":"AppLovin"},"time":1800000000.0})"
              "\n");
}

TEST_F(LocalAnalyticsTest, DependencyCheckReportsWhetherTheEventFileCanBeWritten) {
    // A data directory that is a plain file: nothing can be created under it.
    write_file(dir.path() / "not-a-dir", "");
    LocalAnalytics unwritable{queue, dir.path() / "not-a-dir"};
    // Uses a directory that works, so its status can come only from the forced value.
    LocalAnalytics forced{queue, dir.path()};
    forced.force_dependency_status(DependencyStatus::UnavailableMissing);
    std::vector<DependencyStatus> results;
    service.check_and_fix_dependencies([&](DependencyStatus s) { results.push_back(s); });
    unwritable.check_and_fix_dependencies([&](DependencyStatus s) { results.push_back(s); });
    forced.check_and_fix_dependencies([&](DependencyStatus s) { results.push_back(s); });
    // The three answers wait in the queue, and one drain delivers them in the order of the calls.
    EXPECT_TRUE(results.empty());
    queue->drain();
    EXPECT_EQ(results, (std::vector{DependencyStatus::Available, DependencyStatus::UnavailablePermission,
                                    DependencyStatus::UnavailableMissing}));
}

TEST(AnalyticsStatus, NamesAreTheEnumeratorNames) {
    EXPECT_EQ(analytics::status_name(DependencyStatus::Available), "Available");
    EXPECT_EQ(analytics::status_name(DependencyStatus::UnavailableMissing), "UnavailableMissing");
    EXPECT_EQ(analytics::status_name(DependencyStatus::UnavailableUpdaterequired), "UnavailableUpdaterequired");
}

}  // namespace
