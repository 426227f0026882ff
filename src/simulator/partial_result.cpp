/*
 * Writes and reads the result of one shard as text with one JSON object per line: a header, one
 * line per player job, and an end line. The writers must be called in that order, because
 * read_partial takes the first line as the header and checks every job line against it. The header
 * fields that do not depend on the shard's index also feed the fingerprint. Reading either returns
 * a complete Partial or throws, so a file cut short is not taken for a finished one.
 */
#include "simulator/partial_result.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "json/bounded_json.h"
#include "simulator/sweep.h"

namespace brickyard::sim {

namespace {

using nlohmann::json;

// JSON has no NaN or infinity; they travel as strings so every double reads back as it was.
json number(double v) {
    if (std::isfinite(v)) return v;
    // NaN is tested first: v > 0 is false for it, so it would otherwise be written as "-inf".
    return std::isnan(v) ? "nan" : (v > 0 ? "inf" : "-inf");
}

double number_of(const json& j) {
    if (j.is_number()) return j.get<double>();
    if (j == "nan") return std::numeric_limits<double>::quiet_NaN();
    if (j == "inf") return std::numeric_limits<double>::infinity();
    if (j == "-inf") return -std::numeric_limits<double>::infinity();
    throw std::runtime_error("not a number: " + j.dump());
}

// The fields shards of one run have in common. The shard count is here but the index is not, so
// shards 0/4 and 1/4 of the same run get equal fingerprints. The full content of each input file
// is included, so an edited file changes the fingerprint even under the same name. A field added
// here changes the fingerprint too.
json shared_fields(const PartialHeader& h) {
    json inputs = json::array();
    for (const InputFile& f : h.inputs) inputs.push_back({{"role", f.role}, {"name", f.name}, {"content", f.content}});
    return {{"format", h.format},         {"version", h.version}, {"shards", h.shard.count},
            {"seed", h.seed},             {"players", h.players}, {"sessions_per_player", h.sessions_per_player},
            {"minutes", number(h.minutes)}, {"sweeps", h.sweeps}, {"limits", h.limits},
            {"objective", h.objective},   {"minimise", h.minimise}, {"allow_faults", h.allow_faults},
            {"events", h.events},         {"inputs", inputs},
            {"configurations", h.configurations}};
}

// FNV-1a: a digest to tell runs apart, not a protection against forgery.
std::string digest(const std::string& text) {
    std::uint64_t h = 14695981039346656037ull;
    // Going through unsigned char gives bytes above 127 the same value whether or not the
    // platform's char is signed.
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

json record_json(const SessionRecord& r) {
    // Measures are written as [name, value] pairs in an array, which keeps their order; a JSON
    // object would sort them by name.
    json measures = json::array();
    for (const auto& [name, value] : r.measures) measures.push_back({name, number(value)});
    json events = json::array();
    for (const SessionEvent& e : r.events) events.push_back({number(e.time), e.kind, e.name, e.detail, number(e.value)});
    return {{"session", r.session}, {"start_day", number(r.start_day)}, {"seconds", number(r.seconds)},
            {"measures", measures}, {"events", events}};
}

// The reverse of record_json, which leaves out configuration and player: they stand once on the
// job line and are passed in here. Events are read by position, so the order of the five elements
// must match the writer's.
SessionRecord record_of(const json& j, std::size_t configuration, std::size_t player) {
    SessionRecord r;
    r.configuration = configuration;
    r.player = player;
    r.session = j.at("session").get<std::size_t>();
    r.start_day = number_of(j.at("start_day"));
    r.seconds = number_of(j.at("seconds"));
    for (const json& m : j.at("measures")) r.measures.emplace_back(m.at(0).get<std::string>(), number_of(m.at(1)));
    for (const json& e : j.at("events"))
        r.events.push_back(SessionEvent{number_of(e.at(0)), e.at(1).get<std::string>(), e.at(2).get<std::string>(),
                                        e.at(3).get<std::string>(), number_of(e.at(4))});
    return r;
}

}  // namespace

Shard parse_shard(const std::string& text) {
    const std::size_t slash = text.find('/');
    auto whole = [](const std::string& s, long long& out) {
        // Six digits at most, so stoll cannot overflow and the casts to int below keep the value.
        // Signs and spaces are refused as well.
        if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos) return false;
        out = std::stoll(s);
        return true;
    };
    long long index = 0, count = 0;
    // "2/8" gives index 2 of 8. "8/8" fails on the range, "0/0" on the count, and "1/2/3" because
    // the text after the first slash, "2/3", is not all digits.
    if (slash == std::string::npos || !whole(text.substr(0, slash), index) || !whole(text.substr(slash + 1), count) || count < 1 ||
        index >= count)
        throw SimulationInputError("--shard " + text + ": give I/N with N from 1 up and I from 0 to N-1");
    return Shard{static_cast<int>(index), static_cast<int>(count)};
}

// Stable for equal headers, since nlohmann's json keeps object keys sorted and dump() therefore
// writes them in one order.
std::string PartialHeader::fingerprint() const { return digest(shared_fields(*this).dump()); }

void write_partial_header(std::ostream& out, const PartialHeader& h) {
    json j = shared_fields(h);
    // This key marks the file as a partial result and is where read_partial takes the format from.
    j["brickyard_partial"] = h.format;
    j["shard"] = h.shard.index;
    out << j.dump() << "\n";
}

// `jobs` must equal the number of write_partial_records calls before it, or read_partial refuses
// the file. The machine time stands here and not among the shared fields, so it does not affect
// the fingerprint.
void write_partial_end(std::ostream& out, std::size_t jobs, double machine_seconds) {
    out << json{{"end", true}, {"jobs", jobs}, {"machine_seconds", number(machine_seconds)}}.dump() << "\n";
}

// dump() without indentation escapes line breaks inside strings, so a job stays on one line, as
// the line-by-line reader needs.
void write_partial_records(std::ostream& out, const PlayerRecords& p) {
    json records = json::array();
    for (const SessionRecord& r : p.records) records.push_back(record_json(r));
    out << json{{"configuration", p.configuration}, {"player", p.player}, {"records", records}}.dump() << "\n";
}

Partial read_partial(std::istream& in, const std::string& where) {
    Partial partial;
    std::string line;
    std::size_t number_of_line = 0;
    bool ended = false;
    auto fail = [&](const std::string& what) -> std::runtime_error {
        return std::runtime_error(where + ": line " + std::to_string(number_of_line) + ": " + what);
    };
    while (std::getline(in, line)) {
        ++number_of_line;
        bounded_json::Problem problem;
        std::optional<json> j = bounded_json::parse(line, problem);
        if (!j || !j->is_object()) throw fail(j ? "not a JSON object" : problem.describe());
        // at() and get() throw nlohmann exceptions for a missing key or a wrong type; the catch
        // below adds the source and line number. What fail builds is a plain std::runtime_error,
        // so it passes that catch unchanged.
        try {
            // Tested before the line's kind, so a second end line is refused too.
            if (ended) throw fail("text after the end line");
            if (number_of_line > 1 && j->contains("end")) {
                ended = true;
                partial.header.machine_seconds = number_of(j->at("machine_seconds"));
                // Finds whole job lines that were lost or added: an end line saying 5 after 4 job
                // lines throws.
                if (j->at("jobs").get<std::size_t>() != partial.jobs.size())
                    throw fail("the end line counts " + j->at("jobs").dump() + " player jobs, the file holds " +
                               std::to_string(partial.jobs.size()));
                continue;
            }
            if (number_of_line == 1) {
                if (!j->contains("brickyard_partial")) throw fail("not a partial result of brickyard simulate --shard");
                PartialHeader& h = partial.header;
                h.format = j->at("brickyard_partial").get<int>();
                // Checked before the other fields are read, so another format is reported by its
                // number and not as a missing key.
                if (h.format != 1) throw fail("partial format " + std::to_string(h.format) + " is not one this version reads");
                h.version = j->at("version").get<std::string>();
                h.shard = Shard{j->at("shard").get<int>(), j->at("shards").get<int>()};
                if (h.shard.count < 1 || h.shard.index < 0 || h.shard.index >= h.shard.count) throw fail("shard index out of range");
                h.seed = j->at("seed").get<std::uint64_t>();
                h.players = j->at("players").get<int>();
                h.sessions_per_player = j->at("sessions_per_player").get<int>();
                h.minutes = number_of(j->at("minutes"));
                h.sweeps = j->at("sweeps").get<std::vector<std::string>>();
                h.limits = j->at("limits").get<std::vector<std::string>>();
                h.objective = j->at("objective").get<std::string>();
                h.minimise = j->at("minimise").get<bool>();
                h.allow_faults = j->at("allow_faults").get<bool>();
                h.events = j->at("events").get<std::string>();
                for (const json& f : j->at("inputs"))
                    h.inputs.push_back(InputFile{f.at("role").get<std::string>(), f.at("name").get<std::string>(),
                                                 f.at("content").get<std::string>()});
                h.configurations = j->at("configurations").get<std::vector<std::string>>();
                continue;
            }
            PlayerRecords p;
            p.configuration = j->at("configuration").get<std::size_t>();
            p.player = j->at("player").get<std::size_t>();
            // Keeps the indexes usable by whoever merges the shards: the configuration must be one
            // the header lists, and the player one that this shard plays.
            if (p.configuration >= partial.header.configurations.size() ||
                p.player >= static_cast<std::size_t>(partial.header.players) || !partial.header.shard.plays(p.player))
                throw fail("player " + std::to_string(p.player) + " of configuration " + std::to_string(p.configuration) +
                           " does not belong to shard " + std::to_string(partial.header.shard.index) + "/" +
                           std::to_string(partial.header.shard.count));
            for (const json& r : j->at("records")) p.records.push_back(record_of(r, p.configuration, p.player));
            partial.jobs.push_back(std::move(p));
        } catch (const nlohmann::json::exception& e) {
            throw fail(std::string("malformed: ") + e.what());
        }
    }
    if (number_of_line == 0) throw std::runtime_error(where + ": empty, not a partial result");
    // Catches a file cut off exactly between two lines, where every line read so far is valid. A
    // shard without jobs still passes, with a header and an end line that counts 0.
    if (!ended) throw std::runtime_error(where + ": incomplete (no end line): the shard did not finish writing it");
    return partial;
}

}  // namespace brickyard::sim
