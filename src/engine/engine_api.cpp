// The platform functions of time, scenes, dispatch, input, random numbers and settings, all
// served by the current runtime.
#include <algorithm>
#include <array>
#include <cctype>

#include "engine/runtime.h"
#include "engine/scene_loader.h"
#include "platform/engine/engine.h"

namespace engine {

// The time functions hold no state here; the values belong to the current runtime, and
// game_running tells whether there is one.
float delta_time() { return Runtime::current().delta_time(); }
float unscaled_delta_time() { return Runtime::current().unscaled_delta_time(); }
float time_scale() { return Runtime::current().time_scale(); }
void set_time_scale(float scale) { Runtime::current().set_time_scale(scale); }
void keep_time_scale_under_ad() { Runtime::current().keep_time_scale_under_ad(); }
void give_back_time_scale() { Runtime::current().give_back_time_scale(); }
double game_time() { return Runtime::current().game_time(); }
double unscaled_time() { return Runtime::current().unscaled_time(); }
long frame_count() { return Runtime::current().frame_count(); }

WallTime utc_now() { return Runtime::current().clock().utc_now(); }
// Local time is the same clock's UTC time plus its offset, so a clock installed with
// set_wall_clock changes both functions together.
WallTime local_now() {
    WallClock& c = Runtime::current().clock();
    return c.utc_now() + c.local_offset();
}
void set_wall_clock(std::shared_ptr<WallClock> clock) { Runtime::current().set_clock(std::move(clock)); }
std::shared_ptr<WallClock> wall_clock() { return Runtime::current().clock_ptr(); }

void load_scene(std::string_view name) {
    Runtime& rt = Runtime::current();
    int index = rt.build_index_of(name);
    // A name outside the build list is logged and requests nothing, so the current scene stays.
    if (index < 0) {
        log_error("Scene '" + std::string(name) + "' is not in the build list");
        return;
    }
    rt.request_scene(index);
}
void load_scene(int build_index) { Runtime::current().request_scene(build_index); }
std::string active_scene_name() { return Runtime::current().active_scene_name(); }
int active_scene_index() { return Runtime::current().active_scene_index(); }
int scene_count_in_build() { return static_cast<int>(Runtime::current().build_list().size()); }
std::shared_ptr<void> on_scene_loaded(SceneLoadedHandler handler) {
    return Runtime::current().subscribe_scene_loaded(std::move(handler));
}

// The object is created as a root and then moved below the parent; with a null parent it stays a
// root.
GameObject* create_object(std::string name, GameObject* parent) {
    GameObject* object = Runtime::current().create_root(std::move(name));
    if (parent) object->set_parent(parent);
    return object;
}

GameObject* instantiate(std::string_view template_name, GameObject* parent) {
    try {
        // A SceneError becomes a log entry and a null result, so callers have to test the pointer.
        // Other exceptions pass through.
        return Runtime::current().instantiate_template(template_name, parent);
    } catch (const SceneError& e) {
        log_error(e.what());
        return nullptr;
    }
}

bool game_running() { return Runtime::exists(); }

// The copy is built afresh from the template, and only position, rotation and scale are taken over
// from the given object. Other changes made to that object since it was built do not appear in the
// copy. An object without a template gives null.
GameObject* instantiate_copy(const GameObject& original, GameObject* parent) {
    if (original.source_template().empty()) {
        log_error("'" + original.path() + "' cannot be copied: it was not built from a template", &original);
        return nullptr;
    }
    GameObject* copy = instantiate(original.source_template(), parent);
    // instantiate has already logged the reason.
    if (!copy) return nullptr;
    copy->transform().local_position = original.transform().local_position;
    copy->transform().local_euler_angles = original.transform().local_euler_angles;
    copy->transform().local_scale = original.transform().local_scale;
    return copy;
}

// Destruction is deferred: the object stays in the tree, marked as pending, and find_in_scene
// passes over it.
void destroy(GameObject* object) { Runtime::current().destroy_later(object); }
void destroy(Component* component) { Runtime::current().destroy_later(component); }
GameObject* find_object(std::string_view path) { return Runtime::current().find_path(path); }

namespace {

// Depth first, each object's components before its children, as a recursive walk goes. The
// match may change the tree (show, create or move objects), so an object's children are taken
// into the walk's own list when the walk reaches the object, as they are then; destroyed objects
// stay until the end of the frame. One list for the whole walk, not a copy per object.
template <class Match>
Component* find_in_scene(Match&& match) {
    std::vector<GameObject*> stack = Runtime::current().roots();
    // The stack is popped from the back, so the roots go in reversed: A, B is stored as B, A and A
    // is visited first. Children are pushed in reverse for the same reason, and land above the
    // remaining roots, so all of A's tree comes before B.
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        GameObject& o = *stack.back();
        stack.pop_back();
        // Skipping an object here also skips everything below it, since its children are never
        // pushed.
        if (!o.active_in_hierarchy() || o.pending_destroy()) continue;
        // Returning at the first match ends the walk, so later components are not asked.
        for (auto& c : o.components())
            if (match(*c)) return c.get();
        const auto& children = o.owned_children();
        for (auto child = children.rbegin(); child != children.rend(); ++child) stack.push_back(child->get());
    }
    return nullptr;
}

}  // namespace

Component* find_first_component(const std::function<bool(Component&)>& match) { return find_in_scene(match); }

Component* find_first_component(const TypeInfo& type, const std::function<bool(Component&)>& match) {
    // The type is compared by address, so only components registered with exactly this type
    // qualify. It is tested first, and match is not called for the others.
    return find_in_scene([&](Component& c) { return c.type() == &type && match(c); });
}

std::shared_ptr<MainThreadQueue> main_thread_queue() { return Runtime::current().queue(); }
void post_to_main_thread(std::function<void()> work) { Runtime::current().queue()->post(std::move(work)); }

// Names are compared without regard to case, and "return" and "enter" give the same key. Single
// letters and digits are computed, and whatever is left gives Key::None.
Key key_from_name(std::string_view name) {
    static const std::array<std::pair<std::string_view, Key>, 12> named{{
        {"space", Key::Space}, {"escape", Key::Escape}, {"return", Key::Return}, {"enter", Key::Return},
        {"backspace", Key::Backspace}, {"tab", Key::Tab}, {"up", Key::Up}, {"down", Key::Down},
        {"left", Key::Left}, {"right", Key::Right}, {"shift", Key::LeftShift}, {"ctrl", Key::LeftControl},
    }};
    std::string lower(name);
    // The lambda takes an unsigned char because tolower is undefined for negative values, which a
    // plain char can hold.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (auto& [n, k] : named)
        if (n == lower) return k;
    if (lower.size() == 1 && lower[0] >= 'a' && lower[0] <= 'z')
        return static_cast<Key>(static_cast<int>(Key::A) + (lower[0] - 'a'));
    if (lower.size() == 1 && lower[0] >= '0' && lower[0] <= '9')
        return static_cast<Key>(static_cast<int>(Key::Num0) + (lower[0] - '0'));
    return Key::None;
}

// The key's numeric value is the index into the frame's tables, so each Key must fit their size.
bool get_key_down(Key key) { return frame_input().down[static_cast<int>(key)]; }
bool get_key(Key key) { return frame_input().held[static_cast<int>(key)]; }
bool get_key_up(Key key) { return frame_input().up[static_cast<int>(key)]; }
Vector2 mouse_position() { return frame_input().mouse; }
Vector2 mouse_delta() { return frame_input().mouse_delta; }
float mouse_wheel() { return frame_input().mouse_wheel; }
double last_click_time() { return Runtime::current().last_click_time(); }
// The range test comes before the array access, so a button outside 0 to 2 simply reads as not
// pressed.
bool get_mouse_button_down(int button) { return button >= 0 && button < 3 && frame_input().mouse_down[button]; }
bool get_mouse_button(int button) { return button >= 0 && button < 3 && frame_input().mouse_held[button]; }

// The upper bound is left out: (10, 15) gives 10 to 14. An empty or reversed range returns the
// minimum without drawing from the generator, so the random sequence does not advance.
int random_range(int min_inclusive, int max_exclusive) {
    if (max_exclusive <= min_inclusive) return min_inclusive;
    std::uniform_int_distribution<long long> pick(min_inclusive, static_cast<long long>(max_exclusive) - 1);
    return static_cast<int>(pick(Runtime::current().random()));
}
// Here the upper bound can occur: the draw is made in double below the maximum, and narrowing it
// to float can round it up to the maximum. An empty or reversed range again draws nothing.
float random_range(float min_inclusive, float max_inclusive) {
    if (max_inclusive <= min_inclusive) return min_inclusive;
    std::uniform_real_distribution<double> pick(min_inclusive, max_inclusive);
    return static_cast<float>(pick(Runtime::current().random()));
}
float random_value() { return random_range(0.0f, 1.0f); }

StoredSettings& settings() { return Runtime::current().settings(); }

// The / operator of path drops the left side when the right side is absolute, so an absolute
// argument comes back unchanged.
std::filesystem::path asset_path(std::string_view relative) { return Runtime::current().options().assets_dir / relative; }

std::filesystem::path data_path(std::string_view relative) {
    const std::filesystem::path& dir = Runtime::current().data_dir();
    // Without a data directory the result is empty rather than a path relative to the working
    // directory, so callers can tell that there is nowhere to store.
    return dir.empty() ? std::filesystem::path() : dir / relative;
}

}  // namespace engine
