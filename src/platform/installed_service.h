// The one installed implementation of an outside service's contract: the desktop installs the
// sandboxes at start, an Android port the real SDKs. One slot per game (see game_local.h),
// installed and read on that game's main thread.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/game_local.h"

namespace platform {

template <class Service>
class InstalledService {
public:
    // Throws std::logic_error when nothing is installed; check has() where that can happen.
    static Service& get() {
        if (!slot()) throw std::logic_error(std::string("no service is installed for ") + Service::kContractName);
        return *slot();
    }
    static bool has() { return slot() != nullptr; }
    static const std::shared_ptr<Service>& current() { return slot(); }
    static void set(std::shared_ptr<Service> service) { slot() = std::move(service); }

private:
    struct Slot {
        std::shared_ptr<Service> installed;
    };
    static std::shared_ptr<Service>& slot() { return game_local<Slot>().installed; }
};

}  // namespace platform
