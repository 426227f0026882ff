// The bridge to the Android side of the app: classes and objects reached by name, static and
// instance methods and fields called by name with an argument list.
//
// Every failure (a class, method or field that does not exist, or an error inside the call)
// is thrown as JavaError, whose message names what failed. Called on the main thread, except
// where a class says otherwise.
#pragma once

#include "platform/installed_service.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace android {

struct JavaError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class JavaObject;

// No value (void results and absent fields), or one argument or result.
using Value = std::variant<std::monostate, bool, int, std::int64_t, double, std::string, std::shared_ptr<JavaObject>>;

class JavaObject {
public:
    virtual ~JavaObject() = default;
    virtual std::string class_name() const = 0;
    virtual Value call(std::string_view method, const std::vector<Value>& arguments) = 0;
    virtual Value get(std::string_view field) = 0;
};

class JavaClass {
public:
    virtual ~JavaClass() = default;
    virtual std::string name() const = 0;
    virtual Value call_static(std::string_view method, const std::vector<Value>& arguments) = 0;
    virtual Value get_static(std::string_view field) = 0;
};

class Bridge {
public:
    static constexpr const char* kContractName = "the Android bridge";
    virtual ~Bridge() = default;
    // Throws JavaError when the class does not exist.
    virtual std::shared_ptr<JavaClass> find_class(std::string_view name) = 0;
    // A new object of the class, built with the constructor that takes these arguments.
    virtual std::shared_ptr<JavaObject> new_object(std::string_view class_name, const std::vector<Value>& arguments) = 0;
};

inline Bridge& bridge() { return platform::InstalledService<Bridge>::get(); }
inline bool has_bridge() { return platform::InstalledService<Bridge>::has(); }
inline void set_bridge(std::shared_ptr<Bridge> bridge) { platform::InstalledService<Bridge>::set(std::move(bridge)); }

}  // namespace android
