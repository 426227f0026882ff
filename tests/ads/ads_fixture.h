// A headless runtime holding one ad manager and its remote configuration holder, with the two
// SDKs replaced by the scripted fakes, a manual wall clock and a captured log. Each test is a
// game of its own: its per-game values (the broker's class-wide fields among them) start fresh.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ads/ads_manager.h"
#include "ads/register_ads_types.h"
#include "app/preference_keys.h"
#include "ads_fakes.h"
#include "config/remote_configuration_setting.h"
#include "engine/application_scripted.h"
#include "engine/log_sinks.h"
#include "engine/runtime.h"
#include "engine/wall_clocks.h"
#include "platform/game_local.h"

namespace ads_test {

class AdsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        register_ads_types();
        runtime = std::make_unique<engine::Runtime>(engine::RuntimeOptions{assets_dir, 1});
        app = std::make_shared<engine::ScriptedApplication>();
        runtime->set_application(app);
        clock = std::make_shared<engine::ManualWallClock>(engine::WallTime(std::chrono::hours(24 * 365 * 50)),
                                                          std::chrono::seconds(0));
        runtime->set_clock(clock);
        // The player has answered the consent question; the consent tests take it back.
        engine::settings().set_int(StoredKeys::ConsentAd, 1);
        log = std::make_shared<engine::CaptureSink>();
        engine::add_log_sink(log);
        lovin = std::make_shared<FakeAppLovin>();
        mobile = std::make_shared<FakeAdmob>();
        applovin::set_service(lovin);
        admob::set_service(mobile);

        engine::GameObject* config = runtime->create_root("Config");
        config->set_active(false);   // the holder's own start-up (the fetch) stays out of these tests
        config->dont_destroy_on_load();
        holder = config->add_component<RemoteConfigurationSetting>();
        RemoteConfigurationSetting::instance() = holder;
    }

    void TearDown() override {
        runtime.reset();
        engine::remove_log_sink(log);
        applovin::set_service(nullptr);
        admob::set_service(nullptr);
    }

    // Creates the manager (its creation runs now) and runs the first frame (its start).
    Ads_Manager& create_manager(int memory_mb = 2048) {
        app->set_memory_mb(memory_mb);
        engine::GameObject* object = runtime->create_root("AdsManager");
        object->set_active(false);
        manager = object->add_component<Ads_Manager>();
        manager->remoteSetting = holder;
        manager->LovinInterstitial = "lovin-inter";
        manager->LovinRewarded = "lovin-rewarded";
        manager->LovinAppOpen = "lovin-appopen";
        manager->LovinBanner = "lovin-banner";
        manager->LovinBanner2 = "lovin-banner2";
        manager->LovinMRec = "lovin-mrec";
        manager->ADMOB_ID.ADMOB_AppOpen_AD_ID = "admob-appopen-1";
        manager->ADMOB_ID.ADMOB_INTERTITIAL_AD_ID = "admob-inter";
        manager->ADMOB_ID.ADMOB_BANNER_AD_ID = "admob-banner";
        object->set_active(true);
        step();
        return *manager;
    }

    // AdMob reports its own adapter ready.
    void admob_ready() {
        manager->InitializeAdmob();
        mobile->init_done({{{"GADMobileAds", {admob::AdapterState::Ready, "ready", 0}}}});
    }

    // AppLovin reports its initialisation.
    void applovin_ready() {
        manager->InitializeMaxlovin();
        lovin->events().on_sdk_initialized.raise(applovin::SdkConfiguration{});
    }

    void step(double seconds = 1.0 / 60) {
        clock->advance(seconds);
        runtime->step(seconds);
    }
    void run_for(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 0.05) step(0.05);
    }
    void set_online(bool online) {
        app->set_reachability(online ? engine::NetworkReachability::ReachableViaLocalAreaNetwork
                                     : engine::NetworkReachability::NotReachable);
    }

    // The captured lines from `from` on.
    std::vector<std::string> lines(std::size_t from = 0) const {
        auto all = log->messages();
        return {all.begin() + static_cast<long>(std::min(from, all.size())), all.end()};
    }
    std::size_t mark() const { return log->size(); }

    // First: the fixture's runtime, sinks and class-wide fields are its own values, new for each test.
    platform::OwnGameLocals own;
    // Where the runtime finds scenes; a test with scenes of its own sets it before SetUp.
    std::filesystem::path assets_dir = BRICKYARD_ASSETS_DIR;
    std::unique_ptr<engine::Runtime> runtime;
    std::shared_ptr<engine::ScriptedApplication> app;
    std::shared_ptr<engine::ManualWallClock> clock;
    std::shared_ptr<engine::CaptureSink> log;
    std::shared_ptr<FakeAppLovin> lovin;
    std::shared_ptr<FakeAdmob> mobile;
    RemoteConfigurationSetting* holder = nullptr;
    Ads_Manager* manager = nullptr;
};

}  // namespace ads_test
