/*
 * Converts setting values to C++ types and back to text, and keeps the table of component types,
 * searchable by name and by type_index. A mismatched value throws SettingError before out is
 * assigned, so a failed read leaves the old value in place. by_name_ owns each TypeInfo and
 * by_type_ points at the same object. call_handler goes from a component's type to the named
 * handler and runs it.
 */
#include "platform/engine/registry.h"

#include <cmath>
#include <limits>
#include <sstream>

#include "platform/engine/log.h"
#include "platform/engine/object.h"

namespace engine {

namespace {

double number(const SettingValue& v) {
    if (!v.is_number()) throw SettingError("expected a number");
    return v.as_number();
}

std::string format_number(double v) {
    // Seven digits hide float noise: 0.1f widened to double prints as 0.1, not 0.100000001.
    std::ostringstream out;
    out.precision(7);
    out << v;
    return out.str();
}

}  // namespace

void read_setting(const SettingValue& v, bool& out) {
    if (!v.is_bool()) throw SettingError("expected true or false");
    out = v.as_bool();
}

void read_setting(const SettingValue& v, int& out) {
    double d = number(v);
    // NaN fails the floor comparison and the infinities fail the range test, so the cast below
    // gets only values an int can hold. Casting any other value would be undefined behaviour.
    if (d != std::floor(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        throw SettingError("expected a whole number in the 32-bit range");
    out = static_cast<int>(d);
}

void read_setting(const SettingValue& v, std::int64_t& out) {
    double d = number(v);
    // The limit lies just under 2^53, about 9.007e15, beyond which a double cannot hold every
    // whole number.
    if (d != std::floor(d) || std::fabs(d) > 9.0e15) throw SettingError("expected a whole number");
    out = static_cast<std::int64_t>(d);
}

void read_setting(const SettingValue& v, float& out) { out = static_cast<float>(number(v)); }
void read_setting(const SettingValue& v, double& out) { out = number(v); }

void read_setting(const SettingValue& v, std::string& out) {
    if (!v.is_string()) throw SettingError("expected a string");
    out = v.as_string();
}

void read_setting(const SettingValue& v, Vector2& out) {
    if (!v.is_array() || v.size() != 2) throw SettingError("expected [x, y]");
    out = {static_cast<float>(number(v.at(0))), static_cast<float>(number(v.at(1)))};
}

void read_setting(const SettingValue& v, Vector3& out) {
    if (!v.is_array() || v.size() != 3) throw SettingError("expected [x, y, z]");
    out = {static_cast<float>(number(v.at(0))), static_cast<float>(number(v.at(1))), static_cast<float>(number(v.at(2)))};
}

void read_setting(const SettingValue& v, Color& out) {
    if (v.is_string()) {
        // "#rrggbb" or "#rrggbbaa"
        std::string s = v.as_string();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') throw SettingError("expected a colour \"#rrggbb[aa]\"");
        // Reads the two hex digits that start at index at: in "#ff8000", channel(3) reads 80,
        // which is 128 / 255, about 0.502.
        auto channel = [&](std::size_t at) {
            try {
                return static_cast<float>(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.0f;
            } catch (const std::exception&) {
                // Exceptions from stoi are replaced, so that callers have a single error type to
                // catch.
                throw SettingError("expected a colour \"#rrggbb[aa]\"");
            }
        };
        // Without the last two digits alpha is 1.
        out = {channel(1), channel(3), channel(5), s.size() == 9 ? channel(7) : 1.0f};
        return;
    }
    if (!v.is_array() || (v.size() != 3 && v.size() != 4)) throw SettingError("expected [r, g, b, a] or \"#rrggbb\"");
    out = {static_cast<float>(number(v.at(0))), static_cast<float>(number(v.at(1))), static_cast<float>(number(v.at(2))),
           v.size() == 4 ? static_cast<float>(number(v.at(3))) : 1.0f};
}

void read_setting(const SettingValue& v, Ref<GameObject>& out) { out = v.resolve_object(); }

std::string describe_setting(bool v) { return v ? "true" : "false"; }
std::string describe_setting(int v) { return std::to_string(v); }
std::string describe_setting(std::int64_t v) { return std::to_string(v); }
std::string describe_setting(float v) { return format_number(v); }
std::string describe_setting(double v) { return format_number(v); }
std::string describe_setting(const std::string& v) { return v; }
std::string describe_setting(const Ref<GameObject>& v) { return v ? v->path() : std::string("none"); }

const SettingInfo* TypeInfo::setting(std::string_view n) const {
    auto it = settings.find(n);
    return it == settings.end() ? nullptr : &it->second;
}

const HandlerInfo* TypeInfo::handler(std::string_view n) const {
    auto it = handlers.find(n);
    return it == handlers.end() ? nullptr : &it->second;
}

Registry& Registry::global() {
    // Built on first use, so a registration made during static initialisation finds it ready,
    // whatever the order in which source files are initialised.
    static Registry registry;
    return registry;
}

// The first registration of a name wins. A later one is dropped and the stored entry returned, so
// pointers handed out earlier still lead to the same TypeInfo.
const TypeInfo& Registry::add(std::unique_ptr<TypeInfo> info) {
    std::unique_lock lock(mutex_);
    // The null placed here is filled before the lock is released, so find does not see it.
    auto [it, added] = by_name_.try_emplace(info->name, nullptr);
    if (added) {
        it->second = std::move(info);
        by_type_[it->second->type] = it->second.get();
    }
    return *it->second;
}

const TypeInfo* Registry::find(std::string_view name) const {
    // Shared locks let lookups run side by side and still keep them out while add changes the
    // maps.
    std::shared_lock lock(mutex_);
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second.get();
}

const TypeInfo* Registry::find(std::type_index type) const {
    std::shared_lock lock(mutex_);
    auto it = by_type_.find(type);
    return it == by_type_.end() ? nullptr : it->second;
}

bool call_handler(Component& component, std::string_view handler, std::optional<int> arg) {
    const TypeInfo* type = component.type();
    // A component with no registered type takes the same way out as an unknown handler: an error
    // is logged and the result is false.
    const HandlerInfo* h = type ? type->handler(handler) : nullptr;
    if (!h) {
        log_error("'" + component.game_object().path() + "' has no handler '" + component.type_name() + "." +
                      std::string(handler) + "'",
                  &component);
        return false;
    }
    // A missing argument arrives as 0, so the handler cannot tell it from an explicit 0.
    h->call(component, arg.value_or(0));
    return true;
}

}  // namespace engine
