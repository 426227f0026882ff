// The engine's runtime: owns the objects and scenes, steps frames, and holds the services the
// platform headers reach (settings, application, clocks, input, log time). The game never
// includes this; the executable, the script driver and tests drive it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/physics2d_step.h"
#include "platform/engine/application.h"
#include "platform/engine/audio.h"
#include "platform/engine/component.h"
#include "platform/engine/dispatch.h"
#include "platform/engine/input.h"
#include "platform/engine/object.h"
#include "platform/engine/particles.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"
#include "platform/engine/settings.h"
#include "platform/engine/time.h"

namespace engine {

struct SceneData;

struct RuntimeOptions {
    std::filesystem::path assets_dir;   // holds scenes/, templates/, ...
    std::uint64_t seed = 1;
};

// Input for the coming frame, fed by the window or the script driver.
struct InputState {
    bool held[static_cast<int>(Key::Count)] = {};
    bool down[static_cast<int>(Key::Count)] = {};
    bool up[static_cast<int>(Key::Count)] = {};
    Vector2 mouse;
    Vector2 mouse_delta;
    float mouse_wheel = 0;
    bool mouse_held[3] = {};
    bool mouse_down[3] = {};
};

class Component;
class GameObject;

// Told of each control worked between frames (a button's click, a slider's new value), whoever
// delivered it: the window's pointer, keyboard focus or gamepad, or a script. The session
// recorder listens while the window records.
class ControlObserver {
public:
    virtual ~ControlObserver() = default;
    // Before the button's handlers run (they may hide or move it).
    virtual void clicked(GameObject& button) = 0;
    // After its handlers ran (what they did is the click's, not the player's).
    virtual void click_finished() = 0;
    virtual void slider_moved(GameObject& slider, float value) = 0;
};

class Runtime {
public:
    explicit Runtime(RuntimeOptions options);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The runtime the platform functions talk to (the last one constructed and still alive).
    static Runtime& current();
    static bool exists();

    const RuntimeOptions& options() const { return options_; }
    // The per-user data directory; empty (the default) keeps nothing of the player's on disk.
    void set_data_dir(std::filesystem::path dir) { data_dir_ = std::move(dir); }
    const std::filesystem::path& data_dir() const { return data_dir_; }

    // The build list: assets/scenes/build_list.json, an array of scene names (index = position).
    void load_build_list();
    void set_build_list(std::vector<std::string> names);
    const std::vector<std::string>& build_list() const { return build_list_; }
    int build_index_of(std::string_view name) const;

    // Parses every scene of the build list and every template, resolving all types, settings,
    // handlers and paths, without running anything. Throws SceneError on the first fault.
    void validate_assets() const;

    // Loads a scene at once (outside a frame), e.g. the first scene at start.
    void load_scene_now(int build_index);
    void request_scene(int build_index);

    // One frame of `unscaled_dt` seconds.
    void step(double unscaled_dt);
    // Work run on the main thread at the start of every frame, before the queue is drained
    // (devices that deliver due callbacks, the headless clock, ...). Dropping the handle ends it.
    std::shared_ptr<void> add_frame_hook(std::function<void()> hook);
    // Stopped routines wait here until the frame's routine step is over: a routine may stop
    // itself (by hiding its own object) while it runs.
    void retire(Routine routine) { retired_.push_back(std::move(routine)); }
    // Resumes the component's routine at this position; logs an error it raised, drops it when done.
    void resume_routine(Component& component, std::size_t index);
    // Delivers focus gained/lost to every live component at the start of the next frame.
    void set_focus(bool has_focus);
    InputState& input() { return input_next_; }
    // None by default; the observer must outlive its registration.
    void set_control_observer(ControlObserver* observer) { control_observer_ = observer; }
    ControlObserver* control_observer() const { return control_observer_; }

    void set_settings(std::unique_ptr<StoredSettings> store);
    StoredSettings& settings();
    void set_application(std::shared_ptr<ApplicationBackend> backend);
    ApplicationBackend& application();
    void set_audio(std::shared_ptr<AudioBackend> backend);
    AudioBackend& audio();
    void set_clock(std::shared_ptr<WallClock> clock);
    WallClock& clock();
    std::shared_ptr<WallClock> clock_ptr() const { return clock_; }
    std::shared_ptr<MainThreadQueue> queue() const { return queue_; }
    std::mt19937_64& random() { return random_; }
    // Stepped after the late frame work, on scaled time.
    ParticleSystem& particles() { return particles_; }

    // Whether the caller is on the thread that built this runtime (the main thread).
    bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

    bool quit_requested() const { return quit_requested_; }
    void request_quit() { quit_requested_ = true; }

    // Time.
    float delta_time() const { return delta_; }
    float unscaled_delta_time() const { return unscaled_delta_; }
    float time_scale() const { return time_scale_; }
    void set_time_scale(float s) { time_scale_ = s < 0 ? 0 : s; }
    void keep_time_scale_under_ad() { time_scale_under_ad_ = time_scale_; }
    void give_back_time_scale() { time_scale_ = time_scale_under_ad_; }
    double game_time() const { return game_time_; }
    double unscaled_time() const { return unscaled_time_; }
    // The player's latest click, in unscaled time (see engine::last_click_time()).
    double last_click_time() const { return last_click_time_; }
    void note_click() { last_click_time_ = unscaled_time_; }
    long frame_count() const { return frame_; }
    int sleep_timeout() const { return sleep_timeout_; }
    void set_sleep_timeout_value(int t) { sleep_timeout_ = t; }

    // Objects.
    GameObject* create_root(std::string name);
    void destroy_later(GameObject* object);
    void destroy_later(Component* component);
    GameObject* find_path(std::string_view path) const;
    // Roots in order: surviving objects first, then the active scene's.
    std::vector<GameObject*> roots() const;
    void make_surviving(GameObject* object);
    std::string active_scene_name() const;
    int active_scene_index() const { return scene_index_; }
    std::shared_ptr<void> subscribe_scene_loaded(std::function<void(const std::string&, int)> handler);

    // Builds a template under parent (nullptr = scene root). Throws SceneError when malformed.
    GameObject* instantiate_template(std::string_view name, GameObject* parent);

    // Every change to which objects and components the runtime holds (added, moved, removed)
    // calls this; the frame's snapshot of components is taken again only after one.
    void tree_changed() { ++tree_version_; }
    // A component started a routine or asked for a delayed call.
    void scheduling_changed() { scheduling_changed_ = true; }

    // Runs the creation and enabling of components on objects that just became active.
    void activate_tree(GameObject& object);
    void deactivate_tree(GameObject& object);
    void activate_component(Component& component);
    void deactivate_component(Component& component);
    // Root ownership moves when an object changes parent.
    std::unique_ptr<GameObject> take_root(GameObject* object);
    void adopt_root(std::unique_ptr<GameObject> object);

private:
    void run_focus_events();
    void run_starts();
    void run_fixed_updates();
    void run_updates();
    void run_triggers_2d();
    void run_routines_and_invokes();
    void run_late_updates();
    void finish_frame();
    void replace_scene(int build_index);
    template <class Fn>
    void for_each_live_component(Fn&& fn);
    template <class Fn>
    void for_each_started_component(unsigned char step, Fn&& fn);
    void take_snapshot();
    void teardown(GameObject& object);
    void destroy_callbacks(GameObject& object);

    RuntimeOptions options_;
    std::filesystem::path data_dir_;
    std::vector<std::string> build_list_;
    std::vector<std::unique_ptr<GameObject>> surviving_;
    std::vector<std::unique_ptr<GameObject>> scene_roots_;
    int scene_index_ = -1;
    int requested_scene_ = -1;
    std::vector<Ref<GameObject>> doomed_objects_;
    std::vector<Ref<Component>> doomed_components_;
    std::vector<std::weak_ptr<std::function<void(const std::string&, int)>>> scene_loaded_;
    std::vector<std::weak_ptr<std::function<void()>>> frame_hooks_;
    std::vector<Routine> retired_;
    std::vector<Component*> frame_components_;
    std::uint64_t tree_version_ = 0;
    std::uint64_t snapshot_version_ = ~std::uint64_t{0};
    bool steps_learnt_ = false;
    // Indices into frame_components_ of those with routines or delayed calls, made again when
    // the snapshot is or anything was scheduled since.
    std::vector<std::size_t> scheduled_;
    bool scheduling_changed_ = true;   // a step was found missing: the stepping lists are made again
    // Of frame_components_, per frame step (a Component::kNo... bit), those that may have it.
    std::pair<unsigned char, std::vector<Component*>> stepping_[3] = {
        {Component::kNoFixedUpdate, {}}, {Component::kNoUpdate, {}}, {Component::kNoLateUpdate, {}}};
    TriggerState triggers_2d_;

    std::unique_ptr<StoredSettings> settings_;
    std::shared_ptr<ApplicationBackend> application_;
    std::shared_ptr<AudioBackend> audio_;
    std::shared_ptr<WallClock> clock_;
    std::shared_ptr<MainThreadQueue> queue_ = std::make_shared<MainThreadQueue>();
    std::mt19937_64 random_;
    ParticleSystem particles_;

    InputState input_next_;
    InputState input_frame_;
    std::vector<bool> focus_events_;
    bool quit_requested_ = false;

    float delta_ = 0, unscaled_delta_ = 0, time_scale_ = 1;
    float time_scale_under_ad_ = 1;
    double game_time_ = 0, unscaled_time_ = 0, fixed_accumulator_ = 0;
    double last_click_time_ = -1e9;
    long frame_ = 0;
    int sleep_timeout_ = kSleepSystemSetting;
    ControlObserver* control_observer_ = nullptr;
    Runtime* previous_ = nullptr;
    std::thread::id main_thread_ = std::this_thread::get_id();

    friend const InputState& frame_input();
};

const InputState& frame_input();

}  // namespace engine
