/*
 * Free functions that pass requests about the host, such as network state, memory, sleep and
 * quitting, to the application backend held by the current Runtime.
 */
#include "platform/engine/application.h"

#include "engine/runtime.h"
#include "engine/url_check.h"
#include "platform/engine/log.h"

namespace engine {

NetworkReachability internet_reachability() { return Runtime::current().application().internet_reachability(); }

int system_memory_size() { return Runtime::current().application().system_memory_mb(); }

// The Runtime keeps the value as well, and sleep_timeout answers from that copy without asking the
// backend.
void set_sleep_timeout(int timeout) {
    Runtime& runtime = Runtime::current();
    runtime.set_sleep_timeout_value(timeout);
    runtime.application().set_sleep_timeout(timeout);
}

int sleep_timeout() { return Runtime::current().sleep_timeout(); }

void quit_application() { Runtime::current().application().quit(); }

bool open_url(std::string_view address) {
    if (auto reason = url_refusal(address)) {
        log_warning("Refused to open address: " + *reason);
        return false;
    }
    // Reached only when no refusal reason was given. The true that follows means the address was
    // handed over, not that it opened.
    Runtime::current().application().open_address(std::string(address));
    return true;
}

void set_application_backend(std::shared_ptr<ApplicationBackend> backend) {
    Runtime::current().set_application(std::move(backend));
}

}  // namespace engine
