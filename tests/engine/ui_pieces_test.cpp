// The UI pieces behind lists, animated panels and the wheel: layout groups and preferred
// height, easing curves, the tween's named state, 2D triggers in UI space, date-time text,
// template includes and data-file settings in scenes.
#include <gtest/gtest.h>

#include <chrono>

#include "engine_fixture.h"
#include "engine/scene_loader.h"

namespace {

using engine_test::EngineTest;

// Adds a named child whose rectangle gets only a sizeDelta. Anchors and pivot keep their defaults,
// and the positions expected in the tests below rest on those defaults.
engine::RectTransform* rect_child(engine::GameObject* parent, const std::string& name, engine::Vector2 size) {
    engine::GameObject* o = engine::create_object(name, parent);
    auto* rt = o->add_component<engine::RectTransform>();
    rt->sizeDelta = size;
    return rt;
}

engine::GameObject* canvas_root(engine::Runtime& runtime) {
    engine::GameObject* root = runtime.create_root("Canvas");
    root->add_component<engine::Canvas>()->referenceResolution = {1000, 1000};
    return root;
}

TEST_F(EngineTest, VerticalGroupStacksActiveChildrenAndReportsTheirHeight) {
    engine::GameObject* root = canvas_root(*runtime_);
    engine::RectTransform* list = rect_child(root, "List", {400, 0});
    auto* group = list->game_object().add_component<engine::VerticalLayoutGroup>();
    // The expected numbers show the order of the values: 10 at the left and right, 5 at the top, 7
    // at the bottom.
    group->padding = {10, 10, 5, 7};
    group->spacing = 4;
    engine::RectTransform* a = rect_child(&list->game_object(), "A", {50, 30});
    engine::RectTransform* b = rect_child(&list->game_object(), "B", {50, 20});
    engine::RectTransform* hidden = rect_child(&list->game_object(), "Hidden", {50, 500});
    // At 500 high the row cannot go unnoticed: counted with its spacing, it would raise the total
    // from 66 to 570.
    hidden->game_object().set_active(false);

    // 5 + 30 + 4 + 20 + 7: the hidden row takes no room and no spacing.
    EXPECT_FLOAT_EQ(engine::preferred_height(*list), 66);
    // The height above is asked for before this frame, so it cannot depend on a finished layout;
    // the positions below are read after the frame.
    frames(1);
    EXPECT_EQ(a->anchoredPosition, (engine::Vector2{10, -5}));
    // B starts below the top padding, A and one spacing: 5 + 30 + 4 = 39. It is negative because y
    // grows upwards.
    EXPECT_EQ(b->anchoredPosition, (engine::Vector2{10, -39}));
    // The group also sets the width: 400 less 10 on each side, although B was made 50 wide.
    EXPECT_FLOAT_EQ(b->rect_size().x, 380);
    // A rectangle without a group reports its own height.
    EXPECT_FLOAT_EQ(engine::preferred_height(*a), 30);
}

TEST_F(EngineTest, GridGroupFillsRowsByColumnCountOrWidth) {
    engine::GameObject* root = canvas_root(*runtime_);
    engine::RectTransform* grid_rect = rect_child(root, "Grid", {330, 0});
    auto* grid = grid_rect->game_object().add_component<engine::GridLayoutGroup>();
    grid->cellSize = {100, 50};
    grid->spacing = {10, 6};
    std::vector<engine::RectTransform*> cells;
    // The cells start at 1 by 1, so the 100 by 50 read at the end can only come from the group.
    for (int i = 0; i < 7; ++i) cells.push_back(rect_child(&grid_rect->game_object(), "C" + std::to_string(i), {1, 1}));

    // 330 wide takes 3 columns of 100 with 10 between: 3 rows.
    EXPECT_EQ(grid->columns(), 3);
    // Seven cells in 3 columns need 3 rows with 2 gaps between them: 150 + 12 = 162.
    EXPECT_FLOAT_EQ(engine::preferred_height(*grid_rect), 3 * 50 + 2 * 6);
    // A fixed count wins over the width: 4 columns would need 430 of the 330 available, yet the 7
    // cells now fill 2 rows, 106 high.
    grid->constraintCount = 4;
    EXPECT_FLOAT_EQ(engine::preferred_height(*grid_rect), 2 * 50 + 6);
    frames(1);
    // Index 5 with 4 columns is row 1, column 1, so x = 100 + 10 and y = -(50 + 6).
    EXPECT_EQ(cells[5]->anchoredPosition, (engine::Vector2{110, -56}));
    EXPECT_EQ(cells[5]->sizeDelta, (engine::Vector2{100, 50}));
}

TEST(AnimationCurve, EvaluatesHermiteSegmentsAndHoldsItsEnds) {
    // A key holds time, value and two tangents, so this curve runs from 0 at time 0 to 4 at time
    // 2. Outside that span the nearest end value holds, with no extrapolation.
    engine::AnimationCurve linear({{0, 0, 1, 1}, {2, 4, 2, 2}});
    EXPECT_FLOAT_EQ(linear.Evaluate(-1), 0);
    EXPECT_FLOAT_EQ(linear.Evaluate(5), 4);
    // A curve without keys must still answer, and answers 0.
    EXPECT_FLOAT_EQ(engine::AnimationCurve().Evaluate(0.5f), 0);

    // Flat tangents: the smoothstep 3t² − 2t³.
    engine::AnimationCurve smooth = engine::AnimationCurve::ease_in_out();
    // Worked out: 0.1875 - 0.03125 = 0.15625, well below the 0.25 of a straight line, so a linear
    // fallback would fail here.
    EXPECT_FLOAT_EQ(smooth.Evaluate(0.25f), 3 * 0.0625f - 2 * 0.015625f);
    EXPECT_FLOAT_EQ(smooth.Evaluate(0.5f), 0.5f);

    // Tangents shape the segment: 1 − (1 − t)³ leaves fast and reaches 1 exactly at the end.
    engine::AnimationCurve out = engine::AnimationCurve::ease_out();
    // The slope of this cubic is 3 at the start and 0 at the end. At t = 0.4 the value is 1 -
    // 0.216 = 0.784.
    for (float t : {0.1f, 0.4f, 0.8f}) EXPECT_NEAR(out.Evaluate(t), 1 - (1 - t) * (1 - t) * (1 - t), 1e-6);
    // Compared exactly, not within a tolerance: an animation that ends on this curve must land on
    // its target value.
    EXPECT_EQ(out.Evaluate(1), 1.0f);
    EXPECT_LT(out.Evaluate(0.999f), 1.0f);
}

TEST_F(EngineTest, TweenRestartsItsStateAndRunsOnGameTime) {
    engine::GameObject* o = runtime_->create_root("Panel");
    auto* tween = o->add_component<engine::Tween>();
    tween->duration = 0.5f;
    // Both tangents are 1, which makes the curve a straight line, so the share of time passed
    // equals the share of the scale change.
    tween->curve = engine::AnimationCurve({{0, 0, 1, 1}, {1, 1, 1, 1}});
    tween->fromScale = 0.5f;
    tween->toScale = 1;
    frames(1);

    // Starting the state applies fromScale at once; the check that follows runs before any step.
    tween->play("clip");
    EXPECT_FLOAT_EQ(o->transform().local_scale.x, 0.5f);
    // 0.25 of 0.5 seconds is half the way: 0.5 + 0.5 * (1 - 0.5) = 0.75.
    runtime_->step(0.25);
    EXPECT_NEAR(o->transform().local_scale.x, 0.75f, 1e-5);
    // With game time stopped, a step of the same length must leave the scale where it was.
    runtime_->set_time_scale(0);
    runtime_->step(0.25);
    EXPECT_NEAR(o->transform().local_scale.x, 0.75f, 1e-5);
    runtime_->set_time_scale(1);
    // Playing the state again while it is halfway goes back to fromScale instead of carrying on
    // from 0.75.
    tween->play("clip");
    EXPECT_FLOAT_EQ(o->transform().local_scale.x, 0.5f);
    // The step runs 0.1 past the duration. The scale stops at toScale and the tween counts as
    // finished, where a line carried on would give 1.1.
    runtime_->step(0.6);
    EXPECT_FLOAT_EQ(o->transform().local_scale.x, 1);
    EXPECT_FALSE(tween->is_playing());

    // An unknown state name is logged and otherwise ignored: had the tween restarted, the scale
    // would be back at 0.5.
    tween->play("open");
    EXPECT_TRUE(log_->contains("'Panel' has no animation state 'open'"));
    EXPECT_FLOAT_EQ(o->transform().local_scale.x, 1);
}

// Keeps the name of the other object for each enter call, in order, so that a missing, repeated or
// wrong entry shows up in the list. The empty bind declares no settings.
class TriggerProbe : public engine::Component {
public:
    std::vector<std::string> entered;
    static void bind(engine::TypeBinder<TriggerProbe>&) {}

protected:
    void on_trigger_enter_2d(engine::BoxCollider2D& other) override { entered.push_back(other.game_object().name()); }
};

TEST_F(EngineTest, TriggersEnterOnceWhenBoxesStartToOverlapInUiSpace) {
    engine::register_type<TriggerProbe>("TriggerProbe");
    engine::GameObject* root = canvas_root(*runtime_);
    engine::RectTransform* needle = rect_child(root, "Needle", {20, 100});
    // The needle stays still at (0, 200); only the wheel's rotation brings the peg to it. The box
    // named Far keeps its place, so its name must not turn up in the list.
    needle->anchoredPosition = {0, 200};
    auto* trigger = needle->game_object().add_component<engine::BoxCollider2D>();
    trigger->isTrigger = true;
    auto* probe = needle->game_object().add_component<TriggerProbe>();
    // A wheel turning a peg through the needle: the peg sits 200 to the right of the centre.
    engine::RectTransform* wheel = rect_child(root, "Wheel", {10, 10});
    engine::RectTransform* peg = rect_child(&wheel->game_object(), "Peg", {20, 20});
    peg->anchoredPosition = {200, 0};
    peg->game_object().add_component<engine::BoxCollider2D>();
    engine::RectTransform* other = rect_child(root, "Far", {20, 20});
    other->anchoredPosition = {-400, -400};
    other->game_object().add_component<engine::BoxCollider2D>();
    frames(1);
    EXPECT_TRUE(probe->entered.empty());

    wheel->game_object().transform().local_euler_angles.z = 90;   // the peg is now at (0, 200)
    // Three frames of unbroken contact give one entry: the call marks the start of an overlap, not
    // each frame of it.
    frames(3);
    EXPECT_EQ(probe->entered, std::vector<std::string>{"Peg"});

    // Switched off while touching, on again: a new entry.
    trigger->set_enabled(false);
    // This frame runs with the trigger off, which ends the contact. Without the peg having moved,
    // switching on again then counts as a new start.
    frames(1);
    trigger->set_enabled(true);
    frames(1);
    EXPECT_EQ(probe->entered.size(), 2u);

    // Half a turn takes the peg to (-200, 0), away from the needle, so that the next contact is a
    // fresh one.
    wheel->game_object().transform().local_euler_angles.z = 180;
    frames(1);
    // 450 is a full turn plus 90, which puts the peg back at (0, 200): angles beyond 360 must work
    // as well.
    wheel->game_object().transform().local_euler_angles.z = 450;
    frames(1);
    EXPECT_EQ(probe->entered.size(), 3u);

    // Two plain colliders never report to each other.
    engine::RectTransform* plain = rect_child(root, "Plain", {20, 20});
    // The same place and size as Far, so the two boxes fully overlap and only the missing
    // isTrigger can keep the probe silent.
    plain->anchoredPosition = {-400, -400};
    plain->game_object().add_component<engine::BoxCollider2D>();
    plain->game_object().add_component<TriggerProbe>();
    frames(2);
    EXPECT_TRUE(plain->game_object().get_component<TriggerProbe>()->entered.empty());
}

TEST(Quads, OverlapBySeparatingAxes) {
    using Q = std::array<engine::Vector2, 4>;
    // The corners go round the outline in order, so each neighbouring pair is an edge.
    Q square{{{0, 0}, {2, 0}, {2, 2}, {0, 2}}};
    Q diamond{{{3, 1}, {4, 0}, {5, 1}, {4, 2}}};
    // The diamond's leftmost corner is at x = 3 and the square ends at x = 2, so the x axis alone
    // separates them.
    EXPECT_FALSE(engine::quads_overlap(square, diamond));
    Q near_diamond{{{1.5f, 1}, {2.5f, 0}, {3.5f, 1}, {2.5f, 2}}};
    // Moved left by 1.5, the leftmost corner (1.5, 1) lies inside the square, so no axis can
    // separate the two.
    EXPECT_TRUE(engine::quads_overlap(square, near_diamond));
    // Axis-aligned boxes apart on x only would pass a y test: the diamond's axes decide.
    Q corner_miss{{{2.6f, 2.6f}, {3.6f, 1.6f}, {4.6f, 2.6f}, {3.6f, 3.6f}}};
    // On y the ranges 1.6 to 3.6 and 0 to 2 overlap, while on x the quad starts at 2.6, past the
    // square's 2. One separating axis is enough for a miss.
    EXPECT_FALSE(engine::quads_overlap(square, corner_miss));
}

TEST(DateTimeText, RoundTripsToTheSecondAndReadsEarlierForms) {
    using namespace std::chrono;
    // The locale decides how the date is written, so it is fixed before any text is compared.
    ASSERT_TRUE(engine::set_date_time_locale("C"));
    engine::WallTime t = sys_days{year{2026} / June / 1} + hours{9} + minutes{5} + seconds{7} + milliseconds{750};
    std::string text = engine::format_date_time(t);
    EXPECT_EQ(text, "06/01/26 09:05:07");
    // The text has no fraction, so the 750 milliseconds are lost and the result equals the time
    // rounded down to 09:05:07.
    EXPECT_EQ(engine::parse_date_time(text), floor<seconds>(t));

    engine::WallTime expected = sys_days{year{2025} / December / 31} + hours{23} + minutes{59} + seconds{58};
    struct Case {
        const char* text;
        bool readable;
    };
    // The readable forms all name the same second, so one expected value serves them. Trailing
    // words and a day that does not exist, 30 February, must make the whole text unreadable rather
    // than give a nearby time.
    for (Case c : {Case{"2025-12-31T23:59:58", true}, Case{"2025-12-31 23:59:58", true}, Case{"2025-12-31T23:59:58Z", true},
                   Case{"12/31/25 23:59:58", true}, Case{"", false}, Case{"yesterday", false},
                   Case{"2025-12-31T23:59:58 and more", false}, Case{"2025-02-30T10:00:00", false}}) {
        auto parsed = engine::parse_date_time(c.text);
        EXPECT_EQ(parsed.has_value(), c.readable) << c.text;
        // Keeps a failed case from reading an empty optional; the mismatch itself has been
        // reported just above.
        if (parsed && c.readable) {
            EXPECT_EQ(*parsed, expected) << c.text;
        }
    }
    // An unknown locale is refused and the one set before stays in force, which the unchanged text
    // on the next line shows.
    EXPECT_FALSE(engine::set_date_time_locale("xx_NOWHERE.UTF-8"));
    EXPECT_EQ(engine::format_date_time(t), text);
    engine::set_date_time_locale("");
}

TEST_F(EngineTest, ScenesIncludeTemplatesAndReadDataFiles) {
    write("templates/Row.json", R"({"name": "Row", "components": [{"type": "Recorder", "label": {"$file": "data/label.json"}}],
        "children": [{"name": "Inner", "components": [{"type": "Button", "onClick": [{"target": "Row", "call": "Recorder.Ping"}]}]}]})");
    std::filesystem::create_directories(assets_ / "data");
    write("data/label.json", R"("from a file")");
    // The first entry overrides the template's name and active flag, the second takes both from
    // the template. That gives two copies that can be told apart by name.
    write("scenes/S.json", R"({"objects": [{"template": "Row", "name": "First", "active": false}, {"template": "Row"}]})");
    runtime_->set_build_list({"S"});
    runtime_->load_scene_now(0);

    // The lookup has to find the object although it is inactive.
    engine::GameObject* first = engine::find_object("First");
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->active_self());
    EXPECT_EQ(first->get_component<engine_test::Recorder>()->label, "from a file");
    // The object remembers which template it came from even though it was renamed.
    EXPECT_EQ(first->source_template(), "Row");
    // References inside an included template point into that copy.
    engine::GameObject* second = engine::find_object("Row");
    // The binding names its target Row, the name in the template. A lookup through the whole scene
    // could not serve the renamed copy, so the counts check that the click reaches this copy and
    // no other.
    second->find_child("Inner")->get_component<engine::Button>()->click();
    EXPECT_EQ(second->get_component<engine_test::Recorder>()->handled, 1);
    EXPECT_EQ(first->get_component<engine_test::Recorder>()->handled, 0);

    engine::GameObject* copy = engine::instantiate_copy(*second, first);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->parent(), first);
    // Copying works from the recorded template, so an object made directly in code has nothing to
    // copy from and gives null.
    EXPECT_EQ(engine::instantiate_copy(*engine::create_object("Plain"), nullptr), nullptr);

    engine::SceneLoader loader(assets_);
    struct Bad {
        const char* scene;
        const char* message;
    };
    for (Bad bad : {Bad{R"({"objects": [{"template": "../scenes/S"}]})", "expected the name of a template"},
                    Bad{R"({"objects": [{"template": "Missing"}]})", "cannot read the file"},
                    Bad{R"({"objects": [{"template": "Row", "components": []}]})", "takes only name, active"},
                    Bad{R"({"objects": [{"name": "R", "components": [{"type": "Recorder", "label": {"$file": "../x.json"}}]}]})",
                        "must stay inside the assets folder"},
                    Bad{R"({"objects": [{"name": "R", "components": [{"type": "Recorder", "label": {"$file": "data/none.json"}}]}]})",
                        "cannot read data file"}}) {
        write("scenes/Bad.json", bad.scene);
        try {
            loader.build_scene("Bad", false);
            // Reached only when the build did not throw. An exception of another type is not
            // caught here and fails the test as well.
            ADD_FAILURE() << bad.scene;
        } catch (const engine::SceneError& e) {
            EXPECT_NE(std::string(e.what()).find(bad.message), std::string::npos) << e.what();
        }
    }
    // The template includes itself. Loading must end with an error instead of recursing without
    // end.
    write("templates/Loop.json", R"({"name": "L", "children": [{"template": "Loop"}]})");
    EXPECT_THROW(loader.build_template("Loop", false), engine::SceneError);
}

TEST_F(EngineTest, ButtonBindingsTakeDottedTypeNames) {
    engine::register_type<engine_test::Recorder>("Dotted.Kit.Recorder");
    // The call has several dots and only the last one parts the type from the method:
    // Dotted.Kit.Recorder and Take. Cutting at the first dot would look for a type named Dotted.
    write("scenes/S.json", R"({"objects": [{"name": "R", "components": [{"type": "Dotted.Kit.Recorder"},
        {"type": "Button", "onClick": [{"target": "R", "call": "Dotted.Kit.Recorder.Take", "arg": 4}]}]}]})");
    runtime_->set_build_list({"S"});
    runtime_->load_scene_now(0);
    engine::GameObject* r = engine::find_object("R");
    r->get_component<engine::Button>()->click();
    EXPECT_EQ(r->get_component<engine_test::Recorder>()->last_arg, 4);
}

}  // namespace
