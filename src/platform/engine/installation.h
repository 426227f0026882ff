// Installation settings (ad unit ids, SDK keys, store and privacy addresses, the remote
// configuration source): values of this installation, read from its settings file.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// The value of an installation setting, or `fallback` when the installation does not set it.
// Thread-safe. Values of keys naming a key, secret, token or id must never be logged.
std::string installation_setting(std::string_view key, std::string_view fallback = {});

}  // namespace engine
