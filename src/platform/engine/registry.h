// The per-type registry: each component type describes itself once, in a static
// bind(TypeBinder<T>&), with its settings (fields a scene may set) and its handlers (no
// argument or one int; a member function or a callable of the component) under their exact
// names. Scene files, button bindings, delayed calls and the script driver all go through it.
//
//   void Splash::bind(engine::TypeBinder<Splash>& b) {
//       b.setting("scene", &Splash::scene);
//   }
//   engine::register_type<Splash>("Splash");
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace engine {

// Raised by a setting reader when a scene value does not fit its field; the loader adds the
// file and JSON path to the message.
struct SettingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A fault in a scene value that the scene survives (a button bound to a handler its target
// does not have): reported by the reader, logged by the loader as a warning naming the file and
// JSON path; outside a load, logged as it stands.
void setting_warning(std::string_view message);

// A read-only view of one value in a scene or template file.
class SettingValue {
public:
    virtual ~SettingValue() = default;
    virtual bool is_null() const = 0;
    virtual bool is_bool() const = 0;
    virtual bool is_number() const = 0;
    virtual bool is_string() const = 0;
    virtual bool is_array() const = 0;
    virtual bool is_object() const = 0;
    virtual bool as_bool() const = 0;
    virtual double as_number() const = 0;
    virtual std::string as_string() const = 0;
    virtual std::size_t size() const = 0;                    // arrays
    virtual const SettingValue& at(std::size_t i) const = 0;  // arrays
    virtual bool has(std::string_view member) const = 0;      // objects
    virtual const SettingValue& member(std::string_view name) const = 0;
    // The object named by a path value ("Canvas/Panel"); throws SettingError when it does not
    // resolve. A null value resolves to nullptr.
    virtual GameObject* resolve_object() const = 0;
};

// Field readers, chosen by the field's type. A game type adds its own by declaring
// read_setting(const SettingValue&, MyType&) next to it (found by argument-dependent lookup).
void read_setting(const SettingValue& v, bool& out);
void read_setting(const SettingValue& v, int& out);
void read_setting(const SettingValue& v, std::int64_t& out);
void read_setting(const SettingValue& v, float& out);
void read_setting(const SettingValue& v, double& out);
void read_setting(const SettingValue& v, std::string& out);
void read_setting(const SettingValue& v, Vector2& out);
void read_setting(const SettingValue& v, Vector3& out);
void read_setting(const SettingValue& v, Color& out);
void read_setting(const SettingValue& v, Ref<GameObject>& out);

template <class T>
    requires std::is_base_of_v<Component, T>
void read_setting(const SettingValue& v, Ref<T>& out) {
    GameObject* object = v.resolve_object();
    if (!object) {
        out = nullptr;
        return;
    }
    T* component = object->get_component<T>();
    if (!component) throw SettingError("object '" + object->path() + "' has no component of the expected type");
    out = component;
}

template <class T>
void read_setting(const SettingValue& v, std::vector<T>& out) {
    if (!v.is_array()) throw SettingError("expected an array");
    out.clear();
    out.resize(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) read_setting(v.at(i), out[i]);
}

template <class E>
    requires std::is_enum_v<E>
void read_setting(const SettingValue& v, E& out) {
    int raw = 0;
    read_setting(v, raw);
    out = static_cast<E>(raw);
}

// Field texts, for the script driver's `expect field` and for error messages.
std::string describe_setting(bool v);
std::string describe_setting(int v);
std::string describe_setting(std::int64_t v);
std::string describe_setting(float v);
std::string describe_setting(double v);
std::string describe_setting(const std::string& v);
std::string describe_setting(const Ref<GameObject>& v);
template <class T>
std::string describe_setting(const Ref<T>& v) {
    return v ? v->game_object().path() : std::string("none");
}
template <class T>
std::string describe_setting(const std::vector<T>& v) {
    return "[" + std::to_string(v.size()) + " items]";
}
template <class E>
    requires std::is_enum_v<E>
std::string describe_setting(E v) {
    return std::to_string(static_cast<int>(v));
}
template <class T>
    requires(!std::is_enum_v<T>)
std::string describe_setting(const T&) {
    return "<value>";
}

struct SettingInfo {
    std::function<void(Component&, const SettingValue&)> read;
    std::function<std::string(const Component&)> describe;
};

struct HandlerInfo {
    bool takes_int = false;
    std::function<void(Component&, int)> call;
};

struct TypeInfo {
    std::string name;
    std::type_index type{typeid(void)};
    std::function<std::unique_ptr<Component>()> create;
    std::map<std::string, SettingInfo, std::less<>> settings;
    std::map<std::string, HandlerInfo, std::less<>> handlers;
    // Frame steps (Component::kNo... bits) the type leaves to the engine's empty versions,
    // learnt from any game as they run; only ever gains bits.
    mutable std::atomic<unsigned char> steps_none{0};

    const SettingInfo* setting(std::string_view n) const;
    const HandlerInfo* handler(std::string_view n) const;
};

template <class T>
class TypeBinder {
public:
    explicit TypeBinder(TypeInfo& info) : info_(info) {}

    template <class C, class M>
        requires std::is_base_of_v<C, T>
    TypeBinder& setting(std::string name, M C::*member) {
        info_.settings[std::move(name)] = SettingInfo{
            [member](Component& c, const SettingValue& v) {
                read_setting(v, static_cast<T&>(c).*member);
            },
            [member](const Component& c) { return describe_setting(static_cast<const T&>(c).*member); }};
        return *this;
    }

    // A number a scene may set only from `low` to `high` (sizes that memory and time grow with:
    // a view distance, a radius, a count); a value outside is refused with the file and JSON
    // path, as a value of the wrong type is.
    template <class C, class M>
        requires std::is_base_of_v<C, T> && std::is_arithmetic_v<M>
    TypeBinder& setting(std::string name, M C::*member, M low, M high) {
        info_.settings[std::move(name)] = SettingInfo{
            [member, low, high](Component& c, const SettingValue& v) {
                M value{};
                read_setting(v, value);
                if (!(value >= low && value <= high))
                    throw SettingError("expected a value from " + describe_setting(low) + " to " + describe_setting(high) +
                                       ", seen " + describe_setting(value));
                static_cast<T&>(c).*member = value;
            },
            [member](const Component& c) { return describe_setting(static_cast<const T&>(c).*member); }};
        return *this;
    }

    template <class C>
        requires std::is_base_of_v<C, T>
    TypeBinder& handler(std::string name, void (C::*fn)()) {
        info_.handlers[std::move(name)] = HandlerInfo{false, [fn](Component& c, int) { (static_cast<T&>(c).*fn)(); }};
        return *this;
    }

    template <class C>
        requires std::is_base_of_v<C, T>
    TypeBinder& handler(std::string name, void (C::*fn)(int)) {
        info_.handlers[std::move(name)] = HandlerInfo{true, [fn](Component& c, int arg) { (static_cast<T&>(c).*fn)(arg); }};
        return *this;
    }

    // A handler taking an enumeration is bound as an int handler (scenes pass the number).
    template <class C, class E>
        requires std::is_base_of_v<C, T> && std::is_enum_v<E>
    TypeBinder& handler(std::string name, void (C::*fn)(E)) {
        info_.handlers[std::move(name)] =
            HandlerInfo{true, [fn](Component& c, int arg) { (static_cast<T&>(c).*fn)(static_cast<E>(arg)); }};
        return *this;
    }

    // A handler that is a callable of the component (and of an int), for a name bound straight
    // to a part of the component: .handler("LoadAdmobAppOpenAd2", [](Ads_Manager& m) { ... }).
    template <class F>
        requires(!std::is_member_function_pointer_v<F> && std::is_invocable_v<const F&, T&>)
    TypeBinder& handler(std::string name, F fn) {
        info_.handlers[std::move(name)] =
            HandlerInfo{false, [fn = std::move(fn)](Component& c, int) { fn(static_cast<T&>(c)); }};
        return *this;
    }

    template <class F>
        requires(!std::is_member_function_pointer_v<F> && !std::is_invocable_v<const F&, T&> &&
                 std::is_invocable_v<const F&, T&, int>)
    TypeBinder& handler(std::string name, F fn) {
        info_.handlers[std::move(name)] =
            HandlerInfo{true, [fn = std::move(fn)](Component& c, int arg) { fn(static_cast<T&>(c), arg); }};
        return *this;
    }

private:
    TypeInfo& info_;
};

// One table for the process, shared by every game: a type is the same in all of them. Games
// on several threads read it while a late registration (a test's own types) may add to it, so
// it is guarded; an entry is complete before it is added and never changes after.
class Registry {
public:
    static Registry& global();

    // Adds `info` unless its name is taken; either way returns the entry under that name.
    const TypeInfo& add(std::unique_ptr<TypeInfo> info);
    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index type) const;

private:
    mutable std::shared_mutex mutex_;
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> by_name_;
    std::map<std::type_index, TypeInfo*> by_type_;
};

// Registers T under `name` (once; registering the same name again replaces nothing).
template <class T>
const TypeInfo& register_type(std::string name) {
    Registry& r = Registry::global();
    if (const TypeInfo* existing = r.find(name)) return *existing;
    auto info = std::make_unique<TypeInfo>();
    info->name = std::move(name);
    info->type = typeid(T);
    info->create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    TypeBinder<T> binder(*info);
    T::bind(binder);
    return r.add(std::move(info));
}

// Calls a handler by name on a component, through its registered type. Returns false (and
// logs an error naming the object and handler) when the type has no such handler.
bool call_handler(Component& component, std::string_view handler, std::optional<int> arg = std::nullopt);

}  // namespace engine
