/*
 * Checks a player's behaviour settings as they arrive in JSON and stores them in a PlayerModel,
 * driven by one static table. parse_player_model() turns away unknown keys first, then walks the
 * table and demands each entry; read_field() picks the range or the number reader by the type of
 * the member an entry points to. load_player_model() hands a file's JSON to that parser, and
 * apply_player_overrides() sends single values by path through the same readers, so the same
 * limits hold on both ways in.
 */
#include "simulator/player_model.h"

#include <cmath>
#include <map>
#include <variant>

#include "json/bounded_json.h"

namespace brickyard::sim {

namespace {

using nlohmann::json;

// Ties a JSON path (group and name) to the member it fills and the limits its value must meet.
struct FieldSpec {
    const char* group;
    const char* name;
    FieldKind kind;
    // The alternative held here, not `kind`, decides how read_field() reads the value, so the two
    // must agree in every row.
    std::variant<double PlayerModel::*, Range PlayerModel::*> member;
    // Holds for both ends of a range; the lower limit is 0 for every field.
    double max;             // largest value allowed
    bool whole = false;     // ranges of counts
};

// A new PlayerModel member needs a row here to be read, required and open to overrides; without
// one it silently keeps its default. The table is a function static, so the pointers find_spec()
// returns into it stay valid.
const std::vector<FieldSpec>& specs() {
    static const std::vector<FieldSpec> table = {
        {"sessions", "count", FieldKind::Range, &PlayerModel::sessions, 1000, true},
        {"sessions", "days_apart", FieldKind::Range, &PlayerModel::days_apart, 365},
        {"sessions", "minutes", FieldKind::Range, &PlayerModel::session_minutes, 24 * 60},
        {"screens", "think_seconds", FieldKind::Range, &PlayerModel::think_seconds, 3600},
        {"screens", "read_privacy", FieldKind::Probability, &PlayerModel::read_privacy, 1},
        {"screens", "accept_offer", FieldKind::Probability, &PlayerModel::accept_offer, 1},
        {"screens", "open_engagement", FieldKind::Probability, &PlayerModel::open_engagement, 1},
        {"screens", "claim_daily", FieldKind::Probability, &PlayerModel::claim_daily, 1},
        {"screens", "open_settings", FieldKind::Probability, &PlayerModel::open_settings, 1},
        {"screens", "exit_and_stay", FieldKind::Probability, &PlayerModel::exit_and_stay, 1},
        {"gameplay", "pause_per_minute", FieldKind::Rate, &PlayerModel::pause_per_minute, 60},
        {"gameplay", "fail_per_minute", FieldKind::Rate, &PlayerModel::fail_per_minute, 60},
        {"gameplay", "complete_per_minute", FieldKind::Rate, &PlayerModel::complete_per_minute, 60},
        {"gameplay", "resume", FieldKind::Probability, &PlayerModel::resume, 1},
        {"gameplay", "replay", FieldKind::Probability, &PlayerModel::replay, 1},
        {"ads", "reaction_seconds", FieldKind::Range, &PlayerModel::reaction_seconds, 3600},
        {"ads", "close_early", FieldKind::Probability, &PlayerModel::close_early, 1},
        {"ads", "close_early_after_seconds", FieldKind::Range, &PlayerModel::close_early_after, 3600},
        {"ads", "tap", FieldKind::Probability, &PlayerModel::tap_ad, 1},
        {"leaving", "per_minute", FieldKind::Rate, &PlayerModel::leave_per_minute, 60},
        {"leaving", "away_seconds", FieldKind::Range, &PlayerModel::away_seconds, 7 * 86400},
        {"device", "offline", FieldKind::Probability, &PlayerModel::offline, 1},
        {"device", "memory_mb", FieldKind::Range, &PlayerModel::memory_mb, 1 << 20, true},
    };
    return table;
}

// Adds the "$." itself, so callers pass a bare path: "ads.tap" gives "player model: $.ads.tap:
// missing".
[[noreturn]] void fail(std::string_view source, const std::string& path, const std::string& what) {
    throw PlayerModelError(std::string(source) + ": $." + path + ": " + what);
}

double read_number(const json& j, std::string_view source, const std::string& path, const FieldSpec& f) {
    if (!j.is_number()) fail(source, path, "expected a number");
    const double v = j.get<double>();
    // Written as a negated "inside" test so that NaN, which fails every comparison, is refused
    // too.
    if (!(v >= 0 && v <= f.max)) fail(source, path, "out of range (0 to " + json(f.max).dump() + ")");
    // 2.5 for sessions.count lies within 0 to 1000 but differs from its floor, 2, and is refused.
    if (f.whole && v != std::floor(v)) fail(source, path, "expected a whole number");
    return v;
}

// A range is [min, max]; one number stands for a range of one value.
Range read_range(const json& j, std::string_view source, const std::string& path, const FieldSpec& f) {
    if (j.is_number()) {
        const double v = read_number(j, source, path, f);
        return {v, v};
    }
    if (!j.is_array() || j.size() != 2) fail(source, path, "expected a number or [min, max]");
    // Both ends pass the field's own limits before they are compared, and an error names the end,
    // as in "sessions.count[1]". [5, 3] gets this far and fails below; [3, 3] is accepted.
    const Range r{read_number(j[0], source, path + "[0]", f), read_number(j[1], source, path + "[1]", f)};
    if (r.max < r.min) fail(source, path, "max is below min");
    return r;
}

void read_field(PlayerModel& model, const FieldSpec& f, const json& value, std::string_view source) {
    const std::string path = std::string(f.group) + "." + f.name;
    // get_if gives null when the row points to a plain double, which leaves the single-number
    // reader; there a [min, max] array is an error.
    if (auto* range = std::get_if<Range PlayerModel::*>(&f.member))
        model.*(*range) = read_range(value, source, path, f);
    else
        model.*std::get<double PlayerModel::*>(f.member) = read_number(value, source, path, f);
}

// Needs the full "group.name" spelling; returns null for an unknown path and leaves the error to
// the caller, who knows the source.
const FieldSpec* find_spec(std::string_view path) {
    for (const FieldSpec& f : specs())
        if (path == std::string(f.group) + "." + f.name) return &f;
    return nullptr;
}

}  // namespace

const std::vector<PlayerField>& player_fields() {
    // Built once from the table on the first call, so the list keeps the table's order and cannot
    // drift from what the parser accepts.
    static const std::vector<PlayerField> fields = [] {
        std::vector<PlayerField> out;
        for (const FieldSpec& f : specs()) out.push_back({std::string(f.group) + "." + f.name, f.kind});
        return out;
    }();
    return fields;
}

PlayerModel parse_player_model(std::string_view json_text, std::string_view source) {
    bounded_json::Problem problem;
    auto parsed = bounded_json::parse(json_text, problem);
    if (!parsed) throw PlayerModelError(std::string(source) + ": not valid JSON (" + problem.describe() + ")");
    const json& root = *parsed;
    // Thrown directly because fail() would write "$." for the root, which has no path.
    if (!root.is_object()) throw PlayerModelError(std::string(source) + ": $: expected an object");

    std::map<std::string, bool, std::less<>> known_groups;
    for (const FieldSpec& f : specs()) known_groups[f.group] = true;
    // Unknown keys are looked for before missing ones, so a misspelt "ads.tpa" is reported as
    // unknown and not as a missing "ads.tap". This pass also proves that each group present is an
    // object, which the lookups below rely on.
    for (auto& [group, value] : root.items()) {
        if (!known_groups.contains(group)) fail(source, group, "unknown key");
        if (!value.is_object()) fail(source, group, "expected an object");
        for (auto& [name, field] : value.items())
            if (!find_spec(group + "." + name)) fail(source, group + "." + name, "unknown key");
    }
    PlayerModel model;
    for (const FieldSpec& f : specs()) {
        const std::string path = std::string(f.group) + "." + f.name;
        // The group is tested before it is indexed, because operator[] on a const json needs the
        // key to exist.
        if (!root.contains(f.group) || !root[f.group].contains(f.name)) fail(source, path, "missing");
        read_field(model, f, root[f.group][f.name], source);
    }
    // The table only sets 0 as the lower limit, so [0, 5] passes read_range() and is stopped here.
    // Testing min is enough, since max is known not to be below it.
    if (model.sessions.min < 1) fail(source, "sessions.count", "a player has at least one session");
    if (model.session_minutes.min <= 0) fail(source, "sessions.minutes", "a session lasts more than 0 minutes");
    return model;
}

PlayerModel load_player_model(const std::filesystem::path& path) {
    bounded_json::Problem problem;
    auto parsed = bounded_json::parse_file(path, problem);
    // A problem with a line number is a syntax error in the text; without one, the bare reason is
    // given.
    if (!parsed)
        throw PlayerModelError(path.string() + ": " + (problem.line ? "not valid JSON (" + problem.describe() + ")" : problem.reason));
    // Goes through text again so that files and strings share one set of checks, with the path as
    // the source in messages.
    return parse_player_model(parsed->dump(), path.string());
}

std::filesystem::path default_player_model_path(const std::filesystem::path& assets_dir) {
    return assets_dir / "simulator" / "player.json";
}

// Changes the model in place, in list order: a later override of the same path wins, and those
// applied before a throwing one remain.
void apply_player_overrides(PlayerModel& model, const std::vector<std::pair<std::string, json>>& overrides) {
    for (const auto& [path, value] : overrides) {
        const FieldSpec* f = find_spec(path);
        if (!f) throw PlayerModelError("player model override: $." + path + ": unknown key");
        read_field(model, *f, value, "player model override");
    }
    // Repeats the parser's two extra checks, once all overrides are in, so only the final values
    // count.
    if (model.sessions.min < 1) fail("player model override", "sessions.count", "a player has at least one session");
    if (model.session_minutes.min <= 0) fail("player model override", "sessions.minutes", "a session lasts more than 0 minutes");
}

}  // namespace brickyard::sim
