/*
 * Feeds hand-made SDL events to the input mapping and checks the engine input state that results,
 * without opening a window. The state is passed in by reference and carries over between events,
 * so the order of calls within a test matters: a press has to come before its repeat or release.
 */
#include "render/input_map.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

using engine::Key;

// Two rows are not one-to-one: keypad Enter gives the same key as Return, and F5, which has no
// engine key here, gives None.
TEST(InputMap, ScancodesToKeys) {
    struct Case {
        SDL_Scancode scancode;
        Key key;
    } cases[] = {
        {SDL_SCANCODE_A, Key::A},       {SDL_SCANCODE_Z, Key::Z},         {SDL_SCANCODE_1, Key::Num1},
        {SDL_SCANCODE_9, Key::Num9},    {SDL_SCANCODE_0, Key::Num0},      {SDL_SCANCODE_SPACE, Key::Space},
        {SDL_SCANCODE_ESCAPE, Key::Escape}, {SDL_SCANCODE_KP_ENTER, Key::Return}, {SDL_SCANCODE_LSHIFT, Key::LeftShift},
        {SDL_SCANCODE_F5, Key::None},
    };
    for (const auto& c : cases) EXPECT_EQ(render::key_from_scancode(c.scancode), c.key) << SDL_GetScancodeName(c.scancode);
}

// Zero-initialised, so fields a test does not set are 0.
SDL_Event key_event(Uint32 type, SDL_Scancode scancode, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = scancode;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

TEST(InputMap, KeyDownOnceWhileHeld) {
    engine::InputState input;
    const int w = static_cast<int>(Key::W);
    // The last two arguments are the drawable pixels per window unit and the window height in
    // window units.
    render::apply_input_event(key_event(SDL_KEYDOWN, SDL_SCANCODE_W), input, {1, 1}, 720);
    EXPECT_TRUE(input.down[w] && input.held[w]);
    input.down[w] = false;   // the engine clears it when the frame takes the input
    render::apply_input_event(key_event(SDL_KEYDOWN, SDL_SCANCODE_W, true), input, {1, 1}, 720);
    EXPECT_FALSE(input.down[w]) << "auto-repeat is not a new press";
    render::apply_input_event(key_event(SDL_KEYUP, SDL_SCANCODE_W), input, {1, 1}, 720);
    EXPECT_TRUE(input.up[w]);
    EXPECT_FALSE(input.held[w]);
}

TEST(InputMap, MouseInDrawablePixelsFromTheBottom) {
    engine::InputState input;
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.x = 100;
    e.button.y = 20;
    render::apply_input_event(e, input, {2, 2}, 720);
    // SDL counts y from the top in window units. With a scale of 2, x is 100 * 2 = 200 and y is
    // (720 - 20) * 2 = 1400.
    EXPECT_EQ(input.mouse, (engine::Vector2{200, 1400}));
    // Index 1 is the right button here, which differs from SDL's own button number.
    EXPECT_TRUE(input.mouse_down[1] && input.mouse_held[1]);

    // SDL_Event is a union, so it is cleared before the motion fields are filled in.
    e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 110;
    e.motion.y = 10;
    e.motion.xrel = 10;
    e.motion.yrel = -10;
    render::apply_input_event(e, input, {1, 1}, 720);
    EXPECT_EQ(input.mouse_delta, (engine::Vector2{10, 10})) << "moving up is positive";
}

TEST(InputMap, FocusLossReleasesEverything) {
    engine::InputState input;
    render::apply_input_event(key_event(SDL_KEYDOWN, SDL_SCANCODE_W), input, {1, 1}, 720);
    // Set directly, since release_all looks only at the state and not at how it came about.
    input.mouse_held[0] = true;
    render::release_all(input);
    EXPECT_FALSE(input.held[static_cast<int>(Key::W)]);
    // A forced release also raises up, so code waiting for the key's release still sees one.
    EXPECT_TRUE(input.up[static_cast<int>(Key::W)]);
    EXPECT_FALSE(input.mouse_held[0]);
}

}  // namespace
