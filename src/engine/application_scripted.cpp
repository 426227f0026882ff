/*
 * Counts each quit request, then stops the running engine if one exists.
 */
#include "engine/application_scripted.h"

#include "engine/runtime.h"

namespace engine {

void ScriptedApplication::quit() {
    ++quit_requests_;
    if (Runtime::exists()) Runtime::current().request_quit();
}

}  // namespace engine
