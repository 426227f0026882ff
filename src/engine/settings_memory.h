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
    void set_int(std::string_view key, int value) override { values_[std::string(key)] = value; }
    void set_float(std::string_view key, float value) override { values_[std::string(key)] = value; }
    void set_string(std::string_view key, std::string_view value) override { values_[std::string(key)] = std::string(value); }
    bool has_key(std::string_view key) const override { return values_.find(key) != values_.end(); }
    void delete_key(std::string_view key) override {
        if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
    }
    void delete_all() override { values_.clear(); }
    void save() override {}

private:
    std::map<std::string, std::variant<int, float, std::string>, std::less<>> values_;
};

}  // namespace engine
