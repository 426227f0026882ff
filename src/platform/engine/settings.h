// Stored settings: typed values by key that survive restarts. Reads come from memory; every
// acknowledged write is durable at once (a flush is only a checkpoint).
#pragma once

#include <string>
#include <string_view>

namespace engine {

class StoredSettings {
public:
    virtual ~StoredSettings() = default;
    virtual int get_int(std::string_view key, int fallback = 0) const = 0;
    virtual float get_float(std::string_view key, float fallback = 0) const = 0;
    virtual std::string get_string(std::string_view key, std::string_view fallback = {}) const = 0;
    virtual void set_int(std::string_view key, int value) = 0;
    virtual void set_float(std::string_view key, float value) = 0;
    virtual void set_string(std::string_view key, std::string_view value) = 0;
    virtual bool has_key(std::string_view key) const = 0;
    virtual void delete_key(std::string_view key) = 0;
    virtual void delete_all() = 0;
    virtual void save() = 0;
};

// The store of the running game. Called on the main thread.
StoredSettings& settings();

}  // namespace engine
