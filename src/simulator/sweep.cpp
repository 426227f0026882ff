/*
 * Turns the text of `--sweep` and `--limit` into checked configurations and limits. An axis is
 * first split as plain text by parse_sweep, which knows nothing of valid keys; build_grid then
 * checks it against the base documents, types its values, multiplies the axes out and has the
 * sandbox parse each profile that was changed. The resulting overrides carry typed JSON, which
 * remote_with and profile_with write into copies of the base documents. Bad input ends in a
 * SimulationInputError that quotes the user's own spelling, often with the nearest known key.
 */
#include "simulator/sweep.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>

#include "app/preference_keys.h"
#include "sandbox/ads/behaviour_profile.h"

namespace brickyard::sim {

namespace {

using nlohmann::json;

// More configurations than this is a typing slip, not a study.
constexpr std::size_t kMaxConfigurations = 1000;

std::string lower(std::string s) {
    // std::tolower is undefined for negative values other than EOF, so a char above 127 has to
    // pass through unsigned char first.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Levenshtein distance held in a single row: before pass i, row[j] is the cost of turning the
// first i-1 characters of `a` into the first j of `b`. "fil" to "fill" costs 1. Case counts here,
// so nearest_key lowers both sides first.
std::size_t edit_distance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // `diagonal` keeps the previous row's entry for j-1, which the pass has already
        // overwritten by the time column j needs it for a substitution.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The prefix goes in front of the suggestion so that the user can paste it back as a complete
// sweep key.
std::string did_you_mean(const std::string& key, const std::vector<std::string>& candidates, const std::string& prefix = {}) {
    const std::string near = nearest_key(key, candidates);
    return near.empty() ? std::string() : " (did you mean '" + prefix + near + "'?)";
}

// The whole text must be one number: "0.5x" fails because strtod stops at the x, and empty text
// fails because `end` stays null. strtod also reads "nan" and "inf" and turns "1e999" into
// infinity; the isfinite test refuses all three.
std::optional<double> finite_number(const std::string& text) {
    char* end = nullptr;
    const double v = text.empty() ? NAN : std::strtod(text.c_str(), &end);
    if (!end || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

// from_chars takes no leading blank or plus sign and reports overflow as an error. "90.0" is
// refused too, as parsing stops at the point before the end of the text.
std::optional<long long> whole_number(const std::string& text) {
    long long v = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

std::string kind_of(const json& v) {
    if (v.is_boolean()) return "true or false";
    // Integers must be tested before is_number, which is true for them as well.
    if (v.is_number_integer() || v.is_number_unsigned()) return "a whole number";
    if (v.is_number()) return "a number";
    if (v.is_string()) return "text";
    if (v.is_array()) return "a list";
    return "an object";
}

// The value `text` typed like `base`, or nothing when it does not fit.
std::optional<json> typed_like(const json& base, const std::string& text) {
    // Only the exact words count for a boolean key; "1" or "True" gives nothing, and typed_value
    // turns that into an error.
    if (base.is_boolean()) {
        if (text == "true") return json(true);
        if (text == "false") return json(false);
        return std::nullopt;
    }
    // The way the base file writes a number decides what the key takes: a base of 1 accepts only
    // whole numbers, while a base of 1.0 also accepts 0.5. This test has to precede is_number, or
    // whole-number keys would let fractions through.
    if (base.is_number_integer() || base.is_number_unsigned()) {
        if (auto v = whole_number(text)) return json(*v);
        return std::nullopt;
    }
    if (base.is_number()) {
        if (auto v = finite_number(text)) return json(*v);
        return std::nullopt;
    }
    if (base.is_string()) return json(text);
    // A [min, max] range of the profile may also be given as one number.
    if (base.is_array() && !base.empty() && base.front().is_number()) {
        // The result is a plain number, not a list, so profile_with later replaces the whole range
        // with it.
        if (auto v = finite_number(text)) return json(*v);
    }
    return std::nullopt;
}

// Anything but an object yields no names, so an error about a path inside a list or a scalar
// simply carries no suggestion.
std::vector<std::string> keys_of(const json& object) {
    std::vector<std::string> keys;
    if (object.is_object())
        for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    return keys;
}

// The library throws its own exception for a pointer that lacks the leading slash or has a bad `~`
// escape; it is translated here so that callers meet only SimulationInputError.
json::json_pointer pointer_of(const SweepAxis& axis) {
    try {
        return json::json_pointer(axis.key);
    } catch (const json::exception&) {
        throw SimulationInputError("--sweep " + axis.spelled + ": '" + axis.key +
                                   "' is not a JSON pointer into the profile (e.g. profile:/admob/formats/banner/fill)");
    }
}

// The profile value an axis names; an unknown path names the nearest key where it went astray.
const json& profile_value(const SweepAxis& axis, const json& profile) {
    const json::json_pointer pointer = pointer_of(axis);
    if (profile.contains(pointer)) return profile.at(pointer);
    // Climbs from the full path towards the root and stops at the deepest parent that exists, so
    // the message blames the first wrong step. With /admob/formats/baner/fill, the parent
    // /admob/formats/baner is absent but /admob/formats is there, so 'baner' is reported and
    // compared with the keys beside it. The reference returned above points into `profile`, which
    // must outlive its use.
    for (json::json_pointer walk = pointer; !walk.empty(); walk = walk.parent_pointer()) {
        if (const json::json_pointer parent = walk.parent_pointer(); profile.contains(parent)) {
            const std::string missing = walk.back();
            const std::string prefix = "profile:" + parent.to_string() + "/";
            throw SimulationInputError("--sweep " + axis.spelled + ": the profile has no '" + missing + "' at '" +
                                       (parent.empty() ? std::string("/") : parent.to_string()) + "'" +
                                       did_you_mean(missing, keys_of(profile.at(parent)), prefix));
        }
    }
    throw SimulationInputError("--sweep " + axis.spelled + ": not in the profile");
}

void check_profile_key(const SweepAxis& axis, const json& profile) {
    const json& base = profile_value(axis, profile);
    // Replacing an object by a single value would drop everything below it, so the message offers
    // its keys instead.
    if (base.is_object())
        throw SimulationInputError("--sweep " + axis.spelled + ": names an object; sweep one of its values (" +
                                   [&] {
                                       std::string list;
                                       for (const std::string& k : keys_of(base)) list += (list.empty() ? "" : ", ") + k;
                                       return list;
                                   }() +
                                   ")");
}

// The pointer refers to an element of the static list in known_settings, so it stays valid after
// the call.
const KnownSetting* find_setting(const std::string& key) {
    for (const KnownSetting& s : known_settings())
        if (key == s.key) return &s;
    return nullptr;
}

std::vector<std::string> setting_names() {
    std::vector<std::string> names;
    for (const KnownSetting& s : known_settings()) names.push_back(s.key);
    return names;
}

// Must succeed before typed_value runs for the same axis: that function reads the remote key with
// at() and dereferences find_setting without testing either.
void check_key(const SweepAxis& axis, const SweepBase& base) {
    switch (axis.kind) {
        case OverrideKind::Remote:
            if (!base.remote.contains(axis.key)) {
                std::string hint = did_you_mean(axis.key, keys_of(base.remote));
                // Tried only when no remote key is close: the name may be an exact stored setting
                // whose prefix was left out.
                if (hint.empty() && find_setting(axis.key)) hint = " (did you mean 'setting:" + axis.key + "'?)";
                throw SimulationInputError("--sweep " + axis.spelled + ": unknown remote key '" + axis.key + "'" + hint +
                                           "; profile values are spelt profile:/json/pointer, stored settings setting:NAME");
            }
            return;
        case OverrideKind::Profile: check_profile_key(axis, base.profile); return;
        case OverrideKind::Setting:
            if (!find_setting(axis.key))
                throw SimulationInputError("--sweep " + axis.spelled + ": unknown stored setting '" + axis.key + "'" +
                                           did_you_mean(axis.key, setting_names(), "setting:"));
            return;
    }
}

// `wanted` is the wording for the error message and is chosen beside each conversion, so a new
// type needs both. A failed conversion leaves `v` empty, which is what triggers the throw at the
// end.
json typed_value(const SweepAxis& axis, const SweepBase& base, const std::string& text) {
    std::optional<json> v;
    std::string wanted;
    switch (axis.kind) {
        case OverrideKind::Remote: {
            const json& b = base.remote.at(axis.key);
            v = typed_like(b, text);
            wanted = kind_of(b);
            break;
        }
        case OverrideKind::Profile: {
            const json& b = profile_value(axis, base.profile);
            v = typed_like(b, text);
            // A range is swept with one number, so the message asks for that and not for the list
            // kind_of would name.
            wanted = b.is_array() ? "a number" : kind_of(b);
            break;
        }
        case OverrideKind::Setting: {
            const KnownSetting& s = *find_setting(axis.key);
            if (s.type == 'i') {
                // whole_number parses 64 bits, but the setting must fit an int: 3000000000 parses
                // and is still refused.
                if (auto n = whole_number(text); n && *n >= INT_MIN && *n <= INT_MAX) v = json(*n);
                wanted = "a whole number";
            } else if (s.type == 'f') {
                if (auto n = finite_number(text)) v = json(*n);
                wanted = "a number";
            } else {
                v = json(text);
            }
            break;
        }
    }
    if (!v) throw SimulationInputError("--sweep " + axis.spelled + ": '" + text + "' is not " + wanted + " (the key takes " + wanted + ")");
    return *v;
}

}  // namespace

const std::vector<KnownSetting>& known_settings() {
    static const std::vector<KnownSetting> kSettings = [] {
        std::vector<KnownSetting> settings;
        // An entry keeps only a pointer to the key's characters, so the strings behind
        // stored_int_keys() must live as long as this static list.
        for (const std::string& key : stored_int_keys()) settings.push_back({key.c_str(), 'i'});
        return settings;
    }();
    return kSettings;
}

std::string nearest_key(const std::string& key, const std::vector<std::string>& candidates) {
    const std::string k = lower(key);
    std::string best;
    // Starts one above the largest distance allowed, because the comparison below is strict. A
    // six-letter key allows max(2, 6/3) = 2 edits, a twelve-letter key 4.
    std::size_t best_distance = std::max<std::size_t>(2, k.size() / 3) + 1;
    for (const std::string& c : candidates) {
        const std::size_t d = edit_distance(k, lower(c));
        // The second condition keeps short keys honest: "ab" and "xy" are 2 edits apart, within
        // the allowance, yet share nothing. On a tie the earlier candidate stays.
        if (d < best_distance && d < std::max<std::size_t>(k.size(), 1)) {
            best = c;
            best_distance = d;
        }
    }
    return best;
}

SweepAxis parse_sweep(const std::string& text) {
    // Splits at the first '=', so a value may itself contain one; a comma always separates values,
    // as there is no escape for it.
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos) throw SimulationInputError("--sweep " + text + ": takes KEY=v1,v2,...");
    SweepAxis axis;
    axis.spelled = text.substr(0, eq);
    if (axis.spelled.empty()) throw SimulationInputError("--sweep " + text + ": names no key before '='");
    const std::string values = text.substr(eq + 1);
    if (values.empty()) throw SimulationInputError("--sweep " + text + ": gives no values after '='");
    for (std::size_t start = 0;;) {
        const std::size_t comma = values.find(',', start);
        const std::string v = values.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Catches doubled and trailing commas alike: "K=1,,2" and "K=1," both fail at value 2.
        if (v.empty())
            throw SimulationInputError("--sweep " + text + ": value " + std::to_string(axis.values.size() + 1) +
                                       " is empty (values are separated by single commas)");
        axis.values.push_back(v);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // rfind with position 0 can match only at the start, which makes it a starts-with test. On a
    // mismatch the axis is left untouched, so the next prefix can be tried; when none fits, the
    // kind keeps its default, Remote.
    auto strip = [&](const std::string& prefix, OverrideKind kind) {
        if (axis.spelled.rfind(prefix, 0) != 0) return false;
        axis.kind = kind;
        axis.key = axis.spelled.substr(prefix.size());
        if (axis.key.empty()) throw SimulationInputError("--sweep " + text + ": names no key after '" + prefix + "'");
        return true;
    };
    if (!strip("profile:", OverrideKind::Profile) && !strip("setting:", OverrideKind::Setting)) axis.key = axis.spelled;
    return axis;
}

std::vector<Configuration> build_grid(const std::vector<SweepAxis>& axes, const SweepBase& base) {
    std::set<std::string> seen;
    std::size_t count = 1;
    std::vector<std::vector<json>> typed;
    for (const SweepAxis& axis : axes) {
        // Compares the full spelling, so a remote key and a stored setting of the same name count
        // as different axes.
        if (!seen.insert(axis.spelled).second) throw SimulationInputError("--sweep " + axis.spelled + ": the key is swept twice");
        check_key(axis, base);
        std::vector<json> values;
        for (const std::string& v : axis.values) values.push_back(typed_value(axis, base, v));
        typed.push_back(std::move(values));
        count *= axis.values.size();
        // Tested after every axis, so the product is stopped long before it could overflow and the
        // grid is never built at an excessive size.
        if (count > kMaxConfigurations)
            throw SimulationInputError("the sweep makes more than " + std::to_string(kMaxConfigurations) + " configurations");
    }
    std::vector<Configuration> grid;
    for (std::size_t i = 0; i < count; ++i) {
        Configuration c;
        // Reads `i` as a number whose digits are the value indices, the last axis being the lowest
        // digit. With axes of 2 and 3 values, i = 4 gives 4 % 3 = 1 for the last axis, then 4 / 3
        // = 1 and 1 % 2 = 1 for the first. i = 0 picks every axis's first value, which makes it
        // the baseline.
        std::size_t rest = i;
        std::vector<std::size_t> pick(axes.size());
        for (std::size_t a = axes.size(); a-- > 0;) {
            pick[a] = rest % axes[a].values.size();
            rest /= axes[a].values.size();
        }
        for (std::size_t a = 0; a < axes.size(); ++a) {
            c.values.push_back(axes[a].values[pick[a]]);
            c.overrides.push_back({axes[a].kind, axes[a].key, typed[a][pick[a]]});
            c.name += (a ? " " : "") + axes[a].spelled + "=" + axes[a].values[pick[a]];
        }
        // Without axes `count` stays 1, so the grid holds a single configuration with no
        // overrides.
        if (axes.empty()) c.name = base.name;
        grid.push_back(std::move(c));
    }
    // A profile value can be of the right type and still be refused (a fill rate of 2): ask the
    // sandbox's own parser now rather than in the first session.
    for (const Configuration& c : grid) {
        const bool touches_profile =
            std::any_of(c.overrides.begin(), c.overrides.end(), [](const Override& o) { return o.kind == OverrideKind::Profile; });
        if (!touches_profile) continue;
        try {
            // The complete patched document is parsed, so the values of several profile axes are
            // judged together and not one by one.
            sandbox::parse_profile(profile_with(base.profile, c).dump(), "profile");
        } catch (const sandbox::ProfileError& e) {
            throw SimulationInputError("--sweep: configuration '" + c.name + "' makes a profile the sandbox refuses: " + e.what());
        }
    }
    return grid;
}

// Applies only the Remote overrides, to a copy; profile values go through profile_with, and stored
// settings are left for the caller to write.
json remote_with(const json& remote, const Configuration& c) {
    json out = remote;
    for (const Override& o : c.overrides)
        if (o.kind == OverrideKind::Remote) out[o.key] = o.value;
    return out;
}

// Indexing by pointer would create a missing member instead of failing, so this relies on
// build_grid having confirmed that the path exists.
json profile_with(const json& profile, const Configuration& c) {
    json out = profile;
    for (const Override& o : c.overrides)
        if (o.kind == OverrideKind::Profile) out[json::json_pointer(o.key)] = o.value;
    return out;
}

// At a limit of 0.15, a measure of exactly 0.15 fails "<" and passes "<=". A NaN measure fails all
// four, since every such comparison with NaN is false.
bool Limit::holds(double v) const {
    switch (op) {
        case Op::Less: return v < value;
        case Op::LessEqual: return v <= value;
        case Op::Greater: return v > value;
        case Op::GreaterEqual: return v >= value;
    }
    return false;
}

Limit parse_limit(const std::string& text, const std::vector<std::string>& known_measures) {
    const std::size_t at = text.find_first_of("<>");
    if (at == std::string::npos)
        throw SimulationInputError("--limit " + text + ": takes MEASURE<VALUE (or <=, >, >=), e.g. time_in_ads<0.15");
    Limit limit;
    limit.text = text;
    limit.measure = text.substr(0, at);
    // The '=' must follow the sign directly. In "time_in_ads<=0.15" the sign is at 11, so the
    // value is read from 13; without the '=' it would be read from 12.
    const bool equal = at + 1 < text.size() && text[at + 1] == '=';
    limit.op = text[at] == '<' ? (equal ? Limit::Op::LessEqual : Limit::Op::Less)
                               : (equal ? Limit::Op::GreaterEqual : Limit::Op::Greater);
    const std::string value = text.substr(at + (equal ? 2 : 1));
    if (limit.measure.empty()) throw SimulationInputError("--limit " + text + ": names no measure");
    const auto v = finite_number(value);
    if (!v) throw SimulationInputError("--limit " + text + ": '" + value + "' is not a number");
    limit.value = *v;
    // The name is matched exactly, blanks included: "time_in_ads <0.15" is refused because of the
    // trailing space in the measure.
    if (std::find(known_measures.begin(), known_measures.end(), limit.measure) == known_measures.end())
        throw SimulationInputError("--limit " + text + ": unknown measure '" + limit.measure + "'" +
                                   did_you_mean(limit.measure, known_measures));
    return limit;
}

}  // namespace brickyard::sim
