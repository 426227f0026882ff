// Where a tap on a UI object really lands: a canvas drawn in front (a higher sorting order) with
// a full-screen raycast target takes every tap, as a full-screen ad's overlay does on a phone.
#pragma once

#include <string>

namespace engine {

class GameObject;
class Runtime;

// The active root canvas in front of `target` that takes its taps, or nullptr.
GameObject* canvas_covering(Runtime& runtime, GameObject& target);

// How that canvas names itself: its path and the first text it shows ("AdOverlay" showing
// "AppLovin app-open — AppLovin").
std::string describe_cover(GameObject& cover);

}  // namespace engine
