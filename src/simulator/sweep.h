// The configurations of a simulation: the grid of `--sweep KEY=v1,v2` axes (every combination,
// the first value of every axis first), each value checked against the key it sets before any
// session runs, and the `--limit MEASURE<VALUE` annoyance limits of the ranking.
//
// A key is spelt one of three ways:
// - `AdInter`                            a remote configuration key of the base remote file;
// - `profile:/admob/formats/banner/fill` a value of the behaviour profile, by JSON pointer;
// - `setting:InterInterval`              a stored setting of the player's store, written into
//                                        each player's store before its first session.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace brickyard::sim {

// Bad simulation input found before any session runs; the message says what and how to mend it.
struct SimulationInputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class OverrideKind { Remote, Profile, Setting };

struct SweepAxis {
    OverrideKind kind = OverrideKind::Remote;
    std::string key;                   // without its "profile:" or "setting:" prefix
    std::string spelled;               // as given, e.g. "profile:/admob/formats/banner/fill"
    std::vector<std::string> values;   // as given
};

// "KEY=v1,v2,...": throws SimulationInputError for no '=', no key, no value, an empty value.
SweepAxis parse_sweep(const std::string& text);

// One value a configuration sets.
struct Override {
    OverrideKind kind = OverrideKind::Remote;
    std::string key;
    nlohmann::json value;   // typed as the key's base value (bool, number, whole number, text)
};

struct Configuration {
    std::string name;                  // "AdInter=true GamePlayAdTime=90"; the base file's name when nothing is swept
    std::vector<std::string> values;   // one text per axis
    std::vector<Override> overrides;   // one per axis
};

// What the keys may be: the base remote configuration and behaviour profile.
struct SweepBase {
    nlohmann::json remote;
    nlohmann::json profile;
    std::string name;   // the configuration's name when nothing is swept
};

// The stored settings a sweep may set and their types ("i" whole number, "f" number, "s" text).
struct KnownSetting {
    const char* key;
    char type;
};
const std::vector<KnownSetting>& known_settings();

// Every combination of the axes' values, the last axis changing fastest; the first is the
// baseline. Checks each key and value (unknown key with the nearest known one, wrong type,
// a profile the sandbox would refuse, the same key twice) and throws SimulationInputError.
std::vector<Configuration> build_grid(const std::vector<SweepAxis>& axes, const SweepBase& base);

// The base documents with a configuration's overrides applied.
nlohmann::json remote_with(const nlohmann::json& remote, const Configuration& c);
nlohmann::json profile_with(const nlohmann::json& profile, const Configuration& c);

// The closest of `candidates` to `key` (case-insensitive edit distance), or empty when none is
// close enough to be a likely misspelling.
std::string nearest_key(const std::string& key, const std::vector<std::string>& candidates);

struct Limit {
    enum class Op { Less, LessEqual, Greater, GreaterEqual };
    std::string measure;
    Op op = Op::Less;
    double value = 0;
    std::string text;   // as given, "time_in_ads<0.15"
    bool holds(double v) const;
};

// "MEASURE<VALUE", "<=", ">", ">=", checked against the measures the sessions report.
Limit parse_limit(const std::string& text, const std::vector<std::string>& known_measures);

}  // namespace brickyard::sim
