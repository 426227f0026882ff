/*
 * Turns button, key and axis feeds, together with the polled keyboard, into state the game can
 * query per frame or per physics step. A press is stored as the number of the frame it counts in,
 * and the queries compare that with the engine's frame counter, so nothing has to be cleared when
 * a frame ends. Held state is kept apart from presses, so a release does not erase a press that
 * has yet to be seen.
 */
#include "sandbox/touch/touch_kit.h"

#include <algorithm>
#include "json/bounded_json.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"

namespace sandbox {

namespace {

// A physics step takes a press made at most this many frames before it, so at any usual
// frame rate a step sees it, while a press from an earlier screen never fires later.
constexpr long kStepWindowFrames = 2;

}  // namespace

void TouchKit::load_button_keys(const std::filesystem::path& file) {
    // Cleared before parsing, so a failed load drops an earlier mapping too. A bad entry further
    // down costs just that one button.
    button_keys_.clear();
    bounded_json::Problem problem;
    auto data = bounded_json::parse_file(file, problem);
    if (!data) {
        engine::log_warning("touch kit: the button keys file " + file.string() + ": " + problem.describe());
        return;
    }
    if (!data->is_object()) {
        engine::log_warning("touch kit: " + file.string() + " is not a JSON object of button names and keys");
        return;
    }
    for (auto& [name, value] : data->items()) {
        engine::Key key = value.is_string() ? engine::key_from_name(value.get<std::string>()) : engine::Key::None;
        if (key == engine::Key::None) {
            engine::log_warning("touch kit: " + file.string() + ": button '" + name + "' has no known key");
            continue;
        }
        button_keys_.emplace_back(key, name);
    }
}

// A press fed between frames belongs to the next one: fed at frame 10 it gets 11, while the
// keyboard poll, which runs inside frame 10, uses 10. Resetting step_frame lets the physics steps
// take a repeated press anew.
void TouchKit::land(Press& press, bool during_frame) {
    press.frame = engine::frame_count() + (during_frame ? 0 : 1);
    press.step_frame = -1;
}

void TouchKit::press_button(std::string_view name) {
    if (on_feed) on_feed({TouchFeed::Kind::Press, std::string(name)});
    land(buttons_[std::string(name)], false);
    held_[std::string(name)] = true;
}

void TouchKit::release_button(std::string_view name) {
    if (on_feed) on_feed({TouchFeed::Kind::Release, std::string(name)});
    held_[std::string(name)] = false;
}

void TouchKit::press_key(int code) {
    if (on_feed) on_feed({TouchFeed::Kind::Key, {}, code});
    land(keys_[code], false);
}

void TouchKit::set_axis(std::string_view name, float value) {
    if (on_feed) on_feed({TouchFeed::Kind::Axis, std::string(name), 0, value});
    axes_[std::string(name)] = std::clamp(value, -1.0f, 1.0f);
}

void TouchKit::poll_keyboard() {
    using engine::Key;
    if (engine::get_key_down(Key::B)) land(keys_[touch::kKeyB], true);
    for (auto& [key, name] : button_keys_) {
        if (engine::get_key_down(key)) {
            land(buttons_[name], true);
            held_[name] = true;
        }
        if (engine::get_key_up(key)) held_[name] = false;
    }
    auto changed = [](std::initializer_list<Key> keys) {
        return std::any_of(keys.begin(), keys.end(), [](Key k) { return engine::get_key_down(k) || engine::get_key_up(k); });
    };
    // Opposite keys cancel: with D and A both held the axis gets 1 - 1 = 0.
    auto held = [](Key a, Key b) { return engine::get_key(a) || engine::get_key(b); };
    // Only a change of the keys moves the axis, so a value set by the screen stays put.
    if (changed({Key::A, Key::D, Key::Left, Key::Right}))
        set_axis(kHorizontal, (held(Key::D, Key::Right) ? 1.0f : 0.0f) - (held(Key::A, Key::Left) ? 1.0f : 0.0f));
    if (changed({Key::W, Key::S, Key::Up, Key::Down}))
        set_axis(kVertical, (held(Key::W, Key::Up) ? 1.0f : 0.0f) - (held(Key::S, Key::Down) ? 1.0f : 0.0f));
}

bool TouchKit::down_now(const Press& press) { return press.frame == engine::frame_count(); }

// The first step that asks within the window claims the press for its whole frame. A press of
// frame 10 first asked about in frame 12 sets step_frame to 12: further steps of frame 12 still
// see it and frame 13 does not. Had the first question come in frame 13, the press would have been
// too old.
bool TouchKit::down_in_step(Press& press) {
    const long now = engine::frame_count();
    if (press.frame < 0 || now < press.frame) return false;
    if (press.step_frame < 0 && now - press.frame <= kStepWindowFrames) press.step_frame = now;
    return press.step_frame == now;
}

bool TouchKit::button_down(std::string_view name) {
    auto it = buttons_.find(name);
    return it != buttons_.end() && down_now(it->second);
}

bool TouchKit::button_down_in_step(std::string_view name) {
    auto it = buttons_.find(name);
    return it != buttons_.end() && down_in_step(it->second);
}

bool TouchKit::button(std::string_view name) {
    auto it = held_.find(name);
    return it != held_.end() && it->second;
}

bool TouchKit::key_down(int code) {
    auto it = keys_.find(code);
    return it != keys_.end() && down_now(it->second);
}

bool TouchKit::key_down_in_step(int code) {
    auto it = keys_.find(code);
    return it != keys_.end() && down_in_step(it->second);
}

float TouchKit::axis(std::string_view name) {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second;
}

}  // namespace sandbox
