/*
 * Records each quit and opened address first, then passes it on to the running engine or the
 * browser backend if there is one.
 */
#include "engine/application_scripted.h"

#include "engine/runtime.h"

namespace engine {

void ScriptedApplication::quit() {
    ++quit_requests_;
    if (Runtime::exists()) Runtime::current().request_quit();
}

}  // namespace engine

namespace engine {

void ScriptedApplication::open_address(const std::string& address) {
    opened_.push_back(address);
    if (browser_) browser_->open_address(address);
}

}  // namespace engine
