#include "config/preempt_anrs.h"

#include "platform/android.h"

namespace {

// Both calls go through the bridge; a missing bridge or class fails like any Android call,
// with a JavaError that the engine reports as an unhandled error of the caller.
std::shared_ptr<android::JavaClass> supervisor_class() {
    if (!android::has_bridge()) throw android::JavaError("no Android bridge is installed");
    return android::bridge().find_class("ANRSupervisor");
}

}  // namespace

void PreemptANRs::start() {
    game_object().dont_destroy_on_load();
    auto supervisor = supervisor_class();
    supervisor->call_static("create", {});
    supervisor->call_static("start", {});
}

void PreemptANRs::OnTestButtonClicked() {
    auto supervisor = supervisor_class();
    supervisor->call_static("start", {});
    supervisor->call_static("generateANROnMainThreadTEST", {});
}

void PreemptANRs::bind(engine::TypeBinder<PreemptANRs>& b) {
    b.handler("OnTestButtonClicked", &PreemptANRs::OnTestButtonClicked);
}
