/*
 * Checks how raw stick and trigger values become button presses and releases, first through two
 * free functions and then through a Gamepads object fed with SDL events. The fixture's helpers
 * build an event, pass it to that object and return the presses and releases it produced. The
 * object remembers what is held between calls, so the order of the steps within a test matters.
 * GoogleTest builds a new fixture for each test, so nothing held carries over.
 */
#include "render/gamepad.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace render_test {

using render::PadButton;
using render::PadEvent;

TEST(DeadZone, CutsTheCentreAndStretchesTheRest) {
    // With a zone of 0.2 the remaining travel is stretched to the full range: 0.6 gives (0.6 -
    // 0.2) / (1 - 0.2) = 0.5. An input of 1.5 would give 1.625 and is held at 1.
    struct Case {
        float in, out;
    } cases[] = {{0, 0}, {0.2f, 0}, {-0.19f, 0}, {0.6f, 0.5f}, {-0.6f, -0.5f}, {1, 1}, {-1, -1}, {1.5f, 1}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(render::dead_zone(c.in, 0.2f), c.out) << c.in;
    EXPECT_EQ(render::dead_zone(NAN, 0.2f), 0) << "a value that is no number reads as the centre";
}

TEST(StickDirection, TheLargerLeanWins) {
    // Two equal leans of 0.5 give no direction at all, while a larger lean of 0.7 below is enough
    // for one.
    EXPECT_FALSE(render::stick_direction({0.5f, 0.5f}));
    EXPECT_EQ(render::stick_direction({0.9f, 0.3f}), PadButton::DpadRight);
    EXPECT_EQ(render::stick_direction({-0.2f, 0.7f}), PadButton::DpadUp);
    EXPECT_EQ(render::stick_direction({0.1f, -0.8f}), PadButton::DpadDown);
    EXPECT_EQ(render::stick_direction({-0.8f, 0.1f}), PadButton::DpadLeft);
}

// Controller events made by hand: what SDL delivers for a pad, without a device.
class GamepadEvents : public ::testing::Test {
protected:
    std::vector<PadEvent> axis(int axis, float value) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = Uint8(axis);
        // Takes values from -1 to 1; a full negative lean becomes -32767, and anything much beyond
        // 1 would not fit the 16-bit field.
        e.caxis.value = Sint16(value * 32767);
        std::vector<PadEvent> out;
        // True means the event belongs to a pad, even when it changes nothing and the list stays
        // empty. ASSERT_TRUE would not compile here, as it needs a function returning void.
        EXPECT_TRUE(pads_.handle_event(e, out));
        return out;
    }
    std::vector<PadEvent> button(int button, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        e.cbutton.button = Uint8(button);
        std::vector<PadEvent> out;
        EXPECT_TRUE(pads_.handle_event(e, out));
        return out;
    }

    render::Gamepads pads_;
};

TEST_F(GamepadEvents, TriggersPressPastHalfWayOnce) {
    EXPECT_TRUE(axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.3f).empty());
    std::vector<PadEvent> down = axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.8f);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].button, PadButton::RightTrigger);
    EXPECT_TRUE(down[0].down);
    EXPECT_TRUE(axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1).empty()) << "still held: no second press";
    EXPECT_TRUE(pads_.held(PadButton::RightTrigger));
    // The release is reported as an event of its own, with down false, once the trigger falls back
    // to 0.1.
    std::vector<PadEvent> up = axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.1f);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_FALSE(up[0].down);
}

TEST_F(GamepadEvents, LeftStickFlicksOnceUntilItComesBack) {
    std::vector<PadEvent> flick = axis(SDL_CONTROLLER_AXIS_LEFTY, 0.9f);   // SDL's y is down
    ASSERT_EQ(flick.size(), 1u);
    EXPECT_EQ(flick[0].button, PadButton::DpadDown);
    EXPECT_TRUE(flick[0].from_stick);
    // At 0.5 the earlier flick is neither released nor repeated, so the push to 0.95 that follows
    // is still the same flick. Only the return to 0.1 ends it.
    EXPECT_TRUE(axis(SDL_CONTROLLER_AXIS_LEFTY, 0.5f).empty()) << "between the two radii nothing changes";
    EXPECT_TRUE(axis(SDL_CONTROLLER_AXIS_LEFTY, 0.95f).empty());
    std::vector<PadEvent> back = axis(SDL_CONTROLLER_AXIS_LEFTY, 0.1f);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_FALSE(back[0].down);
    EXPECT_FLOAT_EQ(pads_.left_stick().y, 0) << "inside the dead zone";
    axis(SDL_CONTROLLER_AXIS_LEFTY, -1);
    EXPECT_FLOAT_EQ(pads_.left_stick().y, 1) << "up is positive";
}

TEST_F(GamepadEvents, ARemovedPadLeavesNothingHeld) {
    EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_A, true).size(), 1u);
    EXPECT_TRUE(button(SDL_CONTROLLER_BUTTON_A, true).empty()) << "a repeat is no new press";
    axis(SDL_CONTROLLER_AXIS_RIGHTX, 1);
    SDL_Event gone{};
    gone.type = SDL_CONTROLLERDEVICEREMOVED;
    // The test opens no controller, so this id matches none it set up; what is held must be let go
    // all the same.
    gone.cdevice.which = 12345;
    std::vector<PadEvent> out;
    EXPECT_TRUE(pads_.handle_event(gone, out));
    // The held A button is the one release reported. The right stick, pushed fully over before,
    // adds no event and is simply read as centred again.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].button, PadButton::A);
    EXPECT_FALSE(out[0].down);
    EXPECT_FLOAT_EQ(pads_.right_stick().x, 0);
}

TEST_F(GamepadEvents, OtherEventsAreNotThePads) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    std::vector<PadEvent> out;
    // False tells the caller that the event was not a pad's, and the list must be left untouched.
    EXPECT_FALSE(pads_.handle_event(key, out));
    EXPECT_TRUE(out.empty());
}

}  // namespace render_test
