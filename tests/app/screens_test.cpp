// The screens' rules that scripts cannot reach well: seeded draws, rotation order, the pair
// switches, coin limits, sound sources, and the tutorial, typing and watch edge cases.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "app/coins.h"
#include "app/first_time_tutorial.h"
#include "app/intro_script.h"
#include "app/save_status.h"
#include "app/small_behaviours.h"
#include "app/sound_manager.h"
#include "platform/world/definition.h"
#include "platform/world/library.h"
#include "platform/world/settings.h"
#include "platform/world/voxel_world.h"
#include "engine/log_sinks.h"
#include "engine/runtime.h"
#include "engine/settings_memory.h"
#include "game/game.h"
#include "platform/game_local.h"

namespace {

// Plays nothing, but remembers what was asked of it.
class CountingAudio : public engine::AudioBackend {
public:
    // Counts plays by clip name, ignoring volume and looping, and hands out voice numbers from 1
    // upwards, so no two plays share one.
    int play(const std::string& clip, float, bool) override {
        ++plays[clip];
        return ++voices;
    }
    void stop(int) override {}
    void set_volume(int, float) override {}
    void pause_all(bool) override {}
    // Every clip lasts a quarter of a second, whatever its name; the frame counts in the effect
    // test build on this.
    float clip_length(const std::string&) override { return 0.25f; }
    std::map<std::string, int> plays;
    int voices = 0;
};

// Like a real game session in small: a runtime over a temporary asset folder, with a counting
// audio backend and a sink that keeps log messages. The runtime is not made in the constructor,
// because tests choose its seed and may write asset files first.
class ScreensTest : public ::testing::Test {
protected:
    ScreensTest() {
        brickyard::register_game_types();
        assets_ = std::filesystem::temp_directory_path() / ("brickyard-screens-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(assets_ / "scenes");
        std::filesystem::create_directories(assets_ / "sounds");
        // The sink is in place before any runtime exists, so warnings given while a scene loads
        // are captured too.
        capture_ = std::make_shared<engine::CaptureSink>();
        engine::add_log_sink(capture_);
    }
    ~ScreensTest() override {
        // The runtime is destroyed while the sink and the asset folder still exist; only then are
        // those two taken away.
        runtime_.reset();
        engine::remove_log_sink(capture_);
        std::filesystem::remove_all(assets_);
    }
    void make_runtime(std::uint64_t seed = 1) {
        // Assigning the new runtime directly would construct it while the old one was still alive.
        // The reset makes sure that two never overlap here.
        runtime_.reset();
        runtime_ = std::make_unique<engine::Runtime>(engine::RuntimeOptions{assets_, seed});
        // A new backend for each runtime starts the play counts from zero.
        audio_ = std::make_shared<CountingAudio>();
        runtime_->set_audio(audio_);
    }
    // Scene "S" at build index 0, "MainMenu" at 1.
    void scene(const std::string& json, std::uint64_t seed = 1) {
        std::ofstream(assets_ / "scenes" / "S.json") << json;
        // An existing MainMenu.json is kept, so a test that needs something in that scene writes
        // the file before calling scene().
        if (!std::filesystem::exists(assets_ / "scenes" / "MainMenu.json"))
            std::ofstream(assets_ / "scenes" / "MainMenu.json") << R"({"objects": []})";
        make_runtime(seed);
        runtime_->set_build_list({"S", "MainMenu"});
        runtime_->load_scene_now(0);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) runtime_->step(1.0 / 60.0);
    }
    // The path must exist, since the result is dereferenced unchecked. Inactive objects are found
    // as well, which lets tests switch them on.
    static engine::GameObject& at(const char* path) { return *engine::find_object(path); }
    static std::string text(const char* path) { return at(path).get_component<engine::Text>()->text; }
    // Matches the start of a message, not any part of it: rfind with position 0 can only succeed
    // at index 0. Callers can therefore leave out a variable tail, such as the reason in brackets.
    bool logged(const std::string& start) const {
        for (auto& e : capture_->entries())
            if (e.message.rfind(start, 0) == 0) return true;
        return false;
    }

    // First: the fixture's runtime, sinks and class-wide fields are its own values, new for each test.
    platform::OwnGameLocals own_;
    std::filesystem::path assets_;
    std::unique_ptr<engine::Runtime> runtime_;
    std::shared_ptr<CountingAudio> audio_;
    std::shared_ptr<engine::CaptureSink> capture_;
};

constexpr const char* kTimer = R"({"objects": [{"name": "T", "components": [
    {"type": "Text"}, {"type": "RandomTimeDisplay", "timeText": "T"}]}]})";

// The seed whose first two draws are 1 hour and 0 minutes, found through the engine itself.
std::uint64_t seed_drawing_one_hour(const std::filesystem::path& assets) {
    // Each probe runtime seeds the engine's draws afresh. One hour out of 24 and one minute out of
    // 60 come up together about once in 1440 seeds, so the range is ample. A result of 0 means no
    // seed was found, and the caller asserts against it. Call this before scene(), so that no
    // probe exists beside the fixture's runtime.
    for (std::uint64_t seed = 1; seed < 200000; ++seed) {
        engine::Runtime probe(engine::RuntimeOptions{assets, seed});
        if (engine::random_range(1, 25) == 1 && engine::random_range(0, 60) == 0) return seed;
    }
    return 0;
}

}  // namespace

TEST_F(ScreensTest, RandomTimeDisplayShowsTheDrawLessOneFrameAndStopsAtZero) {
    std::uint64_t seed = seed_drawing_one_hour(assets_);
    ASSERT_NE(seed, 0u);
    scene(kTimer, seed);
    // The first frame already takes 1/60 s off the 3600 s drawn. The remaining 3599.98 s is cut
    // down, not rounded, to 00:59:59.
    frames(1);
    EXPECT_EQ(text("T"), "00:59:59");
    // One step far longer than the hour that is left has to stop at zero rather than run into
    // negative time.
    runtime_->step(100000.0);
    EXPECT_EQ(text("T"), "00:00:00");
    frames(2);
    EXPECT_EQ(text("T"), "00:00:00");
}

TEST_F(ScreensTest, RandomTimeDisplayDrawsAgainOnEveryEnable) {
    scene(kTimer, 7);
    auto* timer = at("T").get_component<RandomTimeDisplay>();
    std::vector<float> draws;
    // Switching the object off and on draws anew each time. The bounds are the smallest draw, 1 h
    // 0 min, and the largest, 24 h 59 min or 89940 s.
    for (int i = 0; i < 4; ++i) {
        at("T").set_active(false);
        at("T").set_active(true);
        draws.push_back(timer->remaining());
        EXPECT_GE(draws.back(), 3600.0f);
        EXPECT_LE(draws.back(), 24 * 3600.0f + 59 * 60.0f);
    }
    std::sort(draws.begin(), draws.end());
    // After sorting, unequal ends prove that at least two of the four draws differ. The fixed seed
    // 7 makes the outcome repeatable.
    EXPECT_NE(draws.front(), draws.back());
}

TEST_F(ScreensTest, RotationTurnsAboutXThenZ) {
    scene(R"({"objects": [{"name": "R", "components": [{"type": "Rotation", "x": true, "z": true, "speed": 90}]},
                          {"name": "Expected"}]})");
    frames(1);
    engine::Transform& expected = at("Expected").transform();
    // At 90 degrees a second one frame turns 1.5 degrees about each axis. Replaying x and then z
    // on an untouched object gives the expected pose. Swapping the two turns would shift the
    // result by about 0.04 degrees, far above the 1e-4 tolerance, so the order is really tested.
    const float step = 90.0f / 60.0f;
    expected.rotate({step, 0, 0});
    expected.rotate({0, 0, step});
    engine::Vector3 got = at("R").transform().local_euler_angles, want = expected.local_euler_angles;
    EXPECT_NEAR(got.x, want.x, 1e-4);
    EXPECT_NEAR(got.y, want.y, 1e-4);
    EXPECT_NEAR(got.z, want.z, 1e-4);
}

TEST_F(ScreensTest, PairSwitchesHideWhileEnabledAndRestoreOnDisable) {
    scene(R"({"objects": [
        {"name": "Panel", "active": false, "components": [{"type": "onenableordisable", "obj": "Coins"}]},
        {"name": "Coins", "active": false},
        {"name": "Pause", "active": false, "components": [{"type": "CrossHairOnEnable", "SelectButton": "Select"}]},
        {"name": "Fail", "active": false, "components": [{"type": "CrossHairOnEnable", "SelectButton": "Select", "IsResumebtn": true}]},
        {"name": "Select"}]})");
    // Closing the panel shows obj whatever it was before.
    at("Panel").set_active(true);
    EXPECT_FALSE(at("Coins").active_self());
    at("Panel").set_active(false);
    EXPECT_TRUE(at("Coins").active_self());
    at("Pause").set_active(true);
    EXPECT_FALSE(at("Select").active_self());
    at("Pause").set_active(false);
    EXPECT_TRUE(at("Select").active_self());
    // With IsResumebtn set, enabling still hides Select but disabling does not bring it back.
    // Select was active again after Pause closed, so its hidden state at the end comes from Fail
    // alone.
    at("Fail").set_active(true);
    at("Fail").set_active(false);
    EXPECT_FALSE(at("Select").active_self());
}

TEST(CoinsTest, ArithmeticStopsAtTheLimits) {
    struct Case {
        int balance, add, sum, doubled;
    };
    // 2147483600 + 100 would pass the largest int by 53, so the sum stays at 2147483647; the
    // negative case stops at the smallest int in the same way. That value is written as
    // -2147483647 - 1 because 2147483648 does not fit an int literal.
    for (Case c : {Case{250, 100, 350, 500}, Case{0, 0, 0, 0}, Case{2147483600, 100, 2147483647, 2147483647},
                   Case{-2147483600, -100, -2147483647 - 1, -2147483647 - 1}, Case{-5, 5, 0, -10}}) {
        EXPECT_EQ(add_coins(c.balance, c.add), c.sum) << c.balance;
        EXPECT_EQ(double_coins(c.balance), c.doubled) << c.balance;
    }
}

// The %s takes the gameplayMusic list as a JSON array, for instance [] or ["track"]. Music and
// effects have separate sources on child objects, so the tests can watch one without the other.
constexpr const char* kSound = R"({"objects": [
    {"name": "Sound", "components": [{"type": "SoundManager", "bgMusic": "Sound/Music", "sound": "Sound/Fx",
      "soundEffectSource": "Sound/Fx", "ButtonSound": "click", "mainMenuMusic": "menu", "gameplayMusic": %s}],
     "children": [{"name": "Music", "components": [{"type": "AudioSource"}]}, {"name": "Fx", "components": [{"type": "AudioSource"}]}]}]})";

std::string sound_scene(const char* gameplay) {
    char buffer[2048];
    std::snprintf(buffer, sizeof buffer, kSound, gameplay);
    return buffer;
}

TEST_F(ScreensTest, EachEffectHasItsOwnSourceUntilItEnds) {
    scene(sound_scene("[]"));
    frames(1);
    SoundManager::play_button_sound();
    SoundManager::play_button_sound();
    EXPECT_EQ(audio_->plays["click"], 2);
    // Looks the object up afresh on every call and counts all its components, so sources that come
    // and go show up in the number.
    auto sources = [] { return engine::find_object("Sound/Fx")->components().size(); };
    EXPECT_EQ(sources(), 3u);   // the scene's source and one per effect
    // Fifty frames are 0.83 s, past the 0.75 s after which an effect's source is removed.
    frames(50);                 // 0.25 s clip + 0.5 s
    EXPECT_EQ(sources(), 1u);
    // Sound off: nothing plays, whatever the sources' mute state.
    engine::settings().set_int("sound", 1);
    SoundManager::play_button_sound();
    // The count stays at 2 because the stored value 1 means off for this setting.
    EXPECT_EQ(audio_->plays["click"], 2);
}

TEST_F(ScreensTest, AnEmptyGameplayListLeavesTheSceneSilent) {
    scene(sound_scene("[]"));
    frames(1);
    // This pointer is used across the scene loads below. That works because the manager's object
    // outlives the scene that created it.
    auto* music = engine::find_object("Sound/Music")->get_component<engine::AudioSource>();
    EXPECT_FALSE(music->is_playing());
    engine::load_scene("MainMenu");
    frames(2);
    EXPECT_TRUE(music->is_playing());
    EXPECT_EQ(music->clip, "menu");
    engine::load_scene("S");
    // Loading S again brings a second manager with it, yet the first one's music source is the one
    // checked: with no gameplay track it has to stop the menu music rather than let it run on.
    frames(2);
    EXPECT_FALSE(music->is_playing());
}

TEST_F(ScreensTest, ALaterCopyDestroysItselfAndTheFirstRestartsItsMusic) {
    // Written before scene(), which would otherwise put an empty MainMenu there. Now both scenes
    // contain a manager, and loading the second creates the duplicate.
    std::ofstream(assets_ / "scenes" / "MainMenu.json") << sound_scene(R"(["track"])");
    scene(sound_scene(R"(["track"])"));
    frames(1);
    SoundManager* first = &SoundManager::Instance();
    // Taken before the load, so the check below measures only what the scene change adds: exactly
    // one start, not one from each manager.
    int menu_plays = audio_->plays["menu"];
    engine::load_scene("MainMenu");
    frames(2);
    EXPECT_EQ(&SoundManager::Instance(), first);
    EXPECT_EQ(audio_->plays["menu"], menu_plays + 1);
    int managers = 0;
    // Searching the root objects shows that the duplicate is really gone and not merely passed
    // over by Instance().
    for (engine::GameObject* root : runtime_->roots())
        if (root->get_component<SoundManager>()) ++managers;
    EXPECT_EQ(managers, 1);
}

TEST_F(ScreensTest, InstanceWithoutAManagerMakesAnEmptyOne) {
    scene(R"({"objects": []})");
    // The scene has no manager, so this call creates one, with none of its clips or sources set.
    SoundManager& made = SoundManager::Instance();
    EXPECT_EQ(made.game_object().name(), "SoundManager");
    made.PlaySoundEffect("click", 1);   // no holder: nothing plays, nothing breaks
    EXPECT_TRUE(audio_->plays.empty());
    engine::Ref<SoundManager> kept(&made);
    engine::load_scene("MainMenu");
    frames(2);
    // The manager made on demand survives the scene change too. Had it been destroyed, Instance()
    // would have to return a different object from the one first kept.
    EXPECT_EQ(kept.get(), &SoundManager::Instance());
}

TEST_F(ScreensTest, MissingAndNonAudioClipsAreNamedInAWarning) {
    // The file exists but its content is no audio, whereas "gone" has no file at all; each gets
    // its own warning. Both are logged during the load, before any frame runs.
    std::ofstream(assets_ / "sounds" / "broken.wav") << "this is text";
    scene(R"({"objects": [{"name": "Sound", "components": [{"type": "SoundManager", "ButtonSound": "broken",
              "mainMenuMusic": "gone"}]}]})");
    EXPECT_TRUE(logged("SoundManager on 'Sound': clip 'broken' is not audio ("));
    EXPECT_TRUE(logged("SoundManager on 'Sound': clip 'gone' is missing ("));
}

TEST_F(ScreensTest, TutorialWithoutStepsCompletesAtOnce) {
    scene(R"({"objects": [{"name": "T", "components": [{"type": "FirstTimeTutorialTacto_Mixed", "steps": [],
              "buttonsToEnableAfterTutorial": ["Controls"]}]}, {"name": "Controls", "active": false}]})");
    frames(1);
    // With no step to wait for, the first frame already stores completion and enables the listed
    // buttons.
    EXPECT_EQ(engine::settings().get_int("TutorialCompleted"), 1);
    EXPECT_TRUE(at("Controls").active_self());
}

// Two steps advanced through button presses. Only the first names a HandImage; the gap in the
// second is deliberate and is what the missing-hand test looks for.
constexpr const char* kTwoButtonSteps = R"({"objects": [
    {"name": "T", "components": [{"type": "FirstTimeTutorialTacto_Mixed", "steps": [
        {"tutorialButton": "A", "HandImage": "HandA", "inputType": 2},
        {"tutorialButton": "B", "inputType": 2}]}]},
    {"name": "A"}, {"name": "HandA"}, {"name": "B"}]})";

TEST_F(ScreensTest, APendingStepWaitsWhileTimeIsFrozen) {
    scene(kTwoButtonSteps);
    frames(1);
    auto* tutorial = at("T").get_component<FirstTimeTutorialTacto_Mixed>();
    // The press does not advance the tutorial at once. It starts a wait that runs on scaled game
    // time, so the 120 frames at time scale 0 do not shorten it.
    tutorial->OnUIButtonPressed();
    engine::set_time_scale(0);
    frames(120);
    EXPECT_EQ(tutorial->current_step(), 0);
    EXPECT_TRUE(at("A").active_self());
    engine::set_time_scale(1);
    // 61 frames are just over one second at normal speed, enough for the pending step to finish.
    // The finished step's button is then hidden and the next one shown.
    frames(61);
    EXPECT_EQ(tutorial->current_step(), 1);
    EXPECT_FALSE(at("A").active_self());
    EXPECT_TRUE(at("B").active_self());
}

TEST_F(ScreensTest, AStepWithoutItsHandIsReportedAndStillWorks) {
    scene(kTwoButtonSteps);
    // Steps are numbered from 0 in the message, so step 1 is the second one. The report comes with
    // the load, before the first frame.
    EXPECT_TRUE(logged("FirstTimeTutorialTacto_Mixed on 'T' in scene 'S': step 1 has no HandImage"));
    frames(1);
    auto* tutorial = at("T").get_component<FirstTimeTutorialTacto_Mixed>();
    // One press and a little over a second for each of the two steps. Reaching completion shows
    // that the step without a hand does not block the sequence.
    for (int step = 0; step < 2; ++step) {
        tutorial->OnUIButtonPressed();
        frames(61);
    }
    EXPECT_EQ(engine::settings().get_int("TutorialCompleted"), 1);
}

// A letterPause of 0.1 s is six frames a letter, and "Hello brick" has eleven characters; the
// frame counts below follow from these two numbers.
constexpr const char* kTyping = R"({"objects": [{"name": "Panel", "children": [
    {"name": "Story", "components": [{"type": "Text", "text": "Hello brick"},
     {"type": "AutoType", "letterPause": 0.1, "sound": "typing", "okButton": "Panel/Ok"}]},
    {"name": "Ok"}]}]})";

TEST_F(ScreensTest, TypingDisabledMidwayStartsOverFromThePartlyTypedText) {
    scene(kTyping);
    // The first character appears on this frame; 24 more at six a letter add four, which makes
    // "Hello".
    frames(1);
    frames(24);   // 0.4 s more: five characters
    EXPECT_EQ(text("Panel/Story"), "Hello");
    at("Panel/Story").set_active(false);
    at("Panel/Story").set_active(true);
    // Enabling takes whatever the text shows at that moment as the new message, so the untyped "
    // brick" is lost for good.
    EXPECT_EQ(at("Panel/Story").get_component<AutoType>()->message, "Hello");
    EXPECT_FALSE(at("Panel/Ok").active_self());
    // Five letters take 30 frames and the button follows about half a second later, so it is due
    // within these 60.
    frames(60);
    EXPECT_EQ(text("Panel/Story"), "Hello");
    EXPECT_TRUE(at("Panel/Ok").active_self());
}

TEST_F(ScreensTest, TheTypingSoundStopsWhenTheButtonShows) {
    scene(kTyping);
    // The scene gives Story no AudioSource, so finding one here means that AutoType added it
    // during the load.
    auto* source = at("Panel/Story").get_component<engine::AudioSource>();
    ASSERT_NE(source, nullptr);
    source->loop = true;   // longer than the typing
    frames(1);
    EXPECT_TRUE(source->is_playing());
    // Eleven letters at six frames each, half a second before the button shows, and two frames to
    // spare.
    frames(11 * 6 + 30 + 2);
    EXPECT_TRUE(at("Panel/Ok").active_self());
    EXPECT_FALSE(source->is_playing());
}

TEST_F(ScreensTest, AWatchWithoutTemplateTracksTheStateButShowsNothing) {
    scene(R"({"objects": [{"name": "Watch", "components": [{"type": "NetCheck"}]}]})");
    EXPECT_TRUE(logged("NetCheck on 'Watch' has no noInternetPanelTemplate"));
    // Runs just over five seconds. The panel message must stay out of the log, as there is no
    // template to show.
    frames(5 * 60 + 2);
    EXPECT_FALSE(logged(" No Internet - Panel Shown"));
}

TEST_F(ScreensTest, MusicFollowsTheSceneName) {
    const std::string manager = R"({"objects": [{"name": "Sound", "components": [{"type": "SoundManager",
        "bgMusic": "Sound", "mainMenuMusic": "menu", "CutSceneMusic": "cutscene", "gameplayMusic": ["play"]}, {"type": "AudioSource"}]}]})";
    for (const char* name : {"Character Selection", "Cutscene", "MainMenu"})
        std::ofstream(assets_ / "scenes" / (std::string(name) + ".json")) << R"({"objects": []})";
    std::ofstream(assets_ / "scenes" / "S.json") << manager;
    // Calls make_runtime() itself because scene() fixes the build list at two entries, and this
    // test needs four.
    make_runtime();
    runtime_->set_build_list({"S", "Character Selection", "Cutscene", "MainMenu"});
    runtime_->load_scene_now(0);
    frames(1);
    auto* music = engine::find_object("Sound")->get_component<engine::AudioSource>();
    EXPECT_EQ(music->clip, "play");
    struct Case {
        const char* scene;
        const char* clip;
    };
    // The order matters: S comes last, so its track has to replace the menu's. The gameplay list
    // has a single entry, which leaves no doubt about which clip plays.
    for (Case c : {Case{"Character Selection", "menu"}, Case{"Cutscene", "cutscene"}, Case{"MainMenu", "menu"}, Case{"S", "play"}}) {
        engine::load_scene(c.scene);
        frames(2);
        EXPECT_EQ(music->clip, c.clip) << c.scene;
        EXPECT_TRUE(music->is_playing()) << c.scene;
        EXPECT_TRUE(music->loop) << c.scene;
    }
}

namespace {

// A store whose writes stop being durable when the test says so.
class FailingStore : public engine::MemorySettings {
public:
    // An empty reason means that writes are durable. The test changes it while the store is in
    // use.
    std::string reason;
    std::string not_saved_reason() const override { return reason; }
};

}  // namespace

TEST_F(ScreensTest, SaveStatusShowsWhyProgressIsNotSavedAndHidesWhenSavingResumes) {
    scene(R"({"objects": [{"name": "Status", "components": [{"type": "SaveStatus", "statusText": "Status/Notice"}],
        "children": [{"name": "Notice", "active": false, "components": [{"type": "Text"}]}]}]})");
    auto store = std::make_unique<FailingStore>();
    // Taken before the store is moved into the runtime. Moving the pointer does not move the
    // object, so the reference stays good for as long as the runtime keeps this store.
    FailingStore& failing = *store;
    runtime_->set_settings(std::move(store));
    frames(1);
    EXPECT_FALSE(at("Status/Notice").active_self());
    failing.reason = "the disk is full";
    frames(1);
    EXPECT_TRUE(at("Status/Notice").active_self());
    EXPECT_EQ(text("Status/Notice"), "Progress will not be saved: the disk is full");
    // Clearing the reason is enough: the next frame asks again and hides the notice, so the status
    // is not latched.
    failing.reason.clear();
    frames(1);
    EXPECT_FALSE(at("Status/Notice").active_self());
}

// The live world's chunk store counts as well: while its edits cannot be written the line shows
// its reason, and it goes with the world.
TEST_F(ScreensTest, SaveStatusShowsTheWorldStoresReason) {
    scene(R"({"objects": [{"name": "Status", "components": [{"type": "SaveStatus", "statusText": "Status/Notice"}],
        "children": [{"name": "Notice", "active": false, "components": [{"type": "Text"}]}]}]})");
    frames(1);
    world::VoxelLibrary library;
    world::WorldSettings settings;
    // Empty terrain, no view distance and a single worker keep the world minimal, since only its
    // store matters here.
    settings.terrain = world::TerrainKind::Empty;
    settings.view_distance = 0;
    settings.worker_threads = 1;
    // The folder does not exist, so the store cannot be written.
    settings.chunk_store = "/nonexistent-brickyard-folder/world-1.db";
    // Held by pointer so that the test can end the world early. The library is declared before it
    // and therefore outlives it.
    auto world = std::make_unique<world::VoxelWorld>(library, settings);
    frames(1);
    EXPECT_TRUE(at("Status/Notice").active_self());
    // Only the start is compared, because what follows these words may vary.
    EXPECT_TRUE(text("Status/Notice").starts_with("Progress will not be saved: the world store " + settings.chunk_store +
                                                  " cannot be written"))
        << text("Status/Notice");
    // With the world gone its reason no longer counts, and the next frame hides the line again.
    world.reset();
    frames(1);
    EXPECT_FALSE(at("Status/Notice").active_self());
}
