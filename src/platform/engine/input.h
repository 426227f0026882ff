// Keyboard and mouse, as seen by the current frame.
#pragma once

#include <string_view>

#include "platform/engine/math.h"

namespace engine {

enum class Key {
    None, Space, Escape, Return, Backspace, Tab, Up, Down, Left, Right, LeftShift, LeftControl,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9, Count
};

// "space", "escape", "return", "a" ... "z", "0" ... "9", "up", ...; Key::None when unknown.
Key key_from_name(std::string_view name);

bool get_key_down(Key key);   // went down this frame
bool get_key(Key key);        // held
bool get_key_up(Key key);     // released this frame
Vector2 mouse_position();     // window pixels, origin bottom left
bool get_mouse_button_down(int button);
bool get_mouse_button(int button);
Vector2 mouse_delta();
// Wheel steps this frame: positive turned away from the player, negative towards.
float mouse_wheel();
// Unscaled time (unscaled_time()) of the player's latest click: a mouse button going down or a
// button taking a click, whoever delivered it; far in the past before the first one.
double last_click_time();

}  // namespace engine
