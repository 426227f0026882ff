// A tap lands on the canvas in front: a full-screen raycast target on a canvas of a higher
// sorting order takes it, as a full-screen ad's overlay does.
#include "engine/headless/tap_cover.h"

#include <gtest/gtest.h>

#include "engine/runtime.h"
#include "platform/engine/engine.h"

namespace {

struct Screen {
    engine::Runtime runtime{engine::RuntimeOptions{}};
    engine::GameObject* button = nullptr;
    engine::GameObject* overlay = nullptr;
    engine::GameObject* body = nullptr;

    // A menu canvas (order 0) with a button, and an overlay canvas with a stretched body image
    // and a title.
    explicit Screen(int overlay_order) {
        engine::GameObject* menu = runtime.create_root("Canvas");
        menu->add_component<engine::Canvas>();
        button = runtime.create_root("Play");
        button->set_parent(menu);
        button->add_component<engine::RectTransform>();
        button->add_component<engine::Button>();

        overlay = runtime.create_root("AdOverlay");
        overlay->add_component<engine::Canvas>()->sortingOrder = overlay_order;
        body = runtime.create_root("Body");
        body->set_parent(overlay);
        auto* rect = body->add_component<engine::RectTransform>();
        rect->anchorMin = {0, 0};
        rect->anchorMax = {1, 1};
        rect->sizeDelta = {0, 0};
        body->add_component<engine::Image>();
        engine::GameObject* title = runtime.create_root("Title");
        title->set_parent(overlay);
        title->add_component<engine::Text>()->text = "AppLovin interstitial — AppLovin";
    }
};

TEST(TapCover, AFullScreenCanvasInFrontTakesTheTapAndIsNamed) {
    Screen screen(1000);
    engine::GameObject* cover = engine::canvas_covering(screen.runtime, *screen.button);
    ASSERT_EQ(cover, screen.overlay);
    EXPECT_EQ(engine::describe_cover(*cover), "'AdOverlay' showing \"AppLovin interstitial — AppLovin\"");
    // Its own buttons are not covered by it.
    EXPECT_EQ(engine::canvas_covering(screen.runtime, *screen.body), nullptr);
}

TEST(TapCover, NothingCoversWhenTheCanvasIsBehindHiddenOrTakesNoTaps) {
    const auto cases = {
        +[](Screen& s) { s.overlay->get_component<engine::Canvas>()->sortingOrder = 0; },
        +[](Screen& s) { s.overlay->set_active(false); },
        +[](Screen& s) { s.body->get_component<engine::Image>()->raycastTarget = false; },
        +[](Screen& s) { s.body->get_component<engine::RectTransform>()->anchorMax = {1, 0.2f}; },
    };
    for (auto change : cases) {
        Screen screen(1000);
        change(screen);
        EXPECT_EQ(engine::canvas_covering(screen.runtime, *screen.button), nullptr);
    }
}

}  // namespace
