// The remote configuration service and its services platform. Completion callbacks and events
// are always delivered on the main thread, never inside the call that caused them.
#pragma once

#include "platform/installed_service.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace remote_config {

// Where a completed fetch got its values: 0 nothing, 1 the cache of an earlier run, 2 the server.
enum ConfigOrigin : int { Default = 0, Cached = 1, Remote = 2 };

struct ConfigResponse {
    int requestOrigin = Default;
};

// Attribute records sent with a fetch (name → value).
using Attributes = std::map<std::string, std::string>;

// The keys the game reads, each with its kind (bool or float) given by its fallback.
using KeyDefaults = std::map<std::string, std::variant<bool, float>, std::less<>>;

class RemoteConfigService {
public:
    static constexpr const char* kContractName = "remote configuration";
    virtual ~RemoteConfigService() = default;

    // The services platform's name as it appears in log lines ("<name> Services").
    virtual std::string platform_name() const = 0;
    // Initialises the services platform; `done` gets nothing on success or the failure's message.
    virtual void initialize_services(std::function<void(std::optional<std::string> error)> done) = 0;

    // Subscribes to completed fetches; the subscription ends when the handle is dropped.
    virtual std::shared_ptr<void> on_fetch_completed(std::function<void(const ConfigResponse&)> handler) = 0;
    // Declares the keys the game reads, before a fetch. A delivered value of a declared key
    // that cannot be converted to its kind reads as the fallback, with one warning naming the
    // key, the value's type and the fallback; such a payload does not replace the cache.
    virtual void declare_keys(KeyDefaults keys) = 0;
    // Asks for the configuration; exactly one completion follows (origin 0 when nothing came).
    virtual void fetch(const Attributes& user, const Attributes& app) = 0;

    // Typed lookups in the app configuration delivered last. Booleans convert from the strings
    // true/false, 1/0, yes/no, on/off (any case) and the numbers 1 and 0; floats from numeric
    // strings. A missing key, or a value that does not convert or is not a finite float, reads
    // as the fallback.
    virtual bool get_bool(std::string_view key, bool fallback) const = 0;
    virtual float get_float(std::string_view key, float fallback) const = 0;
};

inline RemoteConfigService& service() { return platform::InstalledService<RemoteConfigService>::get(); }
inline bool has_service() { return platform::InstalledService<RemoteConfigService>::has(); }
inline void set_service(std::shared_ptr<RemoteConfigService> service) { platform::InstalledService<RemoteConfigService>::set(std::move(service)); }

}  // namespace remote_config
