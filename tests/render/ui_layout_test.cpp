/*
 * Checks how canvas elements become window rectangles, in what order they are drawn and which
 * control a point hits. The first two tests call the rectangle and scale functions directly. The
 * others build a tree through UiTest, turn it into a UiFrame with build_ui_frame and query that
 * frame, building it again after a change to the tree. Their window equals the 1920 x 1080
 * reference, so the scale is 1 and an element at (x, y) from the canvas centre lies at (960 + x,
 * 540 + y), y growing upwards.
 */
#include "render/ui_layout.h"

#include "ui_fixture.h"

using engine::Vector2;
using render::PixelRect;

namespace {

struct LayoutCase {
    const char* what;
    Vector2 anchor_min, anchor_max, pivot, position, size;
    float scale;
    PixelRect expected;
};

TEST(UiLayout, RectFromAnchorsPivotAndScale) {
    const PixelRect parent{100, 50, 800, 400};
    // Position and size are multiplied by the scale, the parent is not. In the second row the
    // parent's centre (500, 250) moves by (5, -10) to (505, 240), and half of 100 x 50 comes off
    // to give (455, 215). Where the anchors differ, the size is added to the span between them:
    // 800 - 40 = 760. In the corner row the pivot lands at (130, 420) and the rectangle hangs 50
    // below it, at y 370.
    const LayoutCase cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, 1, {400, 200, 200, 100}},
        {"offset and scaled", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, -20}, {200, 100}, 0.5f, {455, 215, 100, 50}},
        {"stretched with a margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20}, 1, {120, 60, 760, 380}},
        {"pivot at the corner", {0, 1}, {0, 1}, {0, 1}, {30, -30}, {100, 50}, 1, {130, 370, 100, 50}},
        {"bottom bar", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 60}, 2, {100, 50, 800, 120}},
    };
    for (const auto& c : cases) {
        engine::GameObject object("o");
        auto* rt = object.add_component<engine::RectTransform>();
        rt->anchorMin = c.anchor_min;
        rt->anchorMax = c.anchor_max;
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.position;
        rt->sizeDelta = c.size;
        EXPECT_EQ(render::layout_rect(parent, *rt, c.scale), c.expected) << c.what;
    }
}

// The scale is the smaller of the width and height ratios: for 1280 x 1024 they are 0.67 and 0.95,
// so 0.67 is used.
TEST(UiLayout, ReferenceRectangleAlwaysFits) {
    EXPECT_FLOAT_EQ(render::canvas_scale({1920, 1080}, {1280, 720}), 2.0f / 3);
    EXPECT_FLOAT_EQ(render::canvas_scale({1920, 1080}, {1280, 1024}), 2.0f / 3);   // narrower: width decides
    EXPECT_FLOAT_EQ(render::canvas_scale({1920, 1080}, {3840, 1080}), 1.0f);       // wider: height decides
    // A reference width of 0 has no ratio, so the scale falls back to 1.
    EXPECT_FLOAT_EQ(render::canvas_scale({0, 1080}, {1280, 720}), 1.0f);
}

}  // namespace

namespace render_test {

TEST_F(UiTest, CanvasesDrawBySortingOrderThenHierarchy) {
    // Created first but sorted 10, so hierarchy order alone would wrongly list Ad before Panel.
    engine::GameObject* overlay = canvas("Overlay", 10);
    element(overlay, "Ad", {0, 0}, {100, 100})->add_component<engine::Image>();
    engine::GameObject* menu = canvas("Menu", 0);
    element(menu, "Panel", {0, 0}, {300, 300})->add_component<engine::Image>();
    engine::GameObject* hidden = element(menu, "Hidden", {0, 0}, {300, 300});
    hidden->add_component<engine::Image>();
    hidden->set_active(false);
    element(menu, "Label", {0, 0}, {300, 300})->add_component<engine::Text>()->text = "Hi";

    render::UiFrame frame;
    render::build_ui_frame(runtime_->roots(), {1920, 1080}, frame);
    std::vector<std::string> order;
    for (auto& item : frame.items) order.push_back(item.object->name());
    EXPECT_EQ(order, (std::vector<std::string>{"Panel", "Label", "Ad"}));
}

TEST_F(UiTest, PressLandsOnTopmostControl) {
    engine::GameObject* menu = canvas("Menu");
    int clicks = 0;
    engine::Button* play = button(menu, "Play", {0, 0}, &clicks);
    // The label over the button resolves to the button; a plain panel on top blocks it.
    element(&play->game_object(), "Label", {0, 0}, {200, 100})
        ->add_component<engine::Text>();
    engine::Button* quit = button(menu, "Quit", {0, -300}, &clicks);
    engine::GameObject* cover = element(menu, "Cover", {0, -300}, {400, 200});
    cover->add_component<engine::Image>();

    render::UiFrame frame;
    render::build_ui_frame(runtime_->roots(), {1920, 1080}, frame);
    EXPECT_EQ(render::control_at(frame, {960, 540}), play);
    // Cover comes after Quit among the siblings and so lies above it. Having an Image but no
    // control, it ends the search instead of letting the press through.
    EXPECT_EQ(render::control_at(frame, {960, 240}), nullptr) << "the cover hides Quit";
    cover->get_component<engine::Image>()->raycastTarget = false;
    render::build_ui_frame(runtime_->roots(), {1920, 1080}, frame);
    EXPECT_EQ(render::control_at(frame, {960, 240}), quit);
    EXPECT_EQ(render::control_at(frame, {10, 10}), nullptr);
}

TEST_F(UiTest, TurnedParentsTurnTheirChildrenAndWherePressesLand) {
    engine::GameObject* menu = canvas("Menu");
    engine::GameObject* wheel = element(menu, "Wheel", {0, 0}, {600, 600});
    wheel->transform().local_euler_angles.z = 90;
    int clicks = 0;
    // 250 to the right of the wheel's centre before the turn; a quarter turn puts it above.
    engine::Button* slot = button(wheel, "Slot", {250, 0}, &clicks);
    slot->game_object().get_component<engine::RectTransform>()->sizeDelta = {100, 40};

    render::UiFrame frame;
    render::build_ui_frame(runtime_->roots(), {1920, 1080}, frame);
    EXPECT_EQ(render::control_at(frame, {960, 540 + 250}), slot);
    EXPECT_EQ(render::control_at(frame, {960 + 250, 540}), nullptr);
    // Turned with it, the 100 x 40 slot stands upright: 40 wide, 100 tall.
    EXPECT_EQ(render::control_at(frame, {960 + 30, 540 + 250}), nullptr);
    // The turned slot spans x 940 to 980 and y 740 to 840. The probe at x 990 would hit a slot
    // still 100 wide; this one at y 835 would miss a slot still 40 tall.
    EXPECT_EQ(render::control_at(frame, {960, 540 + 295}), slot);
    for (const render::UiItem& item : frame.items)
        if (item.object == &slot->game_object()) {
            // The rectangle alone is not the place on screen: its centre must pass through the
            // item's transform to reach (960, 790).
            engine::Vector2 centre = item.transform.apply({item.rect.x + item.rect.w / 2, item.rect.y + item.rect.h / 2});
            EXPECT_NEAR(centre.x, 960, 1e-3);
            EXPECT_NEAR(centre.y, 790, 1e-3);
        }
}

}  // namespace render_test
