// Scenes and templates from JSON: settings, references and bindings, and clear errors.
#include "engine_fixture.h"

#include "engine/scene_loader.h"

using engine_test::EngineTest;
using engine_test::Recorder;

// Follows one scene from JSON to a click: the label setting reaches the Recorder, "active": false
// hides Panel, and the button's two bindings find their targets by path from the root.
TEST_F(EngineTest, SceneSettingsReferencesAndButtonBindingsApply) {
    write("scenes/Menu.json", R"({"objects": [
        {"name": "Canvas", "components": [{"type": "Recorder", "label": "menu"}], "children": [
            {"name": "Panel", "active": false},
            {"name": "Play", "components": [{"type": "Button", "onClick": [
                {"target": "Canvas", "call": "Recorder.Take", "arg": 7},
                {"target": "Canvas/Panel", "call": "GameObject.SetActive", "arg": 1}]}]}]}]})");
    runtime_->set_build_list({"Menu"});
    runtime_->validate_assets();
    // Loads by position in the build list, where 0 is "Menu", and takes effect at once, so the
    // objects can be looked up on the next line without running a frame.
    runtime_->load_scene_now(0);
    auto* recorder = engine::find_object("Canvas")->get_component<Recorder>();
    EXPECT_EQ(recorder->label, "menu");
    // Looking up a path also finds inactive objects; otherwise this would dereference null.
    EXPECT_FALSE(engine::find_object("Canvas/Panel")->active_in_hierarchy());
    // One click runs both bindings: Take receives 7, and SetActive receives 1, which switches
    // Panel on.
    EXPECT_TRUE(engine::find_object("Canvas/Play")->get_component<engine::Button>()->click());
    EXPECT_EQ(recorder->last_arg, 7);
    EXPECT_TRUE(engine::find_object("Canvas/Panel")->active_in_hierarchy());
}

TEST_F(EngineTest, TemplatesInstantiateUnderAParent) {
    write("templates/Popup.json", R"({"name": "Popup", "components": [{"type": "Recorder", "label": "popup"}],
        "children": [{"name": "Text", "components": [{"type": "Text", "text": "hi"}]}]})");
    auto* parent = engine::create_object("Root");
    engine::GameObject* popup = engine::instantiate("Popup", parent);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->path(), "Root/Popup");
    EXPECT_EQ(engine::find_object("Root/Popup/Text")->get_component<engine::Text>()->text, "hi");
    // No frame has run since instantiate, so awake and enable must both happen inside that call,
    // in this order.
    EXPECT_EQ(take_events(), (std::vector<std::string>{"popup:awake", "popup:enable"}));
    // An unknown template is no exception: the caller gets null and the log gets at least one
    // line.
    EXPECT_EQ(engine::instantiate("Missing"), nullptr);
    EXPECT_EQ(log_->size() > 0, true);
}

struct BadScene {
    const char* json;
    const char* message;   // part of the error that names where and what
};

// Each BadScene value becomes a test of its own with a fresh fixture, so a bad file from one case
// cannot affect the next.
class BadSceneTest : public EngineTest, public ::testing::WithParamInterface<BadScene> {};

TEST_P(BadSceneTest, NamesTheFileAndTheJsonPath) {
    write("scenes/Bad.json", GetParam().json);
    runtime_->set_build_list({"Bad"});
    try {
        // The fault must surface here, during validation, before any scene is loaded. If nothing
        // is thrown, FAIL records it and leaves the test.
        runtime_->validate_assets();
        FAIL() << "expected a scene error";
    } catch (const engine::SceneError& e) {
        std::string what = e.what();
        EXPECT_NE(what.find("Bad.json"), std::string::npos) << what;
        EXPECT_NE(what.find(GetParam().message), std::string::npos) << what;
    }
}

// Indices in the JSON paths count from 0, so /objects/0/children/0 is the first child of the first
// object. A target path that does not resolve is an error here, whereas a target that exists but
// lacks the handler only costs its binding, as a later test shows.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadSceneTest,
    ::testing::Values(
        BadScene{R"({"objects": [ {"name": )", "malformed JSON"},
        BadScene{R"({"things": []})", "needs an \"objects\" array"},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})", "/objects/0/components/0/type: unknown component type 'Nope'"},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "colour": 1}]}]})", "/objects/0/components/0/colour: 'Recorder' has no setting \"colour\""},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "label": 3}]}]})", "/objects/0/components/0/label: expected a string"},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Button", "onClick": [{"target": "B", "call": "Recorder.Ping"}]}]}]})", "path 'B' does not resolve"},
        BadScene{R"({"objects": [{"name": "A", "children": [{"active": true}]}]})", "/objects/0/children/0: an object needs a \"name\" string"}));

// A game needs its first scene: an empty build list is refused when it is read, naming the file,
// instead of starting a game with nothing to open.
TEST_F(EngineTest, AnEmptyBuildListIsRefused) {
    // The file is well-formed JSON, so the refusal must come from the check for emptiness and not
    // from the parser.
    write("scenes/build_list.json", "[]");
    try {
        runtime_->load_build_list();
        FAIL() << "an empty build list was taken";
    } catch (const engine::SceneError& e) {
        // The whole message is compared, including the full path of the file.
        EXPECT_EQ(std::string(e.what()), (assets_ / "scenes" / "build_list.json").string() +
                                             ": the build list is empty (it needs at least the first scene)");
    }
}

// A binding to a handler its target cannot run costs that binding only: a warning names the
// file, the JSON path and the object; the button's other bindings and the scene still work.
TEST_F(EngineTest, BindingsToHandlersTheTargetLacksAreSkippedWithAWarning) {
    // The first three bindings each fail differently: an unknown handler, a target without the
    // component, and a missing argument. The good one comes last, so it also shows that loading
    // goes on past the bad ones.
    write("scenes/Menu.json", R"({"objects": [
        {"name": "Canvas", "components": [{"type": "Recorder"}], "children": [
            {"name": "Plain"},
            {"name": "Play", "components": [{"type": "Button", "onClick": [
                {"target": "Canvas", "call": "Recorder.PlayBtnFn"},
                {"target": "Canvas/Plain", "call": "Recorder.Ping"},
                {"target": "Canvas", "call": "Recorder.Take"},
                {"target": "Canvas", "call": "Recorder.Ping"}]}]}]}]})");
    runtime_->set_build_list({"Menu"});
    // Must not throw: these faults are warnings and do not make the scene invalid.
    runtime_->validate_assets();
    runtime_->load_scene_now(0);
    // Play is children/1 because Plain comes before it as children/0.
    const std::string at = "Menu.json: /objects/0/children/1/components/0/onClick: ";
    for (const char* problem : {"'Canvas' calls unknown handler 'Recorder.PlayBtnFn'", "'Canvas/Plain' has no component 'Recorder'",
                                "handler 'Recorder.Take' takes an int \"arg\""}) {
        bool found = false;
        // Every message is searched, so the test depends neither on the order of the warnings nor
        // on other lines in the log.
        for (const std::string& line : log_->messages())
            found = found || (line.find(at + problem + "; the binding is skipped") != std::string::npos);
        EXPECT_TRUE(found) << problem;
    }
    auto* recorder = engine::find_object("Canvas")->get_component<Recorder>();
    EXPECT_TRUE(engine::find_object("Canvas/Play")->get_component<engine::Button>()->click());
    // One click brings the count to 1: only the last of the four bindings is left to call Ping.
    EXPECT_EQ(recorder->handled, 1);
}

TEST_F(EngineTest, MissingSceneFileAtRunTimeKeepsTheCurrentScene) {
    write("scenes/Here.json", R"({"objects": [{"name": "Here"}]})");
    // "Gone" is listed but has no file. Nothing validates the assets here, so the gap is met only
    // when the scene is loaded.
    runtime_->set_build_list({"Here", "Gone"});
    runtime_->load_scene_now(0);
    // Unlike load_scene_now, this is followed by a frame before the result is checked; the failed
    // load must leave "Here" both named as active and still populated.
    engine::load_scene(1);
    frames(1);
    EXPECT_EQ(engine::active_scene_name(), "Here");
    EXPECT_NE(engine::find_object("Here"), nullptr);
    // Index 9 lies outside the list of two, and the message is expected straight away, with no
    // frame in between.
    engine::load_scene(9);
    EXPECT_TRUE(log_->contains("Scene with build index 9 is not in the build list"));
}

namespace {

// Handlers bound to callables: three parts under numbered names, one taking an int.
class Parts : public engine::Component {
public:
    int counts[3] = {0, 0, 0};
    int added = 0;

    static void bind(engine::TypeBinder<Parts>& b) {
        static constexpr const char* kSuffix[3] = {"", "2", "3"};
        // n is captured by value because the handlers are called long after the loop has ended.
        // Bump, Bump2 and Bump3 therefore raise counts[0], counts[1] and counts[2].
        for (int n = 0; n < 3; ++n) b.handler(std::string("Bump") + kSuffix[n], [n](Parts& p) { ++p.counts[n]; });
        // The extra int parameter is what marks this handler as taking an argument, which the test
        // reads back as takes_int.
        b.handler("Add", [](Parts& p, int v) { p.added += v; });
    }
};

}  // namespace

TEST_F(EngineTest, CallableHandlersReachTheirPartByNameFromCallsAndButtons) {
    // The type must be registered before the scene is loaded, since the JSON refers to it by the
    // name "Parts".
    const engine::TypeInfo& type = engine::register_type<Parts>("Parts");
    ASSERT_NE(type.handler("Bump3"), nullptr);
    EXPECT_FALSE(type.handler("Bump3")->takes_int);
    EXPECT_TRUE(type.handler("Add")->takes_int);

    write("scenes/Parts.json", R"({"objects": [
        {"name": "Canvas", "components": [{"type": "Parts"}], "children": [
            {"name": "Go", "components": [{"type": "Button", "onClick": [
                {"target": "Canvas", "call": "Parts.Bump2"},
                {"target": "Canvas", "call": "Parts.Add", "arg": 5}]}]}]}]})");
    runtime_->set_build_list({"Parts"});
    runtime_->load_scene_now(0);
    auto* parts = engine::find_object("Canvas")->get_component<Parts>();
    EXPECT_TRUE(engine::find_object("Canvas/Go")->get_component<engine::Button>()->click());
    EXPECT_TRUE(engine::call_handler(*parts, "Bump3"));
    EXPECT_TRUE(engine::call_handler(*parts, "Add", 2));
    // The click ran Bump2 and the direct call Bump3, while plain Bump was never called, hence 0,
    // 1, 1. Add received 5 from the button and 2 from the call, which makes 7.
    EXPECT_EQ((std::vector<int>{parts->counts[0], parts->counts[1], parts->counts[2]}), (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(parts->added, 7);
}
