/*
 * Exercises focus over a UI tree built in code: where a move lands, what confirm and back press,
 * and how disabled, hidden or covered controls change that. The fixture builds the tree, then
 * layout() turns the runtime's roots into frame_, which the focus calls read. A test that changes
 * the tree therefore lays it out again before asking about focus. Outcomes are read back as the
 * focused object's name, the click counters and the slider's value.
 */
#include "render/ui_focus.h"

#include <map>
#include <string>

#include "ui_fixture.h"

namespace render_test {

using render::FocusMove;

// A cross of five buttons (Top, Left, Middle, Right, Bottom) and a slider below them.
class FocusTest : public UiTest {
protected:
    FocusTest() {
        menu_ = canvas("Menu");
        // Offsets from the canvas centre, y growing upwards. Buttons are 200 x 100, so Left covers
        // x -500 to -300 and Middle -100 to 100: none of them overlap.
        const std::pair<const char*, engine::Vector2> places[] = {
            {"Top", {0, 300}}, {"Left", {-400, 0}}, {"Middle", {0, 0}}, {"Right", {400, 0}}, {"Bottom", {0, -300}}};
        // The listener keeps the address of its counter. That holds because a std::map leaves its
        // elements in place when later names are inserted.
        for (const auto& [name, at] : places) buttons_[name] = button(menu_, name, at, &clicks_[name]);
        engine::GameObject* s = element(menu_, "Volume", {0, -450}, {400, 40});
        slider_ = s->add_component<engine::Slider>();
        slider_->maxValue = 10;
        layout();
    }
    void layout() { render::build_ui_frame(runtime_->roots(), {1920, 1080}, frame_); }
    std::string focused() const {
        const auto target = focus_.focused(frame_);
        return target ? target->control->game_object().name() : "none";
    }
    // Ten steps are more than a full round of the six controls, so an unreachable name ends the
    // loop and fails. The ASSERT leaves only this helper; the calling test runs on.
    void focus_on(const std::string& name) {
        for (int i = 0; i < 10 && focused() != name; ++i) focus_.move(frame_, FocusMove::Next);
        ASSERT_EQ(focused(), name);
    }

    engine::GameObject* menu_ = nullptr;
    std::map<std::string, engine::Button*> buttons_;
    std::map<std::string, int> clicks_;
    engine::Slider* slider_ = nullptr;
    render::UiFrame frame_;
    render::UiFocus focus_;
};

TEST_F(FocusTest, TabGoesRoundInReadingOrder) {
    EXPECT_EQ(focused(), "none");
    focus_.move(frame_, FocusMove::Down);
    EXPECT_EQ(focused(), "Top") << "the first move focuses the first control, whatever its way";
    const char* order[] = {"Left", "Middle", "Right", "Bottom", "Volume", "Top"};
    for (const char* name : order) {
        focus_.move(frame_, FocusMove::Next);
        EXPECT_EQ(focused(), name);
    }
    focus_.move(frame_, FocusMove::Previous);
    EXPECT_EQ(focused(), "Volume") << "Shift+Tab from the first wraps to the last";
}

// Left to Top shows that the target need not be straight ahead: it lies 400 across and 300 up. Top
// with Up and Right with Right stay put, as arrows do not wrap the way Next does.
TEST_F(FocusTest, ArrowsGoToTheNearestControlThatWay) {
    struct Case {
        const char* from;
        FocusMove move;
        const char* to;
    } cases[] = {
        {"Middle", FocusMove::Up, "Top"},      {"Middle", FocusMove::Down, "Bottom"},
        {"Middle", FocusMove::Left, "Left"},   {"Middle", FocusMove::Right, "Right"},
        {"Left", FocusMove::Right, "Middle"},  {"Left", FocusMove::Up, "Top"},
        {"Top", FocusMove::Up, "Top"},         {"Right", FocusMove::Right, "Right"},
        {"Bottom", FocusMove::Down, "Volume"},
    };
    for (const Case& c : cases) {
        focus_on(c.from);
        focus_.move(frame_, c.move);
        EXPECT_EQ(focused(), c.to) << "from " << c.from;
    }
}

TEST_F(FocusTest, ConfirmClicksOnlyTheFocusedButton) {
    EXPECT_FALSE(focus_.confirm(frame_)) << "nothing focused yet";
    focus_on("Right");
    EXPECT_TRUE(focus_.confirm(frame_));
    EXPECT_EQ(clicks_["Right"], 1);
    EXPECT_EQ(clicks_["Middle"] + clicks_["Top"] + clicks_["Left"] + clicks_["Bottom"], 0);
    focus_.clear();
    EXPECT_FALSE(focus_.confirm(frame_)) << "the mouse took over";
    EXPECT_EQ(clicks_["Right"], 1);
}

TEST_F(FocusTest, DisabledAndHiddenButtonsAreSkipped) {
    buttons_["Left"]->interactable = false;
    buttons_["Right"]->game_object().set_active(false);
    layout();
    std::vector<std::string> names;
    for (const render::FocusTarget& t : render::focus_targets(frame_)) names.push_back(t.control->game_object().name());
    EXPECT_EQ(names, (std::vector<std::string>{"Top", "Middle", "Bottom", "Volume"}));
}

// Each press changes the value by 1 within 0 to 10: two to the right give 2, one back gives 1, and
// the focus stays on the slider.
TEST_F(FocusTest, SliderTakesLeftAndRight) {
    focus_on("Volume");
    focus_.move(frame_, FocusMove::Right);
    focus_.move(frame_, FocusMove::Right);
    EXPECT_FLOAT_EQ(slider_->value, 2);
    focus_.move(frame_, FocusMove::Left);
    EXPECT_FLOAT_EQ(slider_->value, 1);
    EXPECT_EQ(focused(), "Volume");
    focus_.move(frame_, FocusMove::Up);
    EXPECT_EQ(focused(), "Bottom") << "up and down still move on";
}

// A panel drawn over the menu takes the focus to itself, and back presses its cancel button.
TEST_F(FocusTest, PanelOnTopHoldsTheFocusAndBackPressesItsCancelButton) {
    EXPECT_FALSE(focus_.back(frame_)) << "no cancel button on screen";
    focus_on("Middle");
    engine::GameObject* panel = canvas("Panel", 5);
    // The cover fills the whole 1920 x 1080 frame and its canvas sorts at 5 against the menu's 0,
    // so every menu control lies beneath it.
    engine::GameObject* cover = element(panel, "Cover", {0, 0}, {1920, 1080});
    cover->add_component<engine::Image>();
    int ok_clicks = 0, close_clicks = 0;
    button(cover, "Ok", {-200, 0}, &ok_clicks);
    button(cover, "Close", {200, 0}, &close_clicks)->cancel = true;
    layout();
    EXPECT_EQ(focused(), "none") << "the menu's button is covered";
    focus_.move(frame_, FocusMove::Right);
    EXPECT_EQ(focused(), "Ok");
    focus_.move(frame_, FocusMove::Down);
    EXPECT_EQ(focused(), "Ok") << "nothing of the menu below is reachable";
    EXPECT_TRUE(focus_.back(frame_));
    EXPECT_EQ(close_clicks, 1);
    EXPECT_EQ(ok_clicks, 0);
    panel->set_active(false);
    layout();
    EXPECT_FALSE(focus_.back(frame_)) << "the menu's buttons are no way back";
}

}  // namespace render_test
