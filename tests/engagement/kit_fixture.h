// The kit's test scene on a runtime with a manual wall clock and an in-memory store.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/main_menu_handler.h"
#include "app/sound_manager.h"
#include "engagement/daily_rewards.h"
#include "engagement/list_view.h"
#include "engagement/main.h"
#include "engagement/quests.h"
#include "engagement/sound_controller.h"
#include "engagement/spin_wheel.h"
#include "engine/log_sinks.h"
#include "engine/runtime.h"
#include "engine/wall_clocks.h"
#include "game/game.h"
#include "platform/game_local.h"

namespace kit_test {

class KitTest : public ::testing::Test {
protected:
    KitTest() {
        brickyard::register_game_types();
        engine::add_log_sink(log_);
        runtime_ = std::make_unique<engine::Runtime>(engine::RuntimeOptions{BRICKYARD_ASSETS_DIR, seed_});
        clock_ = std::make_shared<engine::ManualWallClock>(
            engine::WallTime(std::chrono::sys_days{std::chrono::year{2026} / 6 / 1} + std::chrono::hours{9}),
            std::chrono::seconds{7200});
        runtime_->set_clock(clock_);
        runtime_->load_build_list();
    }
    ~KitTest() override {
        runtime_.reset();
        engine::remove_log_sink(log_);
    }

    void load(const std::string& scene = "EngagementTest") {
        runtime_->load_scene_now(runtime_->build_index_of(scene));
        // One frame lets the loaded objects start before a test looks at them.
        frames(1);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            // The wall clock moves with the frames, so dates and frame timers stay in step.
            clock_->advance(1.0 / 60.0);
            runtime_->step(1.0 / 60.0);
        }
    }
    // Adding 0.5 rounds to the nearest frame; 0.2 s becomes 12.
    void seconds(double s) { frames(static_cast<int>(s * 60 + 0.5)); }
    engine::GameObject* at(const std::string& path) {
        engine::GameObject* o = engine::find_object(path);
        // A wrong path is reported but null is still returned, so the caller must not use the
        // result unchecked.
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    int coins() const { return runtime_->settings().get_int("Coins"); }

    // First: the fixture's runtime, sinks and class-wide fields are its own values, new for each test.
    platform::OwnGameLocals own_;
    // A main menu beside the kit, as in the app, whose coin handler the kit pays through. Its
    // first start pays the menu's own 100 coins; the balance then starts again from 0.
    MainMenuHandler* add_main_menu() {
        engine::GameObject* menu = engine::create_object("MainMenuStandIn");
        auto* handler = menu->add_component<MainMenuHandler>();
        frames(1);
        runtime_->settings().set_int("Coins", 0);
        return handler;
    }

    // The app's sound manager, its effects added as sources on "Sound/Fx", with the menus' click.
    engine::GameObject* add_sound_manager() {
        engine::GameObject* root = engine::create_object("Sound");
        engine::GameObject* fx = engine::create_object("Fx", root);
        auto* manager = root->add_component<SoundManager>();
        manager->soundEffectSource = fx;
        manager->ButtonSound = "click";
        return fx;
    }

    std::uint64_t seed_ = 1;
    std::shared_ptr<engine::CaptureSink> log_ = std::make_shared<engine::CaptureSink>();
    std::shared_ptr<engine::ManualWallClock> clock_;
    std::unique_ptr<engine::Runtime> runtime_;
};

}  // namespace kit_test
