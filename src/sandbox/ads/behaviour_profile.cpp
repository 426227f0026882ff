/*
 * Turns JSON text into a BehaviourProfile or throws ProfileError. load_profile reads a file and
 * passes its text to parse_profile, which walks the root's keys, hands a network's object to
 * read_network, and that hands its formats to read_format. The readers extend the path they were
 * given as they descend, so an error names the exact spot. Once the values are read,
 * require_complete goes over the same JSON again for what was left out.
 */
#include "sandbox/ads/behaviour_profile.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "json/bounded_json.h"

namespace sandbox {

namespace {

using nlohmann::json;

using platform::kAdFormatNames;
using platform::kAdNetworkNames;

// Declared noreturn so that the readers can call it as a guard and use the value on the next line.
// A message reads "profile: $.usd_rates.EUR: out of range".
[[noreturn]] void fail(std::string_view source, const std::string& path, const std::string& what) {
    throw ProfileError(std::string(source) + ": " + path + ": " + what);
}

double read_number(const json& j, std::string_view source, const std::string& path, double lo, double hi) {
    if (!j.is_number()) fail(source, path, "expected a number");
    const double v = j.get<double>();
    // Written as a negated test so that NaN, which fails both comparisons, is refused too. The
    // bounds themselves pass: a fill of 0 or 1 is accepted, 1.01 is not.
    if (!(v >= lo && v <= hi)) fail(source, path, "out of range");
    return v;
}

// A single number makes a range of no width: 3 gives {3, 3}, while [2, 5] gives {2, 5}. Equal ends
// are accepted and [5, 2] is refused, so the result keeps 0 <= min <= max <= hi.
SecondsRange read_range(const json& j, std::string_view source, const std::string& path, double hi) {
    if (j.is_number()) {
        const double v = read_number(j, source, path, 0, hi);
        return {v, v};
    }
    if (!j.is_array() || j.size() != 2) fail(source, path, "expected a number or [min, max]");
    SecondsRange r{read_number(j[0], source, path + "[0]", 0, hi), read_number(j[1], source, path + "[1]", 0, hi)};
    if (r.max < r.min) fail(source, path, "max is below min");
    return r;
}

// Starts from the defaults in FormatBehaviour and overwrites what the object names, so {"fill":
// 0.5} still has a latency of 1 second and no fillers. A misspelt key is an error, because
// otherwise the default would apply unnoticed.
FormatBehaviour read_format(const json& j, std::string_view source, const std::string& path) {
    if (!j.is_object()) fail(source, path, "expected an object");
    FormatBehaviour f;
    for (auto& [key, value] : j.items()) {
        const std::string at = path + "." + key;
        if (key == "fill") f.fill_rate = read_number(value, source, at, 0, 1);
        else if (key == "latency") f.latency = read_range(value, source, at, 3600);
        else if (key == "revenue") f.revenue_usd = read_range(value, source, at, 1000);
        else if (key == "view_time") f.view_time = read_number(value, source, at, 0, 3600);
        else if (key == "refresh") f.refresh = read_number(value, source, at, 0, 3600);
        else if (key == "networks") {
            if (!value.is_array()) fail(source, at, "expected an array");
            for (std::size_t i = 0; i < value.size(); ++i) {
                const std::string item = at + "[" + std::to_string(i) + "]";
                const json& n = value[i];
                if (n.is_string()) {
                    // A bare name weighs 1, as does an object without a weight: ["A", {"name":
                    // "B", "weight": 3}] gives weights 1 and 3.
                    f.fillers.push_back({n.get<std::string>(), 1});
                } else if (n.is_object() && n.contains("name") && n["name"].is_string()) {
                    double weight = n.contains("weight") ? read_number(n["weight"], source, item + ".weight", 0, 1e6) : 1;
                    f.fillers.push_back({n["name"].get<std::string>(), weight});
                } else {
                    fail(source, item, "expected a name or {\"name\", \"weight\"}");
                }
            }
        } else fail(source, at, "unknown key");
    }
    return f;
}

NetworkBehaviour read_network(const json& j, std::string_view source, const std::string& path) {
    if (!j.is_object()) fail(source, path, "expected an object");
    NetworkBehaviour n;
    for (auto& [key, value] : j.items()) {
        const std::string at = path + "." + key;
        if (key == "init_latency") {
            n.init_latency = read_number(value, source, at, 0, 3600);
        } else if (key == "currency") {
            // The type test must come first: get<std::string>() on another type throws the JSON
            // library's own exception, not a ProfileError.
            if (!value.is_string() || value.get<std::string>().size() != 3) fail(source, at, "expected a three-letter code");
            n.currency = value.get<std::string>();
        } else if (key == "adapters") {
            if (!value.is_array()) fail(source, at, "expected an array");
            for (std::size_t i = 0; i < value.size(); ++i) {
                const std::string item = at + "[" + std::to_string(i) + "]";
                const json& a = value[i];
                // contains() guards the lookup, since operator[] on a const object is undefined
                // for an absent key. require_complete relies on this check when it reads the
                // adapters' names.
                if (!a.is_object() || !a.contains("name") || !a["name"].is_string()) fail(source, item, "expected {\"name\", ...}");
                AdapterBehaviour adapter{a["name"].get<std::string>(), true, ""};
                if (a.contains("ready")) {
                    if (!a["ready"].is_boolean()) fail(source, item + ".ready", "expected true or false");
                    adapter.ready = a["ready"].get<bool>();
                }
                if (a.contains("description")) {
                    if (!a["description"].is_string()) fail(source, item + ".description", "expected a text");
                    adapter.description = a["description"].get<std::string>();
                }
                n.adapters.push_back(std::move(adapter));
            }
        } else if (key == "formats") {
            if (!value.is_object()) fail(source, at, "expected an object");
            for (auto& [format_key, format_value] : value.items()) {
                auto format = parse_format(format_key);
                if (!format) fail(source, at + "." + format_key, "unknown format");
                n.format(*format) = read_format(format_value, source, at + "." + format_key);
            }
        } else {
            fail(source, at, "unknown key");
        }
    }
    return n;
}

// A network or format the profile leaves out would never start or never fill, with nothing in
// the log to say why: refuse it here instead, naming where it is missing.
void require_complete(const json& root, std::string_view source) {
    // Looks at the JSON and not at the BehaviourProfile, whose arrays hold a default entry for
    // whatever was left out, so a gap would not show there. The index is both the enum value and
    // the position in the name table, so the two must keep the same order.
    for (std::size_t n = 0; n < kAdNetworkCount; ++n) {
        const auto network = static_cast<AdNetwork>(n);
        const std::string at = "$." + std::string(kAdNetworkNames[n]);
        if (!root.contains(kAdNetworkNames[n])) fail(source, at, "missing (every network needs a behaviour)");
        const json& j = root[std::string(kAdNetworkNames[n])];
        if (network == AdNetwork::Admob) {
            if (!j.contains("adapters") || j["adapters"].empty())
                fail(source, at + ".adapters", "no adapters (the network would never start)");
            // One matching adapter is enough; the search is case-sensitive and accepts the text
            // anywhere in the name.
            bool own = false;
            for (const json& a : j["adapters"]) own |= a["name"].get<std::string>().find("MobileAds") != std::string::npos;
            if (!own) fail(source, at + ".adapters", "no adapter has \"MobileAds\" in its name (the network would never start)");
        } else if (j.contains("adapters")) {
            // The key itself is refused here, even with an empty array.
            fail(source, at + ".adapters", "this network reports no adapters");
        }
        if (!j.contains("formats")) fail(source, at + ".formats", "missing");
        const json& formats = j["formats"];
        // A profile gives every format the network serves a behaviour, and no other.
        const auto served = [&](AdFormat f) { return platform::serves(network, f); };
        for (std::size_t f = 0; f < kAdFormatCount; ++f) {
            const auto format = static_cast<AdFormat>(f);
            const std::string key(kAdFormatNames[f]);
            if (served(format) && !formats.contains(key)) fail(source, at + ".formats." + key, "missing (a format the network serves)");
            if (!served(format) && formats.contains(key)) fail(source, at + ".formats." + key, "not a format this network serves");
        }
    }
}

}  // namespace

BehaviourProfile parse_profile(std::string_view json_text, std::string_view source) {
    bounded_json::Problem problem;
    auto parsed = bounded_json::parse(json_text, problem);
    if (!parsed) throw ProfileError(std::string(source) + ": not valid JSON (" + problem.describe() + ")");
    const json& root = *parsed;
    if (!root.is_object()) fail(source, "$", "expected an object");
    BehaviourProfile profile;
    // The library iterates an object in sorted key order, so of two bad values the one reported
    // comes first by key, not by place in the text.
    for (auto& [key, value] : root.items()) {
        if (key == "name") {
            if (!value.is_string()) fail(source, "$.name", "expected a text");
            profile.name = value.get<std::string>();
        } else if (key == "usd_rates") {
            if (!value.is_object()) fail(source, "$.usd_rates", "expected an object");
            for (auto& [currency, rate] : value.items()) {
                const std::string at = "$.usd_rates." + currency;
                if (currency.size() != 3) fail(source, at, "expected a three-letter currency code");
                // The lower limit keeps zero and negative rates out, so a rate can also serve as a
                // divisor.
                profile.usd_rates[currency] = read_number(rate, source, at, 1e-9, 1e9);
            }
        } else if (auto network = parse_network(key)) {
            profile.network(*network) = read_network(value, source, "$." + key);
        } else {
            fail(source, "$." + key, "unknown key");
        }
    }
    // Has to run last, because it indexes into adapters and formats without testing their types;
    // read_network has done that by now.
    require_complete(root, source);
    return profile;
}

// USD is answered before the map is searched, so a profile entry for it has no effect here. With
// 1.1 given for EUR, "EUR" returns 1.1, while a currency without an entry returns nullopt rather
// than a made-up rate.
std::optional<double> BehaviourProfile::usd_rate(std::string_view currency) const {
    if (currency == "USD") return 1.0;
    auto it = usd_rates.find(currency);
    if (it == usd_rates.end()) return std::nullopt;
    return it->second;
}

// An unreadable file and bad content both end in ProfileError, with the path at the front of the
// message.
BehaviourProfile load_profile(const std::filesystem::path& path) {
    std::string why;
    const std::optional<std::string> text = bounded_json::read_file(path, bounded_json::kMaxFileBytes, why);
    if (!text) throw ProfileError(path.string() + ": " + why);
    return parse_profile(*text, path.string());
}

}  // namespace sandbox
