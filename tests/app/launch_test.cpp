// The launch screens' rules that scripts cannot reach: scene-set switches and text formats.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/ads_consent_first_controller.h"
#include "app/loading_counter.h"
#include "app/preference_keys.h"
#include "app/splash.h"
#include "engine/runtime.h"
#include "game/game.h"

namespace {

// Gives each test a fresh runtime seeded with 1 over a temporary asset folder. A test describes a
// scene in JSON, lets it run for some frames, then looks objects up by path.
class LaunchTest : public ::testing::Test {
protected:
    LaunchTest() {
        brickyard::register_game_types();
        // The process id keeps test processes that run side by side out of each other's folder.
        assets_ = std::filesystem::temp_directory_path() / ("brickyard-launch-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(assets_ / "scenes");
        runtime_ = std::make_unique<engine::Runtime>(engine::RuntimeOptions{assets_, 1});
    }
    ~LaunchTest() override {
        // The runtime goes first, so nothing is still using the asset folder when it is deleted.
        runtime_.reset();
        std::filesystem::remove_all(assets_);
    }
    // Overwrites S.json and loads it, so one test can call this repeatedly. The temporary stream
    // closes at the end of its statement, which puts the whole file on disk before the load. Build
    // index 0 is S, 1 is MainMenu and 2 is GameIntro.
    void scene(const std::string& json) {
        std::ofstream(assets_ / "scenes" / "S.json") << json;
        runtime_->set_build_list({"S", "MainMenu", "GameIntro"});
        runtime_->load_scene_now(0);
    }
    // Sixty frames make one second of game time; the frame counts in the tests rely on that.
    void frames(int n) {
        for (int i = 0; i < n; ++i) runtime_->step(1.0 / 60.0);
    }
    std::filesystem::path assets_;
    std::unique_ptr<engine::Runtime> runtime_;
};

// A printf template whose two %s take unquoted JSON literals: first the isIOS boolean, then the
// fillAmount number. Splash and Consent both start inactive, so finding one active means the
// component switched it on.
const char* kConsentScene = R"({"objects": [{"name": "C", "components": [
    {"type": "AdsConsentFirstController", "isIOS": %s, "userSplash": "C/Splash", "consentadPanel": "C/Consent",
     "fillBar": "C/Fill", "ProgressTxt": "C/Text"}], "children": [
    {"name": "Splash", "active": false}, {"name": "Consent", "active": false},
    {"name": "Fill", "components": [{"type": "Image", "fillAmount": %s}]},
    {"name": "Text", "components": [{"type": "Text"}]}]}]})";

std::string consent_scene(const char* ios, const char* fill) {
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, kConsentScene, ios, fill);
    return buffer;
}

}  // namespace

TEST_F(LaunchTest, OnIosTheConsentPanelNeverShows) {
    scene(consent_scene("true", "0"));
    frames(1);
    EXPECT_TRUE(engine::find_object("C/Splash")->active_in_hierarchy());
    EXPECT_FALSE(engine::find_object("C/Consent")->active_in_hierarchy());
    EXPECT_EQ(engine::settings().get_int("ConsentAd"), 0);
}

TEST_F(LaunchTest, ProgressTextShowsTheFillAsAtLeastTwoDigits) {
    struct Case {
        const char* fill;
        const char* text;
    };
    // Each case reloads the scene in the same runtime. A fill of 0.05 is 5 percent, padded to
    // "05%", while 1 needs three digits and is not cut.
    for (Case c : {Case{"0", "00%"}, Case{"0.05", "05%"}, Case{"0.5", "50%"}, Case{"1", "100%"}}) {
        scene(consent_scene("true", c.fill));
        frames(1);
        EXPECT_EQ(engine::find_object("C/Text")->get_component<engine::Text>()->text, c.text) << c.fill;
    }
}

TEST_F(LaunchTest, WithoutAConfigurationHolderTheLoadingScreenGoesToTheMainMenu) {
    std::ofstream(assets_ / "scenes" / "MainMenu.json") << R"({"objects": []})";
    scene(R"({"objects": [{"name": "L", "components": [{"type": "Splashscene", "countDuration": 1}]}]})");
    // That is 93 frames, or 1.55 s: one second for countDuration and a little over half a second
    // for the step that follows it.
    frames(60 + 1 + 30 + 2);
    EXPECT_EQ(engine::active_scene_name(), "MainMenu");
}

TEST(PreferenceKeysTest, StoredKeysAndTheOnOffRule) {
    EXPECT_EQ(PreferenceKeys::coin, "Coins");
    EXPECT_EQ(PreferenceKeys::lives, "lives");
    EXPECT_EQ(PreferenceKeys::Level, "Level");
    EXPECT_EQ(PreferenceKeys::CycleSelect, "CycleSelected");
    EXPECT_EQ(PreferenceKeys::vibrate, "vibrate");
    EXPECT_EQ(PreferenceKeys::sound, "sound");
    EXPECT_EQ(PreferenceKeys::music, "music");
    struct Case {
        int stored;
        bool on;
        int toggled;
    };
    // Zero and negative values count as on, positive ones as off. Toggling does not negate the
    // stored number but writes a plain 0 or 1, so -3 becomes 1 and 5 becomes 0.
    for (Case c : {Case{0, true, 1}, Case{-3, true, 1}, Case{1, false, 0}, Case{5, false, 0}}) {
        EXPECT_EQ(setting_is_on(c.stored), c.on) << c.stored;
        EXPECT_EQ(toggled_setting(c.stored), c.toggled) << c.stored;
    }
}

namespace {

// Counts with a spinner, as the intro and the main menu do.
class SpinningCounter : public engine::Component {
public:
    engine::Ref<engine::GameObject> spinner;
    LoadingCounter counter;
    static void bind(engine::TypeBinder<SpinningCounter>& b) { b.setting("spinner", &SpinningCounter::spinner); }

protected:
    void start() override {
        LoadingCounter::Setup setup;
        setup.duration = 1;
        setup.done_text = "Complete!";
        setup.next_scene = [] { return std::string("MainMenu"); };
        setup.spinner = spinner;
        counter.begin(*this, std::move(setup));
    }
    void update() override { counter.update(); }
};

}  // namespace

TEST_F(LaunchTest, SpinnerTurnsClockwiseWhileCountingAndStopsWhenDone) {
    // The scene names this type by its string, so it has to be registered before the scene loads.
    engine::register_type<SpinningCounter>("SpinningCounter");
    std::ofstream(assets_ / "scenes" / "MainMenu.json") << R"({"objects": []})";
    scene(R"({"objects": [{"name": "L", "components": [{"type": "SpinningCounter", "spinner": "L/Spin"}],
              "children": [{"name": "Spin"}]}]})");
    engine::GameObject* spin = engine::find_object("L/Spin");
    frames(30);
    EXPECT_NEAR(spin->transform().local_euler_angles.z, -90.0f, 0.01f);   // 180 degrees a second
    frames(32);   // counted to 100 % and finished
    float stopped = spin->transform().local_euler_angles.z;
    // At 3 degrees a frame, ten more frames would add 30 degrees if the spinner still turned. The
    // total stays at 72 frames because spin is a raw pointer into this scene, which the counter
    // leaves for MainMenu later.
    frames(10);
    EXPECT_FLOAT_EQ(spin->transform().local_euler_angles.z, stopped);
}

TEST_F(LaunchTest, TimedLoaderLoadsItsBuildIndexAfterThreeSeconds) {
    std::ofstream(assets_ / "scenes" / "MainMenu.json") << R"({"objects": []})";
    scene(R"({"objects": [{"name": "T", "components": [{"type": "Splash", "scene": 1}]}]})");
    // 179 frames are 2.98 s, just short of the three seconds; two more bring it to 3.02 s.
    frames(179);
    EXPECT_EQ(engine::active_scene_name(), "S");
    frames(2);
    EXPECT_EQ(engine::active_scene_name(), "MainMenu");
}
