/*
 * Turns an installation file into a flat map of strings and holds the current map for each game.
 * Text from load goes to parse, which converts the members one by one and throws at the first
 * unsuitable one, so a caller never gets a half-filled Installation. A finished one is handed to
 * set_installation, and installation_setting then looks names up in it under the same mutex.
 */
#include "engine/installation.h"

#include <cctype>
#include <fstream>
#include <mutex>
#include <sstream>

#include "json/bounded_json.h"
#include "platform/engine/installation.h"
#include "platform/game_local.h"

namespace engine {
namespace {

// One per game; its workers may read it while the main thread sets it.
struct CurrentInstallation {
    std::mutex mutex;
    Installation installation;
};

}  // namespace

Installation Installation::load(const std::filesystem::path& path) {
    std::string why;
    const std::optional<std::string> text = bounded_json::read_file(path, bounded_json::kMaxFileBytes, why);
    if (!text) throw InstallationError("installation file " + path.string() + " " + why);
    return parse(*text, path.string());
}

Installation Installation::parse(std::string_view json_text, const std::string& origin) {
    bounded_json::Problem problem;
    auto document = bounded_json::parse(json_text, problem);
    if (!document) throw InstallationError("installation file " + origin + " is not valid JSON (at " + problem.describe() + ")");
    if (!document->is_object()) throw InstallationError("installation file " + origin + " must hold a JSON object");
    Installation installation;
    for (auto& [key, value] : document->items()) {
        // Strings are stored without their JSON quotes and the other scalars as JSON text, so true
        // becomes "true" and 2.5 becomes "2.5". Null, arrays and nested objects are refused.
        if (value.is_string()) installation.values_[key] = value.get<std::string>();
        else if (value.is_number() || value.is_boolean()) installation.values_[key] = value.dump();
        else throw InstallationError("installation file " + origin + ": \"" + key + "\" must be a string, number or boolean");
    }
    return installation;
}

std::string Installation::get(std::string_view key, std::string_view fallback) const {
    auto it = values_.find(key);
    // The fallback covers absent keys only: a key present with an empty string gives the empty
    // string.
    return it == values_.end() ? std::string(fallback) : it->second;
}

bool Installation::has(std::string_view key) const { return values_.find(key) != values_.end(); }

std::vector<std::string> Installation::keys() const {
    std::vector<std::string> out;
    for (auto& [key, value] : values_) out.push_back(key);
    return out;
}

bool Installation::is_secret_key(std::string_view key) {
    std::string lower(key);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A plain substring match, so it errs towards hiding: "width" contains "id" and counts as
    // secret.
    for (std::string_view word : {"key", "secret", "token", "id"})
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

std::string Installation::redacted(std::string_view key) const {
    // Tested before the secret check, so diagnostics still show that a secret setting is missing.
    if (!has(key)) return "<unset>";
    if (is_secret_key(key)) return "<redacted>";
    return get(key);
}

std::string resolve_asset_path(const std::string& value, const std::filesystem::path& assets_dir) {
    // An empty value stays empty, since joining it would name the assets folder itself.
    if (value.empty() || value.starts_with("http://") || value.starts_with("https://")) return value;
    std::filesystem::path path(value);
    return path.is_absolute() ? value : (assets_dir / path).string();
}

void set_installation(Installation installation) {
    CurrentInstallation& current = platform::game_local<CurrentInstallation>();
    std::lock_guard lock(current.mutex);
    current.installation = std::move(installation);
}

std::string installation_setting(std::string_view key, std::string_view fallback) {
    CurrentInstallation& current = platform::game_local<CurrentInstallation>();
    std::lock_guard lock(current.mutex);
    // The result is a copy, so it stays valid after the lock is released and the installation is
    // replaced.
    return current.installation.get(key, fallback);
}

}  // namespace engine
