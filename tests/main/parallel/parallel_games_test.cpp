// Games side by side in one process: two live games on two threads see only their own log
// lines, services, class-wide fields and settings; the simulator's figures do not depend on how
// many threads ran its sessions. This program also runs under ThreadSanitizer.
#include <gtest/gtest.h>

#include <barrier>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ads/ads_manager.h"
#include "engine/log_sinks.h"
#include "engine/wall_clocks.h"
#include "main/cli.h"
#include "game/game.h"
#include "platform/ad_consent.h"
#include "platform/analytics.h"
#include "platform/engine/installation.h"
#include "platform/engine/log.h"
#include "platform/engine/shader_globals.h"
#include "platform/remote_config.h"
#include "sandbox/ads/ad_sandbox.h"
#include "support/temp_dir.h"

namespace {

const std::string kAssets = BRICKYARD_ASSETS_DIR;

// What one game saw of the per-game world while the other one was alive too.
struct Seen {
    const void* runtime = nullptr;
    const void* analytics = nullptr;
    const void* remote_config = nullptr;
    const void* ads = nullptr;
    bool own_marker = false, other_marker = false;
    bool not_shown = false, consent_notice = false;
    int probe = -1;
    float shader_value = -1;
    std::string installation_value;
};

TEST(ParallelGames, TwoLiveGamesOnTwoThreadsSeeOnlyTheirOwnLogServicesClassFieldsAndSettings) {
    TempDir dir;
    std::barrier step(2);
    Seen seen[2];
    auto play = [&](int k) {
        // Each game gets an installation of its own, so a shared one would show.
        const std::filesystem::path installation = dir.path() / ("installation-" + std::to_string(k) + ".json");
        std::ofstream(installation) << R"({"remote_config_source": ")" << kAssets << R"(/remote_config/default.json", "probe": "game )"
                                    << k << R"("})";
        brickyard::GameOptions options;
        options.data_dir = dir.path() / ("data-" + std::to_string(k));
        options.installation = installation;
        options.seed = 10 + static_cast<std::uint64_t>(k);
        options.console_log = false;
        brickyard::Game game(options);
        game.runtime().settings().set_int("ConsentAd", 1);
        game.start();
        for (int f = 0; f < 20; ++f) {
            // As a session does: the fetch's worker is done before the frame it is due in.
            game.runtime().queue()->wait_until_idle(std::chrono::seconds(30));
            game.manual_clock()->advance(0.1);
            game.runtime().step(0.1);
        }
        step.arrive_and_wait();   // both games are up

        engine::log_info("marker of game " + std::to_string(k));
        Ads_Manager::OppenApp_Not_Shown() = k == 0;
        ad_consent::set_notice_showing(k == 1);
        engine::settings().set_int("probe", 100 + k);
        engine::set_global_float("_ProbeValue", static_cast<float>(k));
        step.arrive_and_wait();   // both have written

        Seen& s = seen[k];
        s.runtime = &engine::Runtime::current();
        s.analytics = &analytics::service();
        s.remote_config = &remote_config::service();
        s.ads = sandbox::AdSandbox::current();
        s.own_marker = game.capture()->contains("marker of game " + std::to_string(k));
        s.other_marker = game.capture()->contains("marker of game " + std::to_string(1 - k));
        s.not_shown = Ads_Manager::OppenApp_Not_Shown();
        s.consent_notice = ad_consent::notice_showing();
        s.probe = engine::settings().get_int("probe");
        s.shader_value = engine::get_global_float(engine::shader_property_id("_ProbeValue"));
        s.installation_value = engine::installation_setting("probe");
        EXPECT_EQ(s.runtime, &game.runtime());
        step.arrive_and_wait();   // neither game goes before both have looked
    };
    std::thread first(play, 0), second(play, 1);
    first.join();
    second.join();

    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE("game " + std::to_string(k));
        EXPECT_TRUE(seen[k].own_marker);
        EXPECT_FALSE(seen[k].other_marker);
        EXPECT_EQ(seen[k].not_shown, k == 0);
        EXPECT_EQ(seen[k].consent_notice, k == 1);
        EXPECT_EQ(seen[k].probe, 100 + k);
        EXPECT_EQ(seen[k].shader_value, static_cast<float>(k));
        EXPECT_EQ(seen[k].installation_value, "game " + std::to_string(k));
        EXPECT_NE(seen[k].ads, nullptr);
    }
    EXPECT_NE(seen[0].runtime, seen[1].runtime);
    EXPECT_NE(seen[0].analytics, seen[1].analytics);
    EXPECT_NE(seen[0].remote_config, seen[1].remote_config);
    EXPECT_NE(seen[0].ads, seen[1].ads);
    // Nothing of either game is left where a thread without a game looks.
    EXPECT_FALSE(analytics::has_service());
    EXPECT_EQ(sandbox::AdSandbox::current(), nullptr);
}

std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The report without its line of machine time, which is the only thing threads may change.
std::string figures_of(const std::string& report) {
    std::istringstream in(report);
    std::string kept;
    for (std::string line; std::getline(in, line);)
        if (line.find("machine time") == std::string::npos) kept += line + "\n";
    return kept;
}

TEST(ParallelGames, SimulateGivesTheSameEventsAndFiguresOnOneTwoAndAllThreads) {
    TempDir dir;
    std::string reference_events, reference_report, reference_sweep;
    for (const char* threads : {"1", "2", ""}) {
        SCOPED_TRACE(std::string("threads ") + (*threads ? threads : "all"));
        const std::filesystem::path out = dir.path() / (std::string("out-") + threads);
        std::vector<std::string> args = {"brickyard", "simulate", "--sessions", "3", "--minutes", "1", "--seed", "21",
                                         "--sweep", "FirstMenuAd=true,false", "--out", out.string()};
        if (*threads) args.insert(args.end(), {"--threads", threads});
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        ::testing::internal::CaptureStdout();
        const int code = brickyard::run_cli(static_cast<int>(argv.size()), argv.data());
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(code, 0);

        const std::string events = read_file(out / "events.csv");
        const std::string report = figures_of(read_file(out / "report.txt"));
        const std::string sweep = read_file(out / "sweep.csv");
        ASSERT_GT(std::count(events.begin(), events.end(), '\n'), 10) << "the sessions showed ads";
        if (reference_events.empty()) {
            reference_events = events;
            reference_report = report;
            reference_sweep = sweep;
            continue;
        }
        EXPECT_EQ(events, reference_events);
        EXPECT_EQ(report, reference_report);
        EXPECT_EQ(sweep, reference_sweep);
    }
}

}  // namespace
