/*
 * Looks values up in the in-memory map and gives the caller's fallback when the key is absent or
 * holds another type.
 */
#include "engine/settings_memory.h"

namespace engine {

int MemorySettings::get_int(std::string_view key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* v = std::get_if<int>(&it->second)) return *v;
    return fallback;
}

float MemorySettings::get_float(std::string_view key, float fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    // No conversion is made between number types: after set_int("volume", 1), get_float("volume",
    // 0.5f) returns 0.5.
    if (auto* v = std::get_if<float>(&it->second)) return *v;
    return fallback;
}

std::string MemorySettings::get_string(std::string_view key, std::string_view fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(fallback);
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return std::string(fallback);
}

}  // namespace engine
