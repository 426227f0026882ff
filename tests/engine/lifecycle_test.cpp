// The order in which components are called, and weak handles across destruction.
#include "engine_fixture.h"

using engine_test::EngineTest;
using engine_test::Recorder;
using V = std::vector<std::string>;

namespace {
// Physics steps depend on accumulated time; tests about other events leave them out.
V without_fixed(V events) {
    // At 1/60 s a frame, the first frame gathers about 0.0167 s and runs no 0.02 s step, while
    // later frames may run one.
    std::erase(events, "r:fixed");
    return events;
}
}  // namespace

TEST_F(EngineTest, ComponentOnActiveObjectIsCreatedAtOnceAndStartedBeforeItsFirstUpdate) {
    engine::GameObject* o = engine::create_object("A");
    o->add_component<Recorder>();
    // Both events fire inside add_component, before any frame; start waits for the first step and
    // comes ahead of the physics step.
    EXPECT_EQ(take_events(), (V{"r:awake", "r:enable"}));
    runtime_->step(0.02);   // exactly one physics step of scaled time
    EXPECT_EQ(take_events(), (V{"r:start", "r:fixed", "r:update", "r:late"}));
    runtime_->step(0.01);   // not enough for a physics step
    EXPECT_EQ(take_events(), (V{"r:update", "r:late"}));
}

TEST_F(EngineTest, InactiveObjectDefersCreationUntilFirstShown) {
    engine::GameObject* parent = engine::create_object("P");
    engine::GameObject* child = engine::create_object("C", parent);
    // The child's own flag stays on. Its hidden parent alone is enough to hold back awake, even
    // though the component is added and two frames pass.
    parent->set_active(false);
    child->add_component<Recorder>();
    frames(2);
    EXPECT_TRUE(take_events().empty());
    parent->set_active(true);
    // No start yet, because no frame has run since the parent was shown.
    EXPECT_EQ(take_events(), (V{"r:awake", "r:enable"}));
    parent->set_active(false);
    parent->set_active(true);
    EXPECT_EQ(take_events(), (V{"r:disable", "r:enable"}));   // created and started once only
}

TEST_F(EngineTest, DisabledComponentSkipsUpdatesAndStartsWhenEnabled) {
    auto* r = engine::create_object("A")->add_component<Recorder>();
    r->set_enabled(false);
    // Drops the awake and enable from adding the component, and the disable, so the next check
    // sees only what the frame adds.
    take_events();
    frames(1);
    EXPECT_TRUE(take_events().empty());
    r->set_enabled(true);
    frames(1);
    EXPECT_EQ(without_fixed(take_events()), (V{"r:enable", "r:start", "r:update", "r:late"}));
}

TEST_F(EngineTest, DestroyRunsAtEndOfFrameAndHandlesReadNone) {
    engine::GameObject* o = engine::create_object("A");
    auto* r = o->add_component<Recorder>();
    engine::Ref<Recorder> ref(r);
    engine::Ref<engine::GameObject> object_ref(o);
    frames(1);
    take_events();
    engine::destroy(o);
    EXPECT_TRUE(ref);   // still there until the frame ends
    frames(1);
    // The object still gets its update and late update in its last frame; disable comes before
    // destroy.
    EXPECT_EQ(without_fixed(take_events()), (V{"r:update", "r:late", "r:disable", "r:destroy"}));
    EXPECT_FALSE(ref);
    EXPECT_FALSE(object_ref);
    EXPECT_EQ(engine::find_object("A"), nullptr);
}

TEST_F(EngineTest, FocusEventsReachLiveComponentsAtTheStartOfTheNextFrame) {
    engine::create_object("A")->add_component<Recorder>();
    frames(1);
    take_events();
    // Both changes fall between two frames. They are queued and delivered in order rather than
    // cancelling out, and they come before update.
    runtime_->set_focus(false);
    runtime_->set_focus(true);
    runtime_->step(0.01);
    EXPECT_EQ(without_fixed(take_events()), (V{"r:blur", "r:focus", "r:update", "r:late"}));
}

TEST_F(EngineTest, TimeScaleZeroFreezesScaledTimeAndPhysicsButNotFrames) {
    engine::create_object("A")->add_component<Recorder>();
    frames(60);
    auto counted = [](const V& e, const std::string& what) { return std::count(e.begin(), e.end(), what); };
    V first = take_events();
    // Sixty frames of 1/60 s make one second, and 1 / 0.02 = 50 physics steps.
    EXPECT_EQ(counted(first, "r:fixed"), 50);   // one second of 0.02 s steps
    engine::set_time_scale(0);
    double frozen = engine::game_time();
    frames(30);
    V second = take_events();
    EXPECT_EQ(counted(second, "r:fixed"), 0);
    EXPECT_EQ(counted(second, "r:update"), 30);
    EXPECT_DOUBLE_EQ(engine::game_time(), frozen);
    EXPECT_FLOAT_EQ(engine::delta_time(), 0.0f);
    // Unscaled time counts all 90 frames, about 1.5 s; the bound of 1.4 leaves room for rounding.
    EXPECT_GT(engine::unscaled_time(), 1.4);
}

TEST_F(EngineTest, SurvivingObjectsOutliveSceneLoads) {
    // Each label gives its scene's component its own event prefix, so the checks can tell whose
    // destroy was recorded.
    write("scenes/One.json", R"({"objects": [{"name": "Thing", "components": [{"type": "Recorder", "label": "one"}]}]})");
    write("scenes/Two.json", R"({"objects": [{"name": "Other", "components": [{"type": "Recorder", "label": "two"}]}]})");
    // The position in this list is the scene index, which is why loading the second scene reports
    // "Two@1".
    runtime_->set_build_list({"One", "Two"});
    runtime_->load_scene_now(0);
    auto* keeper = engine::create_object("Keeper");
    keeper->add_component<Recorder>()->label = "keep";
    keeper->dont_destroy_on_load();
    std::vector<std::string> loaded;
    // Subscribed after the first scene is loaded, so only the switch to the second is recorded.
    auto subscription = engine::on_scene_loaded([&](const std::string& name, int index) { loaded.push_back(name + "@" + std::to_string(index)); });
    frames(1);
    // Clears the events of the setup, including the keeper's first ones, which were recorded as
    // "r" before its label was set.
    take_events();
    engine::load_scene("Two");
    EXPECT_EQ(engine::active_scene_name(), "One");   // replaced only at the end of the frame
    frames(1);
    EXPECT_EQ(engine::active_scene_name(), "Two");
    EXPECT_EQ(loaded, (V{"Two@1"}));
    EXPECT_NE(engine::find_object("Keeper"), nullptr);
    EXPECT_EQ(engine::find_object("Thing"), nullptr);
    V e = take_events();
    EXPECT_NE(std::find(e.begin(), e.end(), "one:destroy"), e.end());
    EXPECT_EQ(std::find(e.begin(), e.end(), "keep:destroy"), e.end());

    // A name outside the build list leaves the current scene in place and is reported in the log,
    // with no exception.
    engine::load_scene("Nowhere");
    frames(1);
    EXPECT_EQ(engine::active_scene_name(), "Two");
    EXPECT_TRUE(log_->contains("Scene 'Nowhere' is not in the build list"));
}

TEST_F(EngineTest, FindFirstOfTypeSkipsInactiveObjects) {
    // Created before the shown object, so a search in creation order that ignored the active flag
    // would return this one.
    auto* hidden = engine::create_object("Hidden");
    hidden->add_component<Recorder>()->label = "hidden";
    hidden->set_active(false);
    auto* shown = engine::create_object("Shown")->add_component<Recorder>();
    EXPECT_EQ(engine::find_first_of_type<Recorder>(), shown);
}
