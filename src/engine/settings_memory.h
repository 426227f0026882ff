// A stored-settings backend that keeps values in memory only: for tests and tools that must
// not touch the player's data.
#pragma once

#include <map>
#include <string>
#include <variant>

#include "platform/engine/settings.h"

namespace engine {

class MemorySettings : public StoredSettings {
public:
    int get_int(std::string_view key, int fallback = 0) const override;
    float get_float(std::string_view key, float fallback = 0) const override;
    std::string get_string(std::string_view key, std::string_view fallback = {}) const override;
    bool set_int(std::string_view key, int value) override { return put(key, value); }
    bool set_float(std::string_view key, float value) override { return put(key, value); }
    bool set_string(std::string_view key, std::string_view value) override { return put(key, std::string(value)); }
    bool has_key(std::string_view key) const override { return values_.find(key) != values_.end(); }
    bool delete_key(std::string_view key) override {
        if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
        return true;
    }
    bool delete_all() override {
        values_.clear();
        return true;
    }
    void save() override {}
    // Nothing is meant to outlive the process, so nothing is pending.
    std::string not_saved_reason() const override { return {}; }

private:
    template <class V>
    bool put(std::string_view key, V value) {
        values_[std::string(key)] = std::move(value);
        return true;
    }

    std::map<std::string, std::variant<int, float, std::string>, std::less<>> values_;
};

}  // namespace engine
