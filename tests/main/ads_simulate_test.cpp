#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "main/cli.h"

namespace {

const std::string kAssets = BRICKYARD_ASSETS_DIR;

// One `brickyard simulate` through the command line; `changes` replace or add options of the
// base run (an empty value drops the option).
struct SimulateRun {
    std::filesystem::path out;
    int code = -1;

    explicit SimulateRun(std::map<std::string, std::string> changes, const std::string& name) {
        out = std::filesystem::temp_directory_path() / ("brickyard-simulate-test-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(out);
        std::map<std::string, std::string> options = {{"--remote-config", kAssets + "/remote_config/default.json"},
                                                      {"--profile", kAssets + "/ads/default.json"},
                                                      {"--sessions", "2"},
                                                      {"--minutes", "4"},
                                                      {"--seed", "8"},
                                                      {"--out", out.string()}};
        for (auto& [k, v] : changes) options[k] = v;
        std::vector<std::string> args = {"brickyard", "simulate"};
        for (auto& [k, v] : options)
            if (!v.empty()) args.insert(args.end(), {k, v});
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        code = brickyard::run_cli(static_cast<int>(argv.size()), argv.data());
    }
    ~SimulateRun() { std::filesystem::remove_all(out); }

    std::string read(const char* file) const {
        std::ifstream in(out / file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// The number right after the first occurrence of `label` that is followed by digits, or -1.
// (Plain search: std::regex trips GCC 12's maybe-uninitialized warning in the sanitizer builds.)
int number_after(const std::string& text, const std::string& label) {
    for (std::size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1)) {
        const std::size_t digits = at + label.size();
        std::size_t end = digits;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        if (end > digits) return std::stoi(text.substr(digits, end - digits));
    }
    return -1;
}

}  // namespace

TEST(Simulate, ReportsAndWritesItsFilesAndEveryPaidImpressionReachesBothSinksOnce) {
    SimulateRun run({}, "base");
    ASSERT_EQ(run.code, 0);
    const std::string report = run.read("report.txt");
    EXPECT_NE(report.find("impressions per session"), std::string::npos);
    EXPECT_NE(report.find("never: app-open on the focus return from another full-screen ad: 0; reward granted twice for one ad: 0"),
              std::string::npos)
        << report;
    const int paid = number_after(report, "AppLovin paid impressions: ");
    EXPECT_GT(paid, 0);
    EXPECT_EQ(number_after(report, "analytics \"ad_impression\": "), paid);
    EXPECT_EQ(number_after(report, "attribution records: "), paid);
    EXPECT_TRUE(std::filesystem::file_size(run.out / "timeline.png") > 0);
    const std::string csv = run.read("events.csv");
    EXPECT_EQ(csv.rfind("config,session,time_s,network,format,event,filler,revenue\n", 0), 0u);
    EXPECT_NE(csv.find(",applovin,interstitial,shown,"), std::string::npos);
}

TEST(Simulate, TheSameSeedRepeatsEveryEvent) {
    SimulateRun first({}, "a"), second({}, "b");
    ASSERT_EQ(first.code, 0);
    ASSERT_EQ(second.code, 0);
    EXPECT_EQ(first.read("events.csv"), second.read("events.csv"));
}

TEST(Simulate, SweepGivesOneRowPerValue) {
    SimulateRun run({{"--sweep", "AdInter=true,false"}}, "sweep");
    ASSERT_EQ(run.code, 0);
    std::istringstream rows(run.read("sweep.csv"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(rows, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].rfind("\"AdInter=true\",2,", 0), 0u);
    EXPECT_EQ(lines[2].rfind("\"AdInter=false\",2,", 0), 0u);
    // With interstitials switched off remotely, neither network shows one.
    std::istringstream events(run.read("events.csv"));
    int off_interstitials = 0, off_events = 0;
    for (std::string line; std::getline(events, line);) {
        if (line.rfind("\"AdInter=false\"", 0) != 0) continue;
        ++off_events;
        if (line.find(",interstitial,shown,") != std::string::npos) ++off_interstitials;
    }
    EXPECT_GT(off_events, 0);
    EXPECT_EQ(off_interstitials, 0);
}

TEST(Simulate, BadArgumentsAndBadFilesFailClearly) {
    struct Case {
        std::map<std::string, std::string> args;
        int code;
    };
    const Case cases[] = {
        {{{"--sessions", "0"}}, 2},
        {{{"--minutes", "abc"}}, 2},
        {{{"--minutes", "nan"}}, 2},
        {{{"--seed", "-1"}}, 2},
        {{{"--sweep", "AdInter"}}, 2},
        {{{"--profile", kAssets + "/no/such/profile.json"}}, 1},
        {{{"--remote-config", kAssets + "/no/such/config.json"}}, 1},
    };
    for (const Case& c : cases) {
        SimulateRun run(c.args, "bad");
        EXPECT_EQ(run.code, c.code) << c.args.begin()->first << " " << c.args.begin()->second;
    }
}

TEST(Simulate, RunsOnTheBundledProfileAndRemoteConfigurationWhenNoneIsGiven) {
    testing::internal::CaptureStdout();
    SimulateRun run({{"--profile", ""}, {"--remote-config", ""}, {"--sessions", "1"}, {"--minutes", "1"}}, "defaults");
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(run.code, 0);
    EXPECT_NE(out.find("== default.json: 1 sessions of 1.0 min"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(run.out / "report.txt"));
}
