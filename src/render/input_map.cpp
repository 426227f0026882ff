/*
 * Turns SDL events into input state: held flags that last until the release, and down and up
 * edges, mouse motion and wheel steps that pile up because nothing here resets them. Key and
 * button codes are translated first, and those without an engine counterpart change no key or
 * button.
 */
#include "render/input_map.h"

#include <SDL.h>

namespace render {

using engine::Key;

// Letters and 1 to 9 are mapped by offset, which relies on Key keeping A to Z and Num1 to Num9
// consecutive: SDL_SCANCODE_C lies two past A and gives Key::A + 2. Scancodes name physical
// positions, so the result does not follow the keyboard layout.
Key key_from_scancode(int scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (scancode - SDL_SCANCODE_A));
    // SDL orders the digit row 1 .. 9, 0.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Num1) + (scancode - SDL_SCANCODE_1));
    switch (scancode) {
        case SDL_SCANCODE_0: return Key::Num0;
        case SDL_SCANCODE_SPACE: return Key::Space;
        case SDL_SCANCODE_ESCAPE: return Key::Escape;
        case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return Key::Return;
        case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
        case SDL_SCANCODE_TAB: return Key::Tab;
        case SDL_SCANCODE_UP: return Key::Up;
        case SDL_SCANCODE_DOWN: return Key::Down;
        case SDL_SCANCODE_LEFT: return Key::Left;
        case SDL_SCANCODE_RIGHT: return Key::Right;
        case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
        case SDL_SCANCODE_LCTRL: return Key::LeftControl;
        default: return Key::None;
    }
}

int mouse_button_index(int sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}

void apply_input_event(const SDL_Event& event, engine::InputState& input, engine::Vector2 scale, int window_height) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat is dropped, so a key kept down changes nothing after its first event.
            if (event.key.repeat) return;
            Key key = key_from_scancode(event.key.keysym.scancode);
            if (key == Key::None) return;
            int k = static_cast<int>(key);
            bool down = event.type == SDL_KEYDOWN;
            // Edges are set only when the held state changes. A press and release between two
            // frames leaves both down and up set while held ends false, so a quick tap is not
            // lost.
            if (down && !input.held[k]) input.down[k] = true;
            if (!down && input.held[k]) input.up[k] = true;
            input.held[k] = down;
            return;
        }
        case SDL_MOUSEMOTION:
            // SDL's y grows downwards, so it is flipped in window coordinates and then scaled: y
            // 100 in a 720-high window at scale 2 becomes 1240.
            input.mouse = {float(event.motion.x) * scale.x, float(window_height - event.motion.y) * scale.y};
            input.mouse_delta = input.mouse_delta + engine::Vector2{float(event.motion.xrel) * scale.x,
                                                                    -float(event.motion.yrel) * scale.y};
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int b = mouse_button_index(event.button.button);
            // The position is taken before the button check, so a button without an index still
            // moves the pointer.
            input.mouse = {float(event.button.x) * scale.x, float(window_height - event.button.y) * scale.y};
            if (b < 0) return;
            bool down = event.type == SDL_MOUSEBUTTONDOWN;
            if (down && !input.mouse_held[b]) input.mouse_down[b] = true;
            input.mouse_held[b] = down;
            return;
        }
        case SDL_MOUSEWHEEL: {
            // preciseY carries fractions of a step; the whole-step y stands in when it is 0. A
            // flipped wheel gets its sign turned back below.
            const float steps = event.wheel.preciseY != 0 ? event.wheel.preciseY : float(event.wheel.y);
            input.mouse_wheel += event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -steps : steps;
            return;
        }
        default: return;
    }
}

// Held keys get an up edge, as on a real release; mouse buttons are only cleared.
void release_all(engine::InputState& input) {
    for (int k = 0; k < static_cast<int>(Key::Count); ++k) {
        if (input.held[k]) input.up[k] = true;
        input.held[k] = false;
    }
    for (bool& b : input.mouse_held) b = false;
}

}  // namespace render
