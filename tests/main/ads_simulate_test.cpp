/*
 * Runs the simulate command in this process through its command-line entry point and judges it by
 * the exit code, the console text and the files it writes. A SimulateRun does the whole run in its
 * constructor, into a folder of its own, and deletes that folder when it goes out of scope, so a
 * test reads the files while the object lives. Small text helpers pick numbers, rows and fields
 * out of the reports. The tests cover the reports themselves, repeatability, sweeps and refused
 * input.
 */
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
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
// base run (an empty value drops the option), `more` adds arguments (repeated options).
struct SimulateRun {
    std::filesystem::path out;
    // Stays -1 until the command returns.
    int code = -1;

    explicit SimulateRun(std::map<std::string, std::string> changes, const std::string& name, std::vector<std::string> more = {}) {
        // The process id keeps test programs running side by side apart, the name keeps apart the
        // runs of one program.
        out = std::filesystem::temp_directory_path() / ("brickyard-simulate-test-" + std::to_string(::getpid()) + "-" + name);
        // Clears what an aborted run may have left, so that files found later come from this run.
        std::filesystem::remove_all(out);
        std::map<std::string, std::string> options = {{"--remote-config", kAssets + "/remote_config/default.json"},
                                                      {"--profile", kAssets + "/ads/default.json"},
                                                      {"--sessions", "2"},
                                                      {"--sessions-per-player", "1"},
                                                      {"--minutes", "4"},
                                                      {"--seed", "8"},
                                                      {"--out", out.string()}};
        // A map holds each option once, so a change replaces the base value. An option that has to
        // appear twice goes through more instead.
        for (auto& [k, v] : changes) options[k] = v;
        std::vector<std::string> args = {"brickyard", "simulate"};
        for (auto& [k, v] : options)
            if (!v.empty()) args.insert(args.end(), {k, v});
        args.insert(args.end(), more.begin(), more.end());
        std::vector<char*> argv;
        // The pointers refer to the strings in args, which therefore must not change or grow from
        // here on.
        for (auto& a : args) argv.push_back(a.data());
        code = brickyard::run_cli(static_cast<int>(argv.size()), argv.data());
    }
    ~SimulateRun() { std::filesystem::remove_all(out); }

    std::string read(const char* file) const {
        // A missing file gives an empty string rather than an error, and the searches in the tests
        // then fail.
        std::ifstream in(out / file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// The number right after the first occurrence of `label` that is followed by digits, or -1.
// (Plain search: std::regex trips GCC 12's maybe-uninitialized warning in the sanitizer builds.)
int number_after(const std::string& text, const std::string& label) {
    // An occurrence without digits right after it is skipped. In "sent: none, sent: 12" the label
    // "sent: " gives 12.
    for (std::size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1)) {
        const std::size_t digits = at + label.size();
        std::size_t end = digits;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        if (end > digits) return std::stoi(text.substr(digits, end - digits));
    }
    return -1;
}

// The rows of a CSV file whose first field is `first` (quoted as the reports quote it).
std::vector<std::string> rows_starting(const std::string& csv, const std::string& first) {
    // Compares only the beginning of the line, so a caller can pass part of the first field; it
    // has to include the opening quote.
    std::istringstream in(csv);
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);)
        if (line.rfind(first, 0) == 0) rows.push_back(line);
    return rows;
}

// One field of a CSV line without quotes inside fields (the sweep table's numbers).
std::string field(const std::string& line, std::size_t index) {
    std::vector<std::string> fields;
    std::string current;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') quoted = !quoted;
        else if (c == ',' && !quoted) fields.push_back(current), current.clear();
        else current += c;
    }
    // No comma follows the last field, so it is added after the loop.
    fields.push_back(current);
    return index < fields.size() ? fields[index] : "<none>";
}

// Tries one index after another until the name matches or the header ends. SIZE_MAX means not
// found.
std::size_t column(const std::string& header, const std::string& name) {
    for (std::size_t i = 0;; ++i) {
        const std::string f = field(header, i);
        if (f == "<none>") return SIZE_MAX;
        if (f == name) return i;
    }
}

}  // namespace

TEST(Simulate, ReportsAndWritesItsFilesAndEveryPaidImpressionReachesBothSinksOnce) {
    SimulateRun run({}, "base");
    ASSERT_EQ(run.code, 0);
    const std::string report = run.read("report.txt");
    EXPECT_NE(report.find("impressions per session"), std::string::npos);
    for (const char* never : {"never.reward_granted_twice 0", "never.reward_without_watch 0", "never.two_full_screen_ads 0",
                              "never.app_open_after_ad 0", "never.ad_over_consent 0"})
        EXPECT_NE(report.find(never), std::string::npos) << never << "\n" << report;
    const int paid = number_after(report, "AppLovin paid impressions: ");
    // Without this, three counts of 0, or three missing labels read as -1, would pass as equal.
    EXPECT_GT(paid, 0);
    EXPECT_EQ(number_after(report, "analytics \"ad_impression\": "), paid);
    EXPECT_EQ(number_after(report, "attribution records: "), paid);
    EXPECT_NE(report.find("best: default.json (the only configuration)"), std::string::npos) << report;
    // file_size throws if the file is missing, so this covers a file that was not written as well
    // as an empty one.
    EXPECT_TRUE(std::filesystem::file_size(run.out / "timeline.png") > 0);
    EXPECT_TRUE(std::filesystem::file_size(run.out / "report.html") > 0);
    const std::string csv = run.read("events.csv");
    // The header must be the very start of the file, hence a position of 0 and not just any match.
    EXPECT_EQ(csv.rfind("configuration,player,session,time_s,kind,name,detail,value\n", 0), 0u);
    EXPECT_NE(csv.find(",\"ad\",\"applovin interstitial shown\","), std::string::npos);
    // One row per session, every measure a column.
    const std::string sessions = run.read("sessions.csv");
    // The base run has 2 players with 1 session each and a single configuration.
    EXPECT_EQ(rows_starting(sessions, "\"default.json\"").size(), 2u);
    EXPECT_NE(sessions.find("\"time_in_ads\""), std::string::npos);
}

TEST(Simulate, TheSameSeedRepeatsEveryEvent) {
    // Both runs use the base seed 8. They need different names, or the second constructor would
    // delete the first run's folder.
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
    // The header and one line for each of the two values; the lines are indexed below, so a wrong
    // count has to end the test here.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(field(lines[1], 1), "AdInter=true");
    EXPECT_EQ(field(lines[1], 2), "true");
    EXPECT_EQ(field(lines[2], 1), "AdInter=false");
    // With interstitials switched off remotely, neither network shows one.
    const auto off = rows_starting(run.read("events.csv"), "\"AdInter=false\"");
    // Makes sure there are rows to look at; with none, the loop after it would pass without
    // checking anything.
    EXPECT_GT(off.size(), 0u);
    // Searches without a network name, so an interstitial of either network would be found.
    for (const std::string& line : off) EXPECT_EQ(line.find("interstitial shown"), std::string::npos) << line;
}

// The same players and seeds in every configuration: a configuration equal to the baseline
// differs from it by exactly 0, with the interval [0, 0], in every measure.
TEST(Simulate, AConfigurationEqualToTheBaselineDiffersByExactlyNothing) {
    SimulateRun run({{"--sweep", "AdInter=true,true"}, {"--sessions", "3"}, {"--minutes", "2"}}, "paired");
    ASSERT_EQ(run.code, 0);
    std::istringstream rows(run.read("sweep.csv"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(rows, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    const std::size_t diff = column(lines[0], "revenue_per_player_day vs baseline");
    // The index is used for arithmetic next, and SIZE_MAX plus 1 would wrap round to column 0.
    ASSERT_NE(diff, SIZE_MAX) << lines[0];
    // Covers the difference column and the two after it. The text has to be exactly 0, so even a
    // tiny rounding remainder would fail.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(field(lines[2], diff + i), "0") << lines[2];
    const std::size_t mean = column(lines[0], "revenue mean");
    EXPECT_EQ(field(lines[1], mean), field(lines[2], mean));
    const std::string report = run.read("report.txt");
    EXPECT_NE(report.find("by 0 USD per player-day (95 % t interval [0, 0], paired over 3 players)"), std::string::npos) << report;
}

// Profile values and stored settings are swept too, and a player keeps its store across its
// sessions: later sessions are reported apart from the first.
TEST(Simulate, ProfileValuesAndSettingsAreSweptAndReturningPlayersReportedApart) {
    // Two swept settings with two values each make 4 configurations. Both go in as extra arguments
    // because the option map can hold only one --sweep.
    SimulateRun run({{"--sessions-per-player", "2"}, {"--minutes", "3"}}, "profile",
                    {"--sweep", "profile:/applovin/formats/interstitial/fill=0.9,0", "--sweep", "setting:InterInterval=0,1"});
    ASSERT_EQ(run.code, 0);
    // The space at the end matters: it ends the value, so the prefix for 0 cannot also match 0.9.
    const auto never_filled = rows_starting(run.read("events.csv"), "\"profile:/applovin/formats/interstitial/fill=0 ");
    EXPECT_GT(never_filled.size(), 0u);
    for (const std::string& line : never_filled) EXPECT_EQ(line.find("applovin interstitial shown"), std::string::npos) << line;
    const auto filled = rows_starting(run.read("events.csv"), "\"profile:/applovin/formats/interstitial/fill=0.9 ");
    // The counterpart to the check above: ads do appear at 0.9, so their absence at 0 comes from
    // the fill value and not from a run too short to show one.
    EXPECT_TRUE(std::any_of(filled.begin(), filled.end(), [](const std::string& l) { return l.find("applovin interstitial shown") != std::string::npos; }));

    const std::string sessions = run.read("sessions.csv");
    std::istringstream in(sessions);
    std::string header;
    // Takes the header line off first, so that the loop sees only session rows.
    std::getline(in, header);
    int later = 0;
    for (std::string line; std::getline(in, line);)
        if (field(line, 2) == "1") {
            ++later;
            // Sessions and days both count from 0, so a 1 here is the day after the first.
            EXPECT_EQ(field(line, 4), "1") << "a player's second session starts a day after its first";
        }
    EXPECT_EQ(later, 4 * 2) << "4 configurations x 2 players";
    std::istringstream sweep(run.read("sweep.csv"));
    std::getline(sweep, header);
    std::string first_row;
    std::getline(sweep, first_row);
    // Two players with two sessions on separate days make 4 player-days for one configuration.
    EXPECT_EQ(field(first_row, column(header, "player_days")), "4");
    EXPECT_NE(run.read("report.txt").find("first sessions (fresh installs) vs later"), std::string::npos);
}

TEST(Simulate, BadSweepsLimitsAndObjectivesAreRefusedBeforeAnySessionRuns) {
    struct Case {
        std::map<std::string, std::string> args;
        std::string says;
    };
    // Each case changes one option and names a part of the message that tells the user what is
    // wrong: an empty value, a misspelt name with its suggestion, a value of the wrong type or a
    // limit without its comparison.
    for (const Case& c : {
             Case{{{"--sweep", "AdInter=,,"}}, "value 1 is empty"},
             Case{{{"--sweep", "AdInters=true,false"}}, "did you mean 'AdInter'?"},
             Case{{{"--sweep", "GamePlayAdTime=soon"}}, "'soon' is not a number"},
             Case{{{"--sweep", "AdInter=1"}}, "'1' is not true or false"},
             Case{{{"--limit", "time_in_adz<0.1"}}, "did you mean 'time_in_ads'?"},
             Case{{{"--limit", "time_in_ads"}}, "takes MEASURE<VALUE"},
             Case{{{"--objective", "revenue_per_player_dya"}}, "did you mean 'revenue_per_player_day'?"},
         }) {
        // Capturing has to begin before the constructor, since the command runs inside it, and is
        // ended right after it so that later output is not swallowed.
        testing::internal::CaptureStderr();
        SimulateRun run(c.args, "refused");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(run.code, 2) << c.args.begin()->second;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.args.begin()->second << ": " << err;
        // The constructor removed the folder before the run, so a folder found now would have been
        // made by the refused command.
        EXPECT_FALSE(std::filesystem::exists(run.out)) << "a session ran for " << c.args.begin()->second;
    }
}

TEST(Simulate, BadArgumentsAndBadFilesFailClearly) {
    struct Case {
        std::map<std::string, std::string> args;
        int code;
    };
    // Code 2 stands for an argument whose value is not acceptable, code 1 for a well-formed
    // argument that names a file which does not exist.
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
    // The empty values take both options off the command line altogether, so the command has to
    // fall back on its own defaults.
    SimulateRun run({{"--profile", ""}, {"--remote-config", ""}, {"--sessions", "1"}, {"--minutes", "1"}}, "defaults");
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(run.code, 0);
    // The name shows which configuration was used, and the counts show that the remaining options
    // still took effect.
    EXPECT_NE(out.find("== default.json: 1 sessions of 1.0 min"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(run.out / "report.txt"));
}
