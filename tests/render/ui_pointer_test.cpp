/*
 * Drives a UiPointer with presses, moves and releases over a menu holding one button and one
 * slider, and checks clicks, button looks and slider values. The fixture lays the tree out once
 * into a frame, and each pointer call is given that frame, so a test that changes the tree has to
 * call layout() again before pointing at it. The pointer keeps its state from one call to the
 * next.
 */
#include "render/ui_pointer.h"

#include "ui_fixture.h"

namespace render_test {

using render::ButtonLook;

class PointerTest : public UiTest {
protected:
    PointerTest() {
        menu_ = canvas("Menu");
        play_ = button(menu_, "Play", {0, 0}, &clicks_);
        engine::GameObject* s = element(menu_, "Volume", {0, -300}, {400, 40});
        slider_ = s->add_component<engine::Slider>();
        slider_->minValue = 0;
        slider_->maxValue = 10;
        // Comes last, so that the frame holds both controls.
        layout();
    }
    void layout() { render::build_ui_frame(runtime_->roots(), {1920, 1080}, frame_); }

    // Play covers x 860 to 1060 and y 490 to 590, which puts the second point well above it.
    static constexpr engine::Vector2 kOnPlay{960, 540}, kOffPlay{960, 800};
    engine::GameObject* menu_ = nullptr;
    engine::Button* play_ = nullptr;
    engine::Slider* slider_ = nullptr;
    int clicks_ = 0;
    render::UiFrame frame_;
    render::UiPointer pointer_;
};

TEST_F(PointerTest, ClickNeedsPressAndReleaseOnTheSameButton) {
    struct Case {
        const char* what;
        engine::Vector2 press, release;
        int clicks;
    } cases[] = {
        {"press and release on it", kOnPlay, kOnPlay, 1},
        {"dragged off before release", kOnPlay, kOffPlay, 0},
        {"pressed elsewhere, released on it", kOffPlay, kOnPlay, 0},
    };
    // One pointer serves all the cases, so a press left armed by one row would show up as a wrong
    // count in the next.
    for (const auto& c : cases) {
        clicks_ = 0;
        pointer_.press(frame_, c.press);
        pointer_.release(frame_, c.release);
        EXPECT_EQ(clicks_, c.clicks) << c.what;
    }
}

TEST_F(PointerTest, LooksFollowThePointer) {
    EXPECT_EQ(pointer_.look_of(*play_), ButtonLook::Normal);
    pointer_.move(frame_, kOnPlay);
    EXPECT_EQ(pointer_.look_of(*play_), ButtonLook::Hovered);
    pointer_.press(frame_, kOnPlay);
    EXPECT_EQ(pointer_.look_of(*play_), ButtonLook::Pressed);
    pointer_.move(frame_, kOffPlay);
    EXPECT_EQ(pointer_.look_of(*play_), ButtonLook::Hovered) << "armed but the pointer is away";
    pointer_.cancel();
    EXPECT_EQ(pointer_.look_of(*play_), ButtonLook::Normal);
}

TEST_F(PointerTest, DisabledButtonTakesNoClick) {
    play_->interactable = false;
    pointer_.press(frame_, kOnPlay);
    pointer_.release(frame_, kOnPlay);
    EXPECT_EQ(clicks_, 0);
    EXPECT_EQ(pointer_.look_of(*play_), ButtonLook::Disabled);
}

TEST_F(PointerTest, ButtonHiddenByItsOwnClickIsNotTouchedAgain) {
    play_->add_listener([this] { engine::destroy(&play_->game_object()); });
    pointer_.press(frame_, kOnPlay);
    pointer_.release(frame_, kOnPlay);
    // Destruction waits for the end of the frame, so play_ dangles after this step. The new layout
    // drops the button from the frame, and the pointer must not hold on to it either.
    runtime_->step(1.0 / 60);   // the button is gone at the end of the frame
    layout();
    pointer_.move(frame_, kOnPlay);
    pointer_.press(frame_, kOnPlay);
    pointer_.release(frame_, kOnPlay);
    EXPECT_EQ(clicks_, 1);
}

TEST_F(PointerTest, SliderFollowsTheDrag) {
    // The slider spans x 760 .. 1160 on a 1920 x 1080 window at y 240.
    float last = -1;
    slider_->add_listener([&](float v) { last = v; });
    // (860 - 760) / 400 is a quarter of the way, which on a range of 0 to 10 gives 2.5.
    pointer_.press(frame_, {860, 240});
    EXPECT_FLOAT_EQ(slider_->value, 2.5f);
    pointer_.move(frame_, {2000, 240});
    EXPECT_FLOAT_EQ(slider_->value, 10.0f) << "clamped at the end";
    // The release also sets the value, from x alone: y 100 is below the slider, yet halfway along
    // gives 5.
    pointer_.release(frame_, {960, 100});
    EXPECT_FLOAT_EQ(slider_->value, 5.0f);
    EXPECT_FLOAT_EQ(last, 5.0f);
    pointer_.move(frame_, {760, 240});
    EXPECT_FLOAT_EQ(slider_->value, 5.0f) << "no drag after the release";
}

}  // namespace render_test
