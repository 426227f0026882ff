// The UI model: rectangles, canvases, texts, images, buttons and sliders. Panels are shown and
// hidden by activating their objects. The window draws these; the headless driver clicks them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace engine {

template <class T>
class TypeBinder;
class SettingValue;

// Placement inside the parent rectangle: anchors (0..1 of the parent), pivot (0..1 of self),
// position of the pivot relative to the anchors, and size added to the anchors' span.
class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition;
    Vector2 sizeDelta{100, 100};

    // Width and height after layout against the parent rectangles (the canvas is the root).
    Vector2 rect_size() const;
    static void bind(TypeBinder<RectTransform>& b);
};

// Root of a UI tree; its rectangle is the reference resolution, scaled to the window.
class Canvas : public Component {
public:
    Vector2 referenceResolution{1920, 1080};
    int sortingOrder = 0;
    static void bind(TypeBinder<Canvas>& b);
};

enum class TextAlignment { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

class Text : public Component {
public:
    std::string text;
    float fontSize = 32;
    Color color{0, 0, 0, 1};
    TextAlignment alignment = TextAlignment::MiddleCenter;
    bool wrap = true;

    static void bind(TypeBinder<Text>& b);
};

enum class FillMethod { Horizontal, Vertical, Radial360 };

class Image : public Component {
public:
    std::string sprite;   // picture name under assets/, empty = solid colour
    Color color{1, 1, 1, 1};
    float fillAmount = 1;
    FillMethod fillMethod = FillMethod::Horizontal;
    bool raycastTarget = true;

    void set_fill_amount(float amount);   // clamped to 0..1
    static void bind(TypeBinder<Image>& b);
};

// A handler bound in a scene: on the object at `target`, call `handler` of component `type`
// (or "GameObject.SetActive" with 0/1), with the optional int argument.
struct HandlerBinding {
    Ref<GameObject> target;
    std::string type;
    std::string handler;
    std::optional<int> argument;
    // The scene named a handler its target cannot run; reported once when read, never run.
    bool skipped = false;
};
void read_setting(const SettingValue& v, HandlerBinding& out);
// Runs one binding; false (and an error line) when its target is gone or the handler unknown,
// false without a line for a binding skipped when it was read.
bool run_binding(const HandlerBinding& binding);

class Button : public Component {
public:
    bool interactable = true;
    // A panel's way back (close, back, no): Escape and the gamepad's back button press it
    // while it is on screen.
    bool cancel = false;
    // What the button does for a player, in the scenes' own words ("close", "play", ...):
    // automated players choose their presses by it (assets/scenes/README.md lists the roles).
    // Empty for a button they leave alone unless nothing else is on screen.
    std::string role;
    std::vector<HandlerBinding> onClick;

    // Presses the button: runs the scene bindings in order, then the listeners added in code.
    // Nothing happens when the button is not interactable or not active-and-enabled.
    bool click();
    void add_listener(std::function<void()> listener);
    void remove_all_listeners();
    static void bind(TypeBinder<Button>& b);

private:
    std::vector<std::function<void()>> listeners_;
};

// Runs its bindings once, `delay` seconds of game time after it first starts: a scene that
// opens on a state (a window shown, a turn started) without a press.
class StartCalls : public Component {
public:
    float delay = 0;
    std::vector<HandlerBinding> calls;
    static void bind(TypeBinder<StartCalls>& b);

protected:
    void start() override;

private:
    Routine run_after_delay();
};

class Slider : public Component {
public:
    float value = 0;
    float minValue = 0;
    float maxValue = 1;
    bool interactable = true;

    // Sets the value (clamped) and tells the listeners when it changed.
    void set_value(float v);
    void add_listener(std::function<void(float)> listener);
    static void bind(TypeBinder<Slider>& b);

private:
    std::vector<std::function<void(float)>> listeners_;
};

// Registers the UI types with the registry (the engine does this at start).
void register_ui_types();

}  // namespace engine
