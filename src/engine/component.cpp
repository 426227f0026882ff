/*
 * Implements what components share: switching on and off, delayed handler calls and routines. A
 * component keeps its own delayed calls and routines and tells the runtime through
 * scheduling_changed when it gains one. The runtime supplies the game time and resumes or retires
 * the routines.
 */
#include "platform/engine/component.h"

#include <algorithm>

#include "engine/runtime.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"

namespace engine {

Component::~Component() = default;

void Component::set_enabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // The flag is stored in any case, but the runtime is told only when the object has been
    // created and is active in the tree.
    if (!Runtime::exists() || !owner_->created_ || !owner_->active_in_hierarchy()) return;
    if (enabled)
        Runtime::current().activate_component(*this);
    else
        Runtime::current().deactivate_component(*this);
}

void Component::lacks_step(unsigned char step) {
    steps_none_ |= step;
    // The mark is shared through the type, so steps_none reports it for every component of that
    // type.
    if (type_) type_->steps_none.fetch_or(step, std::memory_order_relaxed);
}

unsigned char Component::steps_none() const {
    return static_cast<unsigned char>(steps_none_ | (type_ ? type_->steps_none.load(std::memory_order_relaxed) : 0));
}

bool Component::is_active_and_enabled() const {
    return enabled_ && owner_ && owner_->active_in_hierarchy();
}

// A reference: scene searches ask it of every component each frame.
const std::string& Component::type_name() const {
    static const std::string unregistered = "<unregistered>";
    return type_ ? type_->name : unregistered;
}

void Component::invoke(std::string_view handler, float delay) {
    // The name is checked now, so a misspelt handler is logged here and never queued.
    if (!type_ || !type_->handler(handler)) {
        log_error("'" + owner_->path() + "' cannot invoke unknown handler '" + std::string(handler) + "'", this);
        return;
    }
    Runtime& runtime = Runtime::current();
    // A negative delay counts as 0. The due time is in game time.
    delayed_.push_back({std::string(handler), runtime.game_time() + std::max(0.0f, delay)});
    runtime.scheduling_changed();
}

void Component::cancel_invoke(std::string_view handler) {
    // Removes every pending call of that name, not just the first.
    std::erase_if(delayed_, [&](const DelayedCall& d) { return d.handler == handler; });
}

void Component::cancel_invoke() { delayed_.clear(); }

bool Component::is_invoking(std::string_view handler) const {
    return std::any_of(delayed_.begin(), delayed_.end(), [&](const DelayedCall& d) { return d.handler == handler; });
}

void Component::start_routine(Routine routine) {
    if (routine.done()) return;
    routines_.push_back(std::move(routine));
    Runtime& runtime = Runtime::current();
    runtime.scheduling_changed();
    // Run to the first suspension now. Copy out the position: the routine may start others.
    std::size_t index = routines_.size() - 1;
    // An index stays valid when a routine started inside this one makes the vector reallocate; a
    // reference would not.
    runtime.resume_routine(*this, index);
}

void Component::stop_all_routines() {
    if (routines_.empty()) return;
    std::vector<Routine> stopped;
    // The list is emptied before the first routine is retired, so the loop walks a list that no
    // longer belongs to the component.
    stopped.swap(routines_);
    for (auto& r : stopped) Runtime::current().retire(std::move(r));
}

}  // namespace engine
