// Components: the base of every behaviour, and the order in which the engine calls them.
//
// Lifecycle, as every component engine does it:
//  - awake():       once, when the component's object is first active in the hierarchy (at once
//                   when added to an active object; for a scene, after every object of the scene
//                   exists and its settings are applied, in scene order).
//  - on_enable():   right after awake(), and each time the component becomes active-and-enabled.
//  - start():       once, at the start of the first frame in which the component is
//                   active-and-enabled, before any of its update() calls.
//  - fixed_update(): every physics step of fixed_delta_time() scaled seconds; a frame runs as
//                   many steps as scaled time has accumulated (none while the time scale is 0).
//  - update():      every frame while active-and-enabled; then routines and delayed calls run.
//  - on_trigger_enter_2d(other): after every update() of the frame, when a 2D box collider
//                   of this object starts to overlap another (platform/engine/physics2d.h).
//  - late_update(): after every update() and trigger of the frame.
//  - on_application_focus(bool): when the application gains or loses focus (start of frame).
//  - on_disable():  when it stops being active-and-enabled, and before on_destroy().
//  - on_destroy():  at the end of the frame in which destroy() was asked (or the scene changed),
//                   only for components whose awake() ran. After it, Refs to it read as none.
// A frame: main-thread queue, focus events, start(), fixed_update() steps, update(), 2D
// trigger contacts, routines and delayed calls, late_update(), then destruction and scene loads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace engine {

struct TypeInfo;
class BoxCollider2D;

class Component : public Object {
public:
    ~Component() override;

    GameObject& game_object() const { return *owner_; }
    Transform& transform() const { return owner_->transform(); }

    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled);
    bool is_active_and_enabled() const;

    // The registered type (nullptr for an unregistered type added from C++).
    const TypeInfo* type() const { return type_; }
    const std::string& type_name() const;

    // Runs the handler of this component's type by name after `delay` seconds of scaled time.
    // An unknown handler name is reported as an error naming the object and the handler.
    void invoke(std::string_view handler, float delay);
    void cancel_invoke(std::string_view handler);
    void cancel_invoke();
    bool is_invoking(std::string_view handler) const;

    // Starts a routine owned by this component: it runs to its first suspension now.
    void start_routine(Routine routine);
    void stop_all_routines();

protected:
    virtual void awake() {}
    virtual void on_enable() {}
    virtual void start() {}
    // The engine's versions do nothing and mark the component, so that the frame loop stops
    // calling a step the component's type does not have. An override never calls them.
    virtual void fixed_update() { lacks_step(kNoFixedUpdate); }
    virtual void update() { lacks_step(kNoUpdate); }
    virtual void late_update() { lacks_step(kNoLateUpdate); }
    virtual void on_trigger_enter_2d(BoxCollider2D& /*other*/) {}
    virtual void on_application_focus(bool /*has_focus*/) {}
    virtual void on_disable() {}
    virtual void on_destroy() {}

private:
    friend class GameObject;
    friend class Runtime;
    friend class SceneLoader;

    struct DelayedCall {
        std::string handler;
        double due = 0;   // scaled game time
    };

    GameObject* owner_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;   // on_enable ran and on_disable has not since
    static constexpr unsigned char kNoFixedUpdate = 1, kNoUpdate = 2, kNoLateUpdate = 4;
    // Marks this component's type (and it) as lacking a step.
    void lacks_step(unsigned char step);
    // Steps this component does not have, learnt on their first call here or on another
    // component of its type (TypeInfo::steps_none).
    unsigned char steps_none() const;
    unsigned char steps_none_ = 0;
    std::vector<Routine> routines_;
    std::vector<DelayedCall> delayed_;
};

}  // namespace engine
