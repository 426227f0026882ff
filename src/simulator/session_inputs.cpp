/*
 * Lists the values a configuration may change and applies or checks the overrides given for them.
 * The bundled JSON files under the assets directory supply the known remote and profile keys,
 * while player fields and stored settings come from their own tables. The override functions work
 * on a copy of the base and return it, and they throw InputError at the first bad entry, so a
 * caller gets either the full result or none. A key given twice takes its last value.
 */
#include "simulator/session_inputs.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/preference_keys.h"
#include "json/bounded_json.h"
#include "simulator/player_model.h"

namespace brickyard::sim {

namespace {

using nlohmann::json;


json read_json(const std::filesystem::path& file) {
    bounded_json::Problem problem;
    auto j = bounded_json::parse_file(file, problem);
    // A problem with a line number is a syntax error at that place; without one, the reason alone
    // is reported.
    if (!j) throw InputError(file.string() + ": " + (problem.line ? "not valid JSON (" + problem.describe() + ")" : problem.reason));
    if (!j->is_object()) throw InputError(file.string() + ": not a JSON object");
    return std::move(*j);
}

json bundled_remote_config(const std::filesystem::path& assets_dir) { return read_json(assets_dir / "remote_config" / "default.json"); }

// Checks only the shape, two numbers; it does not compare min with max.
bool is_range(const json& j) { return j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number(); }

// Builds pointers such as "/applovin/formats/mrec/fill" by adding "/" and the key at each level.
// Strings, booleans and arrays other than a pair of numbers are left out, which matches what
// override_profile accepts as a target.
void profile_leaves(const json& j, const std::string& path, std::vector<SweepableKey>& out) {
    if (j.is_object()) {
        for (auto& [k, v] : j.items()) profile_leaves(v, path + "/" + k, out);
    } else if (j.is_number()) {
        out.push_back({InputKind::Profile, path, "number"});
    } else if (is_range(j)) {
        out.push_back({InputKind::Profile, path, "[min, max] or number"});
    }
}

const char* player_type(FieldKind kind) {
    switch (kind) {
        case FieldKind::Probability: return "probability";
        case FieldKind::Rate: return "rate per minute";
        case FieldKind::Range: return "[min, max] or number";
    }
    return "number";
}

}  // namespace

std::vector<SweepableKey> sweepable_keys(const std::filesystem::path& assets_dir) {
    std::vector<SweepableKey> keys;
    const json remote = bundled_remote_config(assets_dir);
    for (auto& [k, v] : remote.items())
        keys.push_back({InputKind::Remote, k, v.is_boolean() ? "bool" : "number"});
    profile_leaves(read_json(assets_dir / "ads" / "default.json"), "", keys);
    for (const PlayerField& f : player_fields()) keys.push_back({InputKind::Player, f.path, player_type(f.kind)});
    for (const std::string& k : stored_int_keys()) keys.push_back({InputKind::Setting, k, "int"});
    return keys;
}

json override_remote_config(json base, const Overrides& overrides, const std::filesystem::path& assets_dir) {
    const json known = bundled_remote_config(assets_dir);
    for (const auto& [key, value] : overrides) {
        // This test must come before known[key]: reading an absent key of a const json object is
        // undefined. The types are judged by the bundled file, not by `base`, which may lack the
        // key and then gains it.
        if (!known.contains(key)) throw InputError("remote configuration override \"" + key + "\": unknown key");
        if (known[key].is_boolean() && !value.is_boolean())
            throw InputError("remote configuration override \"" + key + "\": expected true or false, got " + value.dump());
        if (known[key].is_number() && !(value.is_number() && std::isfinite(value.get<double>())))
            throw InputError("remote configuration override \"" + key + "\": expected a number, got " + value.dump());
        base[key] = value;
    }
    return base;
}

json override_profile(json base, const Overrides& overrides) {
    for (const auto& [path, value] : overrides) {
        // A JSON pointer ("/applovin/formats/mrec/fill") or the same path with dots.
        const char separator = path.starts_with('/') ? '/' : '.';
        json* at = &base;
        std::size_t start = separator == '/' ? 1 : 0;
        while (true) {
            const std::size_t dot = path.find(separator, start);
            const std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            // Checked at each step because operator[] on a mutable object would insert a missing
            // key. It also stops a path from going into a range: an array is not an object, so its
            // elements cannot be named one by one.
            if (!at->is_object() || !at->contains(part))
                throw InputError("behaviour profile override: " + path + ": unknown key");
            at = &(*at)[part];
            if (dot == std::string::npos) break;
            start = dot + 1;
        }
        // This judges the value being replaced, not the new one. If the same path is overridden
        // twice, the first replacement must itself be a number or range for the second to pass.
        if (!at->is_number() && !is_range(*at)) throw InputError("behaviour profile override: " + path + ": not a number");
        *at = value;
    }
    return base;
}

void check_setting_overrides(const Overrides& overrides) {
    for (const auto& [key, value] : overrides) {
        const std::string& name = key;
        if (std::find(stored_int_keys().begin(), stored_int_keys().end(), name) == stored_int_keys().end())
            throw InputError("stored setting override \"" + key + "\": not a setting the game reads");
        // Anything but a number becomes 0.5, which the whole-number test below refuses, so one
        // message serves both cases. 3.0 passes, 3.5 and "3" do not, and 2147483648 is refused as
        // one above the 32-bit maximum.
        const double v = value.is_number() ? value.get<double>() : 0.5;
        if (v != std::floor(v) || v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
            throw InputError("stored setting override \"" + key + "\": expected a 32-bit whole number, got " + value.dump());
    }
}

}  // namespace brickyard::sim
