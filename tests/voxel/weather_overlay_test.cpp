// The rain and snow overlay on a real engine runtime: its drops fall on game time (still while
// time is frozen), start again above the top once below the bottom, never take clicks, and hide
// with the tint when the weather clears.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/runtime.h"
#include "platform/engine/engine.h"
#include "voxel/weather_overlay.h"

namespace {

class WeatherOverlayTest : public ::testing::Test {
protected:
    WeatherOverlayTest() {
        engine::register_type<WeatherOverlay>("WeatherOverlay");
        runtime_ = std::make_unique<engine::Runtime>(engine::RuntimeOptions{"/nonexistent-assets", 3});
        engine::GameObject* canvas = runtime_->create_root("Canvas");
        canvas->add_component<engine::Canvas>();
        weather_ = engine::create_object("Weather", canvas);
        auto* rect = weather_->add_component<engine::RectTransform>();
        rect->anchorMin = {0, 0};
        rect->anchorMax = {1, 1};
        rect->sizeDelta = {0, 0};
        overlay_ = weather_->add_component<WeatherOverlay>();
        overlay_->drops = 20;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) runtime_->step(1.0 / 60.0);
    }
    std::vector<engine::RectTransform*> drops() {
        std::vector<engine::RectTransform*> out;
        for (int i = 1; i <= overlay_->drops; ++i)
            if (engine::GameObject* o = runtime_->find_path("Canvas/Weather/Drop " + std::to_string(i)))
                out.push_back(o->get_component<engine::RectTransform>());
        return out;
    }
    std::vector<float> heights() {
        std::vector<float> out;
        for (engine::RectTransform* d : drops()) out.push_back(d->anchoredPosition.y);
        return out;
    }

    std::unique_ptr<engine::Runtime> runtime_;
    engine::GameObject* weather_ = nullptr;
    WeatherOverlay* overlay_ = nullptr;
};

TEST_F(WeatherOverlayTest, ClearWeatherBuildsNothing) {
    frames(3);
    EXPECT_EQ(overlay_->drops_shown(), 0);
    EXPECT_EQ(runtime_->find_path("Canvas/Weather/Tint"), nullptr);
}

TEST_F(WeatherOverlayTest, RainFallsOnGameTimeAndStartsAgainAboveTheTop) {
    overlay_->kind = WeatherOverlay::Rain;
    frames(1);
    ASSERT_EQ(drops().size(), 20u);
    EXPECT_EQ(overlay_->drops_shown(), 20);
    engine::GameObject* tint = runtime_->find_path("Canvas/Weather/Tint");
    ASSERT_NE(tint, nullptr);
    EXPECT_TRUE(tint->active_self());
    EXPECT_FALSE(tint->get_component<engine::Image>()->raycastTarget);
    for (engine::RectTransform* d : drops())
        EXPECT_FALSE(d->game_object().get_component<engine::Image>()->raycastTarget);

    const std::vector<float> before = heights();
    frames(1);
    const std::vector<float> after = heights();
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_LT(after[i], before[i]) << "drop " << i + 1;

    // Frozen game time: nothing moves.
    runtime_->set_time_scale(0);
    frames(10);
    EXPECT_EQ(heights(), after);
    runtime_->set_time_scale(1);

    // Rain crosses the 1080 units of the screen in well under a second: after 3 s every drop has
    // started again from above, and none is lost below the bottom.
    frames(180);
    for (float y : heights()) {
        EXPECT_GT(y, -1080 / 2.0f - 60 - 40);
        EXPECT_LT(y, 1080 / 2.0f + 120);
    }
    EXPECT_EQ(overlay_->drops_shown(), 20);
}

TEST_F(WeatherOverlayTest, SnowDriftsSlowlyAndClearWeatherHidesTheOverlay) {
    overlay_->kind = WeatherOverlay::Snow;
    frames(1);
    const std::vector<float> before = heights();
    frames(30);
    const std::vector<float> after = heights();
    for (std::size_t i = 0; i < before.size(); ++i) {
        // Flakes fall 90..200 units a second: half a second moves them 45..100 down, or, from
        // just above the bottom edge (60 below the screen), starts them again above the top.
        if (after[i] > before[i]) {
            EXPECT_LT(before[i], -1080 / 2.0f - 60 + 105) << "flake " << i + 1;
            EXPECT_GT(after[i], 1080 / 2.0f) << "flake " << i + 1;
            continue;
        }
        EXPECT_LT(after[i], before[i] - 40) << "flake " << i + 1;
        EXPECT_GT(after[i], before[i] - 105) << "flake " << i + 1;
    }
    for (engine::RectTransform* d : drops()) EXPECT_EQ(d->sizeDelta.x, d->sizeDelta.y);
    overlay_->set_kind(WeatherOverlay::None);
    EXPECT_EQ(overlay_->drops_shown(), 0);
    EXPECT_FALSE(runtime_->find_path("Canvas/Weather/Tint")->active_self());
    for (engine::RectTransform* d : drops()) EXPECT_FALSE(d->game_object().active_self());
}

}  // namespace
