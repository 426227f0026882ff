// The ad broker's cost per frame with every format active: both sandbox networks started,
// banners and the medium rectangle on screen, the gameplay ad break cycling interstitials and
// the in-game app-open ads that follow them. Compared with the same frame without ads.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "ads/ad_triggers.h"
#include "ads/ads_manager.h"
#include "ads/register_ads_types.h"
#include "config/remote_configuration_setting.h"
#include "engine/application_scripted.h"
#include "engine/installation.h"
#include "engine/runtime.h"
#include "engine/wall_clocks.h"
#include "game/ad_services.h"
#include "platform/game_local.h"

namespace {

constexpr double kFrame = 1.0 / 60;

// Keeps the lines off the terminal and counts the full-screen ads that were put on screen.
class CountingSink : public engine::LogSink {
public:
    void write(const engine::LogEntry& entry) override {
        if (entry.message == "Inters AppLovin Will Display" || entry.message == "Ready To Show AppOpen AppLovin") ++full_screen;
    }
    long full_screen = 0;
};

struct World {
    // First members: the world is a game of its own, its per-game values fresh.
    platform::GameLocals own_values;
    platform::GameScope own_scope{own_values};
    std::unique_ptr<engine::Runtime> runtime;
    std::shared_ptr<engine::ManualWallClock> clock;
    std::shared_ptr<brickyard::AdServices> services;
    std::shared_ptr<CountingSink> sink = std::make_shared<CountingSink>();

    explicit World(bool with_ads) {
        engine::add_log_sink(sink);
        register_ads_types();
        runtime = std::make_unique<engine::Runtime>(engine::RuntimeOptions{BRICKYARD_ASSETS_DIR, 7});
        runtime->set_application(std::make_shared<engine::ScriptedApplication>());
        clock = std::make_shared<engine::ManualWallClock>(engine::WallTime(std::chrono::hours(24 * 365 * 50)),
                                                          std::chrono::seconds(0));
        runtime->set_clock(clock);
        engine::GameObject* menu = runtime->create_root("Menu");
        menu->add_component<engine::Canvas>();
        if (!with_ads) return;

        engine::set_installation(engine::Installation::load(std::filesystem::path(BRICKYARD_ASSETS_DIR) / "installation/default.json"));
        brickyard::AdServiceOptions options;
        options.assets_dir = BRICKYARD_ASSETS_DIR;
        options.android_bridge = false;
        services = brickyard::start_ad_services(*runtime, options);

        engine::GameObject* config = runtime->create_root("Config");
        config->set_active(false);
        auto* holder = config->add_component<RemoteConfigurationSetting>();
        RemoteConfigurationSetting::instance() = holder;
        holder->AdBanner = holder->AdBanner2 = holder->AdMrec = holder->AdInter = holder->AdAppopen = true;
        holder->InGameAppOpen = holder->FirstAppOpen = true;
        holder->AdmobIntertital = true;
        holder->GamePlayAdTime = 20;

        engine::GameObject* ads = runtime->create_root("AdsManager");
        ads->set_active(false);
        auto* manager = ads->add_component<Ads_Manager>();
        manager->remoteSetting = holder;
        manager->isDoubleBannerBanner = true;
        manager->isShowBanner = true;
        manager->isAdmobInter = true;
        ads->set_active(true);
        manager->InitializeAdmob();
        manager->InitializeMaxlovin();

        menu->add_component<BannerAdz>();
        menu->add_component<ShowMediumRectangle>();
        menu->add_component<adCheck>()->work = true;
        // Let the networks start and the first loads land before timing.
        for (int i = 0; i < 60 * 30; ++i) step();
        menu->set_active(false);
        menu->set_active(true);
    }

    ~World() {
        runtime.reset();
        services.reset();
        RemoteConfigurationSetting::instance() = nullptr;
        engine::remove_log_sink(sink);
    }

    void step() {
        clock->advance(kFrame);
        runtime->step(kFrame);
    }
};

void BM_FrameWithoutAds(benchmark::State& state) {
    World world(false);
    for (auto _ : state) world.step();
}
BENCHMARK(BM_FrameWithoutAds);

void BM_FrameWithEveryAdFormat(benchmark::State& state) {
    World world(true);
    const long before = world.sink->full_screen;
    for (auto _ : state) world.step();
    // Full-screen ads shown per simulated minute of the timed frames.
    state.counters["full_screen_per_min"] =
        static_cast<double>(world.sink->full_screen - before) / (static_cast<double>(state.iterations()) * kFrame / 60);
}
BENCHMARK(BM_FrameWithEveryAdFormat);

}  // namespace

BENCHMARK_MAIN();
