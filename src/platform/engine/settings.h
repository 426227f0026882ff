// Stored settings: typed values by key that survive restarts. Reads come from memory; a write
// that returns true is durable at once (a flush is only a checkpoint).
//
// A write that cannot be made durable (full disk, read-only or locked store) returns false and is
// never reported as stored: reads see the new value for the rest of the session, the store keeps
// it pending and retries it with every later write and save, and not_saved_reason() says why
// progress is not being saved until a retry succeeds. The running game logs "Progress will not
// be saved: <reason>" once when that state begins, so the player can be told.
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
    // True when the change (and every change pending before it) is durable.
    virtual bool set_int(std::string_view key, int value) = 0;
    virtual bool set_float(std::string_view key, float value) = 0;
    virtual bool set_string(std::string_view key, std::string_view value) = 0;
    virtual bool has_key(std::string_view key) const = 0;
    virtual bool delete_key(std::string_view key) = 0;
    virtual bool delete_all() = 0;
    virtual void save() = 0;
    // Empty while every change is durable; otherwise why progress is not being saved.
    virtual std::string not_saved_reason() const = 0;
};

// The store of the running game. Called on the main thread.
StoredSettings& settings();

}  // namespace engine
