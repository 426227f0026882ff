// Installation settings: a JSON object file given with --installation, mapping setting names
// to values ("privacy_url", "remote_config_source", ad unit ids, "applovin_sdk_key", ...).
//
// A relative "remote_config_source" resolves next to the installation file that gives it (the
// bundled file says "../remote_config/default.json"); "ad_profile" resolves under the assets
// directory. See resolve_asset_path.
#pragma once

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct InstallationError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Installation {
public:
    Installation() = default;
    // Reads a JSON object whose members are strings, numbers or booleans (numbers and booleans
    // are kept as their JSON text). Throws InstallationError naming the file and the fault;
    // the message never quotes the file's contents.
    static Installation load(const std::filesystem::path& path);
    static Installation parse(std::string_view json_text, const std::string& origin);

    std::string get(std::string_view key, std::string_view fallback = {}) const;
    bool has(std::string_view key) const;
    std::vector<std::string> keys() const;

    // Keys whose name contains "key", "secret", "token" or "id" (any case) hold account values.
    static bool is_secret_key(std::string_view key);
    // The value for diagnostics: "<redacted>" for secret keys, "<unset>" when absent.
    std::string redacted(std::string_view key) const;

private:
    std::map<std::string, std::string, std::less<>> values_;
};

// A value naming a file: absolute paths and http(s) addresses as they are, relative paths
// under `base`.
std::string resolve_asset_path(const std::string& value, const std::filesystem::path& assets_dir);

// The installation that installation_setting() reads. Thread-safe.
void set_installation(Installation installation);

}  // namespace engine
