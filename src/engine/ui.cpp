/*
 * Computes UI rectangle sizes, ties the components' fields to scene settings, and carries button
 * clicks, delayed start calls and slider moves to their handlers. A scene's handler binding is
 * checked once when it is read and its target resolved again when it runs, since the object may be
 * gone by then. Buttons and StartCalls share run_binding for this; listeners added from code are
 * plain functions. Handler lists are copied before they are run, because a handler may change the
 * list it was called from.
 */
#include "platform/engine/ui.h"

#include <algorithm>

#include "platform/engine/audio.h"
#include "platform/engine/physics2d.h"
#include "platform/engine/tween.h"
#include "platform/engine/ui_layout.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "engine/runtime.h"

namespace engine {

// Recurses up the parents. On a parent that has both, RectTransform wins over Canvas; a parent
// with neither, or no parent at all, counts as 1920 by 1080.
Vector2 RectTransform::rect_size() const {
    Vector2 parent_size{1920, 1080};
    if (GameObject* p = game_object().parent()) {
        if (auto* rect = p->get_component<RectTransform>())
            parent_size = rect->rect_size();
        else if (auto* canvas = p->get_component<Canvas>())
            parent_size = canvas->referenceResolution;
    } else if (auto* canvas = game_object().get_component<Canvas>()) {
        // A canvas without a parent is exactly its reference resolution; its own anchors and
        // sizeDelta play no part.
        return canvas->referenceResolution;
    }
    // Per axis, the anchors take a share of the parent and sizeDelta is added: a parent 1000 wide
    // with anchors 0.25 and 0.75 and a sizeDelta of 20 gives 1000 * 0.5 + 20 = 520.
    return {parent_size.x * (anchorMax.x - anchorMin.x) + sizeDelta.x,
            parent_size.y * (anchorMax.y - anchorMin.y) + sizeDelta.y};
}

void RectTransform::bind(TypeBinder<RectTransform>& b) {
    b.setting("anchorMin", &RectTransform::anchorMin)
        .setting("anchorMax", &RectTransform::anchorMax)
        .setting("pivot", &RectTransform::pivot)
        .setting("anchoredPosition", &RectTransform::anchoredPosition)
        .setting("sizeDelta", &RectTransform::sizeDelta);
}

void Canvas::bind(TypeBinder<Canvas>& b) {
    b.setting("referenceResolution", &Canvas::referenceResolution).setting("sortingOrder", &Canvas::sortingOrder);
}

void Text::bind(TypeBinder<Text>& b) {
    b.setting("text", &Text::text)
        .setting("fontSize", &Text::fontSize)
        .setting("color", &Text::color)
        .setting("alignment", &Text::alignment)
        .setting("wrap", &Text::wrap);
}

// Keeps the fill within 0 to 1: 1.4 is stored as 1 and -0.2 as 0.
void Image::set_fill_amount(float amount) { fillAmount = std::clamp(amount, 0.0f, 1.0f); }

void Image::bind(TypeBinder<Image>& b) {
    b.setting("sprite", &Image::sprite)
        .setting("color", &Image::color)
        .setting("fillAmount", &Image::fillAmount)
        .setting("fillMethod", &Image::fillMethod)
        .setting("raycastTarget", &Image::raycastTarget);
}

// Throws SettingError for a malformed binding or an unknown type, but only marks the binding as
// skipped when the type is known and the target cannot run the handler.
void read_setting(const SettingValue& v, HandlerBinding& out) {
    if (!v.is_object() || !v.has("target") || !v.has("call"))
        throw SettingError("expected {\"target\": PATH, \"call\": \"Type.Handler\", \"arg\": INT?}");
    read_setting(v.member("target"), out.target);
    std::string call;
    read_setting(v.member("call"), call);
    // Type names may hold dots themselves ("Quillon.Main.OnClickQuestButton"): the handler
    // is what follows the last dot.
    auto dot = call.rfind('.');
    if (dot == std::string::npos || dot == 0) throw SettingError("\"call\" must be \"Type.Handler\", got '" + call + "'");
    out.type = call.substr(0, dot);
    out.handler = call.substr(dot + 1);
    // The argument stays optional, so that the check below can tell a missing one from an explicit
    // 0.
    if (v.has("arg")) {
        int arg = 0;
        read_setting(v.member("arg"), arg);
        out.argument = arg;
    }
    if (!out.target) throw SettingError("binding has no target");
    // GameObject is handled before the registry lookup, with SetActive as its one handler.
    if (out.type == "GameObject") {
        if (out.handler != "SetActive") throw SettingError("GameObject has no handler '" + out.handler + "'");
        return;
    }
    const TypeInfo* type = Registry::global().find(out.type);
    if (!type) throw SettingError("unknown component type '" + out.type + "'");
    // A handler the target cannot run costs only this binding: the rest of the scene works.
    const HandlerInfo* h = type->handler(out.handler);
    // The order matters: h must be known to be non-null before takes_int is read.
    std::string problem;
    if (!h)
        problem = "'" + out.target->path() + "' calls unknown handler '" + call + "'";
    else if (h->takes_int && !out.argument)
        problem = "handler '" + call + "' takes an int \"arg\"";
    else if (!out.target->get_component(out.type))
        problem = "'" + out.target->path() + "' has no component '" + out.type + "'";
    if (!problem.empty()) {
        out.skipped = true;
        setting_warning(problem + "; the binding is skipped");
    }
}

// Returns false when nothing was run. A skipped binding is passed over silently, as its warning
// was given when it was read.
bool run_binding(const HandlerBinding& binding) {
    if (binding.skipped) return false;
    GameObject* target = binding.target.get();
    if (!target) {
        log_error("button binding '" + binding.type + "." + binding.handler + "' lost its target");
        return false;
    }
    if (binding.type == "GameObject") {
        // A missing argument counts as 0 and deactivates the target.
        target->set_active(binding.argument.value_or(0) != 0);
        return true;
    }
    Component* c = target->get_component(binding.type);
    if (!c) {
        log_error("'" + target->path() + "' has no component '" + binding.type + "'", target);
        return false;
    }
    return call_handler(*c, binding.handler, binding.argument);
}

// Returns true once the click was accepted, even if one of its bindings failed: their results are
// not looked at.
bool Button::click() {
    if (!interactable || !is_active_and_enabled()) return false;
    // Noted before the handlers run, so that what the click starts sees it.
    Runtime::current().note_click();
    if (ControlObserver* observer = Runtime::current().control_observer()) observer->clicked(game_object());
    // Copies: a handler may hide or rebind this very button.
    auto bindings = onClick;
    auto listeners = listeners_;
    // Scene bindings run before code listeners. From here on only the copies and the runtime are
    // used, no longer the button's own members.
    for (auto& b : bindings) run_binding(b);
    for (auto& l : listeners) l();
    // The observer is fetched again, since the handlers may have replaced or removed it.
    if (ControlObserver* observer = Runtime::current().control_observer()) observer->click_finished();
    return true;
}

void Button::add_listener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
void Button::remove_all_listeners() { listeners_.clear(); }

void Button::bind(TypeBinder<Button>& b) {
    b.setting("interactable", &Button::interactable)
        .setting("cancel", &Button::cancel)
        .setting("role", &Button::role)
        .setting("onClick", &Button::onClick);
}

void StartCalls::start() {
    if (calls.empty()) return;
    start_routine(run_after_delay());
}

Routine StartCalls::run_after_delay() {
    co_await WaitForSeconds{delay};
    // Copied after the wait, so changes made to the calls during the delay still count, while
    // changes made by a running call do not.
    auto now = calls;
    for (auto& c : now) run_binding(c);
}

void StartCalls::bind(TypeBinder<StartCalls>& b) {
    b.setting("delay", &StartCalls::delay).setting("calls", &StartCalls::calls);
}

// The limits may be given in either order: with minValue 10 and maxValue 0, a value of 12 becomes
// 10. Setting the value it already has notifies nobody, which also ends the recursion when a
// listener sets the same value again.
void Slider::set_value(float v) {
    float clamped = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    if (clamped == value) return;
    value = clamped;
    // Without a runtime there is no observer to ask, but the listeners below still run.
    if (Runtime::exists())
        if (ControlObserver* observer = Runtime::current().control_observer()) observer->slider_moved(game_object(), value);
    auto listeners = listeners_;
    // Reads the member at each call, so if one listener moves the slider, the later ones get the
    // newer value.
    for (auto& l : listeners) l(value);
}

void Slider::add_listener(std::function<void(float)> listener) { listeners_.push_back(std::move(listener)); }

void Slider::bind(TypeBinder<Slider>& b) {
    b.setting("value", &Slider::value)
        .setting("minValue", &Slider::minValue)
        .setting("maxValue", &Slider::maxValue)
        .setting("interactable", &Slider::interactable);
}

// The names are those scenes and bindings use. It has to run before a scene is read, because a
// binding to an unregistered type throws.
void register_ui_types() {
    register_type<RectTransform>("RectTransform");
    register_type<Canvas>("Canvas");
    register_type<Text>("Text");
    register_type<Image>("Image");
    register_type<Button>("Button");
    register_type<Slider>("Slider");
    register_type<AudioSource>("AudioSource");
    register_type<VerticalLayoutGroup>("VerticalLayoutGroup");
    register_type<GridLayoutGroup>("GridLayoutGroup");
    register_type<Tween>("Tween");
    register_type<BoxCollider2D>("BoxCollider2D");
    register_type<StartCalls>("StartCalls");
}

}  // namespace engine
