/*
 * Runs one game: it owns the object tree as two lists of roots, the scene's and those that outlive
 * scene changes, and moves everything forward by one frame per step. A frame fixes the input, runs
 * hooks and queued work, takes a flat snapshot of the components and walks it phase by phase.
 * Requests to destroy objects or change scene are noted during the frame and carried out in
 * finish_frame, because the phases hold plain pointers. Code that alters the tree must call
 * tree_changed, or the cached snapshot goes stale.
 */
#include "engine/runtime.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/audio_silent.h"
#include "engine/log_sinks.h"
#include "json/bounded_json.h"
#include "engine/scene_loader.h"
#include "engine/settings_memory.h"
#include "engine/wall_clocks.h"
#include "platform/engine/component.h"
#include "platform/engine/light.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/ui.h"
#include "platform/game_local.h"

namespace engine {

namespace {

// The runtime of the calling thread's game (its workers see it too).
struct CurrentRuntime {
    // Atomic because worker threads look the runtime up while the main thread may be creating or
    // destroying one.
    std::atomic<Runtime*> runtime{nullptr};
};

std::atomic<Runtime*>& current_runtime() { return platform::game_local<CurrentRuntime>().runtime; }

void mark_created(GameObject& object, bool created);

// Runs one component callback so that a std::exception from it is logged and the frame carries on
// with the next component. The message reads `c` after the call, so the component must still exist
// when its callback throws.
template <class Fn>
void guarded(Component& c, const char* what, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        log_error(std::string("Unhandled error in ") + what + " of '" + c.game_object().path() + "' (" + c.type_name() +
                      "): " + e.what(),
                  &c);
    }
}

}  // namespace

// Object internals the runtime needs, kept out of the public headers.
struct ObjectAccess {
    static bool& created(GameObject& o) { return o.created_; }
    static std::vector<std::unique_ptr<GameObject>>& children(GameObject& o) { return o.children_; }
    static std::vector<std::unique_ptr<Component>>& components(GameObject& o) { return o.components_; }
    static GameObject*& parent(GameObject& o) { return o.parent_; }
    static bool& survives(GameObject& o) { return o.survives_; }
    static void refresh_active(GameObject& o) { o.refresh_active_in_hierarchy(); }
};

namespace {

// Every frame walks the whole tree: through the owned lists, without copying them.
void collect_components(GameObject& object, std::vector<Component*>& out) {
    // An object's own components come before its children's, so in each phase a parent is called
    // ahead of its descendants.
    for (auto& c : ObjectAccess::components(object)) out.push_back(c.get());
    for (auto& child : ObjectAccess::children(object)) collect_components(*child, out);
}

}  // namespace

namespace {

// Flags the whole subtree, since activate_tree passes over an object without the flag. Loaded
// trees get it once they are completely built, just before their activation.
void mark_created(GameObject& object, bool created) {
    ObjectAccess::created(object) = created;
    for (auto& child : ObjectAccess::children(object)) mark_created(*child, created);
}

}  // namespace

Runtime::Runtime(RuntimeOptions options) : options_(std::move(options)), random_(options_.seed) {
    // The runtime that was current is remembered and put back by the destructor, so runtimes of
    // one game have to nest: the last one made is the first destroyed.
    previous_ = current_runtime().exchange(this);
    // Clock, audio and settings get defaults that the setters can replace. The application backend
    // has none, and application() throws until one is set.
    clock_ = std::make_shared<SystemWallClock>();
    audio_ = std::make_shared<SilentAudio>(options_.assets_dir / "sounds");
    settings_ = std::make_unique<MemorySettings>();
    register_ui_types();
    register_light_types();
}

Runtime::~Runtime() {
    // Quitting tears every object down with its callbacks, scene objects first.
    for (auto* list : {&scene_roots_, &surviving_}) {
        // The root leaves the list before its callbacks run, and the list is tested afresh each
        // time, so a root that a callback adds to the list being emptied is torn down too.
        while (!list->empty()) {
            std::unique_ptr<GameObject> root = std::move(list->back());
            list->pop_back();
            teardown(*root);
        }
    }
    retired_.clear();
    // Comes after the teardown, because the destruction callbacks may still ask for
    // Runtime::current().
    current_runtime().store(previous_);
}

Runtime& Runtime::current() {
    Runtime* runtime = current_runtime().load(std::memory_order_acquire);
    if (!runtime) throw std::logic_error("no engine runtime exists");
    return *runtime;
}

bool Runtime::exists() { return current_runtime().load(std::memory_order_acquire) != nullptr; }

void Runtime::load_build_list() {
    auto file = options_.assets_dir / "scenes" / "build_list.json";
    bounded_json::Problem problem;
    auto parsed = bounded_json::parse_file(file, problem);
    // A problem without a line number means that the file could not be read at all, as opposed to
    // text that does not parse.
    if (!parsed && !problem.line) throw SceneError(file.string() + ": cannot read the build list");
    if (!parsed) throw SceneError(file.string() + ": malformed JSON: " + problem.describe());
    const nlohmann::json& doc = *parsed;
    if (!doc.is_array()) throw SceneError(file.string() + ": expected an array of scene names");
    std::vector<std::string> names;
    for (std::size_t i = 0; i < doc.size(); ++i) {
        // The position is counted from zero: a bad third entry is reported as "/2".
        if (!doc[i].is_string()) throw SceneError(file.string() + ": /" + std::to_string(i) + ": expected a scene name");
        names.push_back(doc[i].get<std::string>());
    }
    if (names.empty()) throw SceneError(file.string() + ": the build list is empty (it needs at least the first scene)");
    set_build_list(std::move(names));
}

void Runtime::set_build_list(std::vector<std::string> names) { build_list_ = std::move(names); }

int Runtime::build_index_of(std::string_view name) const {
    auto it = std::find(build_list_.begin(), build_list_.end(), name);
    // The first match counts when a name is listed twice. The -1 for an unknown name is an index
    // that request_scene and replace_scene refuse with a log line.
    return it == build_list_.end() ? -1 : static_cast<int>(it - build_list_.begin());
}

namespace {

// The assets that passed the check, for the process: every game of the simulator checks the
// same files. A check is skipped while the build list, the templates and every file the last
// passing check read are the same (types only ever get registered, so what passed still does).
// A check that logged anything (a setting's warning) is never skipped: each game says it.
struct CheckedAssets {
    std::mutex mutex;
    std::map<std::string, std::vector<SceneLoader::ReadFile>> passed;   // by build list and templates
};

CheckedAssets& checked_assets() {
    static CheckedAssets checked;
    return checked;
}

}  // namespace

void Runtime::validate_assets() const {
    std::vector<std::string> template_names;
    auto templates = options_.assets_dir / "templates";
    if (std::filesystem::is_directory(templates))
        for (auto& entry : std::filesystem::directory_iterator(templates))
            if (entry.path().extension() == ".json") template_names.push_back(entry.path().stem().string());
    // Directory order is unspecified; sorting gives the same set of templates the same key in
    // every game.
    std::sort(template_names.begin(), template_names.end());
    std::string key = options_.assets_dir.lexically_normal().string() + "\n";
    for (auto& name : build_list_) key += "scene " + name + "\n";
    for (auto& name : template_names) key += "template " + name + "\n";

    CheckedAssets& checked = checked_assets();
    {
        std::unique_lock lock(checked.mutex);
        auto it = checked.passed.find(key);
        if (it != checked.passed.end()) {
            // Copied so that the files are compared without holding the lock, which would keep the
            // process's other games waiting.
            std::vector<SceneLoader::ReadFile> files = it->second;
            lock.unlock();
            if (SceneLoader::unchanged(files)) return;
        }
    }
    // The loader is not handed this object, yet its file list is stored below, so it has to exist
    // before the first build and last until the final one.
    SceneLoader::Recording recording;
    const std::uint64_t lines_before = lines_logged_on_this_thread();
    SceneLoader loader(options_.assets_dir);
    // The built trees are thrown away; only success matters. An exception from a build goes to the
    // caller and leaves the key unrecorded, so the next check builds everything again.
    for (auto& name : build_list_) loader.build_scene(name, false);
    for (auto& name : template_names) loader.build_template(name, false);
    if (lines_logged_on_this_thread() != lines_before) return;
    // The lock was not held during the builds, so two games may check the same assets at once; the
    // later one just replaces the entry.
    std::lock_guard lock(checked.mutex);
    checked.passed[key] = std::move(recording.files);
}

void Runtime::load_scene_now(int build_index) { replace_scene(build_index); }

void Runtime::request_scene(int build_index) {
    if (build_index < 0 || build_index >= static_cast<int>(build_list_.size())) {
        log_error("Scene with build index " + std::to_string(build_index) + " is not in the build list");
        return;
    }
    // Only noted here, for finish_frame to act on. A second valid request in the same frame
    // replaces the first.
    requested_scene_ = build_index;
}

void Runtime::replace_scene(int build_index) {
    // Checked here as well, because load_scene_now passes its index on unchecked.
    if (build_index < 0 || build_index >= static_cast<int>(build_list_.size())) {
        log_error("Scene with build index " + std::to_string(build_index) + " is not in the build list");
        return;
    }
    SceneLoader loader(options_.assets_dir);
    std::vector<std::unique_ptr<GameObject>> roots;
    try {
        // The new scene is built before the old one is touched, so a SceneError leaves the running
        // scene as it was.
        roots = loader.build_scene(build_list_[build_index], true);
    } catch (const SceneError& e) {
        log_error(e.what());
        return;
    }
    tree_changed();
    // The old scene is torn down while scene_index_ still names it, so its destruction callbacks
    // see the old active scene name.
    while (!scene_roots_.empty()) {
        std::unique_ptr<GameObject> old = std::move(scene_roots_.back());
        scene_roots_.pop_back();
        teardown(*old);
    }
    scene_index_ = build_index;
    // All roots join the tree before any is activated, so an awake in the first root can already
    // find the others. The plain pointers are kept apart because such callbacks may add roots and
    // so reallocate scene_roots_; the objects themselves do not move.
    std::vector<GameObject*> added;
    for (auto& r : roots) {
        mark_created(*r, true);
        added.push_back(r.get());
        scene_roots_.push_back(std::move(r));
    }
    log_info("Loaded scene '" + build_list_[build_index] + "' (build index " + std::to_string(build_index) + ")");
    for (GameObject* r : added) activate_tree(*r);
    // Works on a copy, since a handler may subscribe another; the new one is first called at the
    // next scene load.
    auto handlers = scene_loaded_;
    for (auto& weak : handlers)
        if (auto h = weak.lock()) (*h)(build_list_[build_index], build_index);
    std::erase_if(scene_loaded_, [](auto& w) { return w.expired(); });
}

std::shared_ptr<void> Runtime::add_frame_hook(std::function<void()> hook) {
    // The runtime keeps a weak reference only, so the caller must hold the returned handle:
    // dropping it unsubscribes the hook.
    auto owned = std::make_shared<std::function<void()>>(std::move(hook));
    frame_hooks_.push_back(owned);
    return owned;
}

void Runtime::step(double unscaled_dt) {
    ++frame_;
    unscaled_delta_ = static_cast<float>(unscaled_dt);
    // Scaled time drives the game, unscaled time the real pace: a step of 0.02 at scale 0.5 gives
    // a delta of 0.01, and at scale 0 game time stands still while unscaled time goes on.
    delta_ = static_cast<float>(unscaled_dt * time_scale_);
    unscaled_time_ += unscaled_dt;
    // Adds the rounded float delta, so game time stays the sum of the deltas the components were
    // given.
    game_time_ += static_cast<double>(delta_);

    // Input gathered since the last frame becomes this frame's fixed state. Presses, releases,
    // mouse movement and wheel are then cleared from the next state so that each shows for one
    // frame; whatever is not cleared, such as a held key, carries over.
    input_frame_ = input_next_;
    for (bool down : input_frame_.mouse_down)
        if (down) note_click();
    for (int k = 0; k < static_cast<int>(Key::Count); ++k) input_next_.down[k] = input_next_.up[k] = false;
    for (bool& b : input_next_.mouse_down) b = false;
    input_next_.mouse_delta = {};
    input_next_.mouse_wheel = 0;

    // A hook added by another hook first runs in the next frame, as the loop walks a copy. One
    // whose handle is dropped meanwhile is skipped, because its weak reference no longer locks.
    auto hooks = frame_hooks_;
    for (auto& weak : hooks)
        if (auto h = weak.lock()) (*h)();
    std::erase_if(frame_hooks_, [](auto& w) { return w.expired(); });

    // Drained before the snapshot, so objects that queued work creates take part in this very
    // frame.
    queue_->drain();
    take_snapshot();
    run_focus_events();
    run_starts();
    run_fixed_updates();
    run_updates();
    run_triggers_2d();
    run_routines_and_invokes();
    run_late_updates();
    particles_.step(delta_);
    finish_frame();
}

void Runtime::set_focus(bool has_focus) { focus_events_.push_back(has_focus); }

// Objects and components are only deleted at the end of a frame, so the frame's phases can
// walk plain pointers taken once at its start. Components added during the frame join the next.
void Runtime::take_snapshot() {
    // The tree changes seldom: the last snapshot stands until an object or component is added,
    // moved or removed.
    if (snapshot_version_ != tree_version_) {
        snapshot_version_ = tree_version_;
        // The list of scheduled components holds positions in the snapshot, so a new snapshot
        // makes them meaningless and the list must be rebuilt.
        scheduling_changed_ = true;
        frame_components_.clear();
        for (auto* list : {&surviving_, &scene_roots_})
            for (auto& root : *list) collect_components(*root, frame_components_);
    } else if (!steps_learnt_) {
        // Same tree and no newly learnt missing step: both the snapshot and the per-step lists
        // still hold.
        return;
    }
    steps_learnt_ = false;
    // Per step, the components that may have it: a component's missing steps are only ever
    // learnt, never forgotten (each pass checks again), so the passes see the same components
    // they would see walking the whole snapshot; the fixed steps run several passes a frame.
    for (auto& [step, list] : stepping_) {
        list.clear();
        for (Component* c : frame_components_)
            if (!(c->steps_none() & step)) list.push_back(c);
    }
}

template <class Fn>
void Runtime::for_each_live_component(Fn&& fn) {
    // Liveness is tested at the moment of the call, so a component disabled by an earlier callback
    // of the same pass is left out.
    for (Component* c : frame_components_)
        if (c->live_ && c->is_active_and_enabled()) fn(*c);
}

// The same, for components past their first start whose type has the step `step` (a
// Component::kNo... bit): most components have no per-frame step at all.
template <class Fn>
void Runtime::for_each_started_component(unsigned char step, Fn&& fn) {
    for (auto& [listed, list] : stepping_) {
        if (listed != step) continue;
        for (Component* c : list)
            if (!(c->steps_none_ & step) && c->started_ && c->live_ && c->is_active_and_enabled()) {
                fn(*c);
                // Its type turned out to lack the step: the lists leave its kind out from the next frame.
                if (c->steps_none_ & step) steps_learnt_ = true;
            }
    }
}

void Runtime::run_focus_events() {
    // Taken out before the walk, so a focus change queued by a callback waits for the next frame.
    auto events = std::move(focus_events_);
    focus_events_.clear();
    for (bool focus : events)
        for_each_live_component([&](Component& c) { guarded(c, "focus", [&] { c.on_application_focus(focus); }); });
}

void Runtime::run_starts() {
    // The started flag first: nearly every live component has started long ago.
    for (Component* c : frame_components_)
        if (!c->started_ && c->live_ && c->is_active_and_enabled()) {
            // Set before the call, so a start that throws is logged once and not tried again.
            c->started_ = true;
            guarded(*c, "start", [&] { c->start(); });
        }
}

void Runtime::run_fixed_updates() {
    // Collects frame time and spends it in equal steps. If the fixed step were 0.02, a frame of
    // 0.05 would run two and leave 0.01 for the next frame.
    fixed_accumulator_ += delta_;
    // A long frame runs at most a few steps, so a stall does not snowball.
    for (int steps = 0; fixed_accumulator_ + 1e-9 >= fixed_delta_time() && steps < 8; ++steps) {
        fixed_accumulator_ -= fixed_delta_time();
        for_each_started_component(Component::kNoFixedUpdate, [](Component& c) { guarded(c, "fixed update", [&] { c.fixed_update(); }); });
    }
    // After the limit of eight steps, a remainder longer than one step is dropped. With a step of
    // 0.02, a frame of 0.5 runs 0.16 worth of steps and the other 0.34 is never simulated.
    if (fixed_accumulator_ > fixed_delta_time()) fixed_accumulator_ = 0;
}

void Runtime::run_updates() {
    for_each_started_component(Component::kNoUpdate, [](Component& c) { guarded(c, "update", [&] { c.update(); }); });
}

void Runtime::run_triggers_2d() {
    step_triggers_2d(frame_components_, triggers_2d_, [](Component& c, BoxCollider2D& other) {
        // Starts have already run in this frame, so the started test leaves out components that
        // were enabled since then.
        if (c.started_ && c.live_) guarded(c, "trigger enter", [&] { c.on_trigger_enter_2d(other); });
    });
}

void Runtime::run_late_updates() {
    for_each_started_component(Component::kNoLateUpdate, [](Component& c) { guarded(c, "late update", [&] { c.late_update(); }); });
}

void Runtime::resume_routine(Component& component, std::size_t index) {
    // The coroutine's address identifies the routine across the resume: while it runs it may start
    // or stop others on the same component, which shifts indexes and can reallocate the list.
    void* id = component.routines_[index].address();
    component.routines_[index].resume();
    auto& routines = component.routines_;
    auto it = std::find_if(routines.begin(), routines.end(), [&](const Routine& r) { return r.address() == id; });
    if (it == routines.end()) return;   // stopped while running; retired
    // The error is taken before the erase below, which destroys the coroutine that holds it.
    if (auto error = it->take_error()) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            log_error("Unhandled error in a routine of '" + component.game_object().path() + "': " + e.what(), &component);
        } catch (...) {
            log_error("Unhandled error in a routine of '" + component.game_object().path() + "'", &component);
        }
    }
    if (it->done()) routines.erase(it);
}

void Runtime::run_routines_and_invokes() {
    auto run = [this](Component* c) {
        if (c->live_ && !c->routines_.empty()) {
            // Readiness is decided for all routines before any is resumed, so one started by
            // another waits for a later pass. Each is looked up again by address, as an earlier
            // one may have stopped it.
            std::vector<void*> ready;
            for (auto& r : c->routines_)
                if (r.ready()) ready.push_back(r.address());
            for (void* id : ready) {
                if (!c->live_) break;
                auto& rs = c->routines_;
                auto it = std::find_if(rs.begin(), rs.end(), [&](const Routine& r) { return r.address() == id; });
                if (it != rs.end()) resume_routine(*c, static_cast<std::size_t>(it - rs.begin()));
            }
        }
        // Unlike the routines above, delayed calls do not ask whether the component is live.
        if (!c->delayed_.empty()) {
            // Calls that are due leave the list before any handler runs, so a handler may schedule
            // itself again; that call comes in the next frame at the earliest. They are measured
            // in game time, so a time scale of 0 holds them back.
            std::vector<std::string> due;
            std::erase_if(c->delayed_, [&](const Component::DelayedCall& d) {
                if (d.due > game_time_ + 1e-9) return false;
                due.push_back(d.handler);
                return true;
            });
            for (auto& handler : due)
                guarded(*c, "delayed call", [&] { call_handler(*c, handler); });
        }
    };
    // Only the snapshot's components with routines or delayed calls have anything to do; the list
    // of them is made again after anything was scheduled. Something scheduled during this pass
    // may be due in it, so the rest of the snapshot is then walked whole, as the list would miss it.
    if (scheduling_changed_) {
        // Cleared before the work begins, so that a flag seen set further down means something was
        // scheduled during this pass.
        scheduling_changed_ = false;
        scheduled_.clear();
        for (std::size_t i = 0; i < frame_components_.size(); ++i)
            if (!frame_components_[i]->routines_.empty() || !frame_components_[i]->delayed_.empty()) scheduled_.push_back(i);
    }
    for (std::size_t i : scheduled_) {
        run(frame_components_[i]);
        // Say the list holds positions 2 and 7, and component 2 schedules a call on component 5.
        // Everything from 3 on is then walked, which reaches 5 and runs 7 once, not twice. The
        // flag stays set, so the next frame rebuilds the list.
        if (scheduling_changed_) {
            for (std::size_t j = i + 1; j < frame_components_.size(); ++j) run(frame_components_[j]);
            break;
        }
    }
    // Routines stopped while running are let go here, when none is executing any more: destroying
    // a coroutine that is not suspended is undefined behaviour.
    retired_.clear();
}

void Runtime::activate_component(Component& c) {
    if (!c.owner_->active_in_hierarchy()) return;
    if (!c.awoken_) {
        // Set first, so awake happens once in a component's life, even if it throws or activates
        // its own object again.
        c.awoken_ = true;
        guarded(c, "awake", [&] { c.awake(); });
    }
    // Tested again because awake may have disabled the component or deactivated its object, or may
    // already have brought it live.
    if (c.enabled_ && !c.live_ && c.owner_->active_in_hierarchy()) {
        c.live_ = true;
        guarded(c, "enable", [&] { c.on_enable(); });
    }
}

void Runtime::deactivate_component(Component& c) {
    if (!c.live_) return;
    // Cleared before the callback, so a nested deactivation from on_disable returns at once.
    // Routines are stopped after it, which also catches any that on_disable starts.
    c.live_ = false;
    guarded(c, "disable", [&] { c.on_disable(); });
    c.stop_all_routines();
}

void Runtime::activate_tree(GameObject& object) {
    if (!object.active_in_hierarchy() || !ObjectAccess::created(object)) return;
    Ref<GameObject> alive(&object);
    auto& components = ObjectAccess::components(object);
    // Walks by index and reads the size on every turn, since callbacks may add components, which
    // would invalidate iterators.
    for (std::size_t i = 0; i < components.size() && alive; ++i) activate_component(*components[i]);
    auto& children = ObjectAccess::children(object);
    for (std::size_t i = 0; i < children.size() && alive; ++i)
        if (children[i]->active_self()) activate_tree(*children[i]);
}

void Runtime::deactivate_tree(GameObject& object) {
    Ref<GameObject> alive(&object);
    auto& components = ObjectAccess::components(object);
    for (std::size_t i = 0; i < components.size() && alive; ++i) deactivate_component(*components[i]);
    auto& children = ObjectAccess::children(object);
    for (std::size_t i = 0; i < children.size() && alive; ++i) deactivate_tree(*children[i]);
}

void Runtime::teardown(GameObject& object) {
    // The whole subtree is disabled before the first on_destroy, so a destroy callback finds its
    // relatives disabled but still present. Nothing is freed here; that is left to whoever owns
    // the object.
    deactivate_tree(object);
    destroy_callbacks(object);
}

void Runtime::destroy_callbacks(GameObject& object) {
    // Components that never awoke, such as those under an object that was never active, get no
    // destroy callback.
    for (auto& c : ObjectAccess::components(object))
        if (c->awoken_) guarded(*c, "destroy", [&] { c->on_destroy(); });
    for (auto& child : ObjectAccess::children(object)) destroy_callbacks(*child);
}

GameObject* Runtime::create_root(std::string name) {
    auto object = std::make_unique<GameObject>(std::move(name));
    ObjectAccess::created(*object) = true;
    GameObject* raw = object.get();
    scene_roots_.push_back(std::move(object));
    tree_changed();
    return raw;
}

std::unique_ptr<GameObject> Runtime::take_root(GameObject* object) {
    for (auto* list : {&scene_roots_, &surviving_}) {
        auto it = std::find_if(list->begin(), list->end(), [&](auto& r) { return r.get() == object; });
        if (it != list->end()) {
            // Ownership passes to the caller without any callbacks. adopt_root is the way back in,
            // and picks the list by the object's survives flag.
            auto owned = std::move(*it);
            list->erase(it);
            tree_changed();
            return owned;
        }
    }
    throw std::logic_error("object '" + object->path() + "' is not a root of this runtime");
}

void Runtime::adopt_root(std::unique_ptr<GameObject> object) {
    (ObjectAccess::survives(*object) ? surviving_ : scene_roots_).push_back(std::move(object));
    tree_changed();
}

void Runtime::make_surviving(GameObject* object) {
    auto it = std::find_if(scene_roots_.begin(), scene_roots_.end(), [&](auto& r) { return r.get() == object; });
    // Does nothing for a child object or for a root that already survives.
    if (it == scene_roots_.end()) return;
    surviving_.push_back(std::move(*it));
    scene_roots_.erase(it);
    tree_changed();
}

void Runtime::destroy_later(GameObject* object) {
    // The flag makes repeated requests harmless and hides a doomed root from find_path at once,
    // though the object lives on until the end of the frame.
    if (!object || object->pending_destroy_) return;
    object->pending_destroy_ = true;
    doomed_objects_.emplace_back(object);
}

void Runtime::destroy_later(Component* component) {
    // A component may be queued twice: once the first entry has deleted it, the second gives null
    // in finish_frame and is skipped.
    if (component) doomed_components_.emplace_back(component);
}

// Carries out the frame's postponed work, destruction first and then the scene change. Whatever
// callbacks still queue in the fourth round stays in the lists for the next frame.
void Runtime::finish_frame() {
    // Destruction callbacks may destroy more; a few rounds settle it.
    for (int round = 0; round < 4 && (!doomed_objects_.empty() || !doomed_components_.empty()); ++round) {
        tree_changed();
        // Moved out first, so requests made by the callbacks go into fresh lists and are handled
        // in the next round instead of changing the one being walked.
        auto components = std::move(doomed_components_);
        doomed_components_.clear();
        for (auto& ref : components) {
            Component* c = ref.get();
            if (!c) continue;
            deactivate_component(*c);
            if (c->awoken_) guarded(*c, "destroy", [&] { c->on_destroy(); });
            auto& list = ObjectAccess::components(c->game_object());
            std::erase_if(list, [&](auto& owned) { return owned.get() == c; });
        }
        auto objects = std::move(doomed_objects_);
        doomed_objects_.clear();
        for (auto& ref : objects) {
            GameObject* o = ref.get();
            if (!o) continue;
            teardown(*o);
            // The callbacks in teardown may have removed the object, so the reference is asked
            // again before the pointer is used.
            if (!ref.get()) continue;
            if (GameObject* parent = o->parent())
                std::erase_if(ObjectAccess::children(*parent), [&](auto& owned) { return owned.get() == o; });
            else
                take_root(o).reset();
        }
    }
    if (requested_scene_ >= 0) {
        // Reset before the load, so a request made by the new scene's own callbacks is kept for
        // the end of the next frame.
        int index = std::exchange(requested_scene_, -1);
        replace_scene(index);
    }
}

GameObject* Runtime::find_path(std::string_view path) const {
    auto slash = path.find('/');
    // For "UI/Panel/Button" the root is "UI" and "Panel/Button" is searched below it. If a root of
    // that name lacks the child, later roots of the same name are tried, the surviving ones before
    // the scene's.
    std::string_view root = path.substr(0, slash);
    for (auto* list : {&surviving_, &scene_roots_})
        for (auto& r : *list)
            if (r->name() == root && !r->pending_destroy()) {
                if (slash == std::string_view::npos) return r.get();
                if (GameObject* found = r->find_child(path.substr(slash + 1))) return found;
            }
    return nullptr;
}

std::vector<GameObject*> Runtime::roots() const {
    std::vector<GameObject*> out;
    for (auto* list : {&surviving_, &scene_roots_})
        for (auto& r : *list) out.push_back(r.get());
    return out;
}

std::string Runtime::active_scene_name() const {
    // Empty until a first scene has been loaded.
    return scene_index_ >= 0 && scene_index_ < static_cast<int>(build_list_.size()) ? build_list_[scene_index_] : std::string();
}

std::shared_ptr<void> Runtime::subscribe_scene_loaded(std::function<void(const std::string&, int)> handler) {
    auto owned = std::make_shared<std::function<void(const std::string&, int)>>(std::move(handler));
    scene_loaded_.push_back(owned);
    return owned;
}

GameObject* Runtime::instantiate_template(std::string_view name, GameObject* parent) {
    SceneLoader loader(options_.assets_dir);
    std::unique_ptr<GameObject> root = loader.build_template(name, true);
    GameObject* raw = root.get();
    mark_created(*root, true);
    if (parent) {
        // The tree is attached before it is activated, and its active state is refreshed to take
        // in the parent's. Under an inactive parent activate_tree returns at once, so awake waits
        // until the object becomes active.
        ObjectAccess::parent(*root) = parent;
        ObjectAccess::children(*parent).push_back(std::move(root));
        ObjectAccess::refresh_active(*raw);
    } else {
        scene_roots_.push_back(std::move(root));
    }
    tree_changed();
    activate_tree(*raw);
    return raw;
}

void Runtime::set_settings(std::unique_ptr<StoredSettings> store) { settings_ = std::move(store); }
StoredSettings& Runtime::settings() { return *settings_; }
void Runtime::set_application(std::shared_ptr<ApplicationBackend> backend) { application_ = std::move(backend); }
ApplicationBackend& Runtime::application() {
    if (!application_) throw std::logic_error("no application backend is set");
    return *application_;
}
void Runtime::set_audio(std::shared_ptr<AudioBackend> backend) { audio_ = std::move(backend); }
AudioBackend& Runtime::audio() { return *audio_; }
void Runtime::set_clock(std::shared_ptr<WallClock> clock) { clock_ = std::move(clock); }
WallClock& Runtime::clock() { return *clock_; }

// Stays the same for the whole frame: input arriving meanwhile goes to the next state, so all
// components see the same keys.
const InputState& frame_input() { return Runtime::current().input_frame_; }

}  // namespace engine
