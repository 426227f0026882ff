/*
 * Plays simulated players through each configuration of a sweep and turns their sessions into
 * reports, either in one process or split into shards that are merged later. Both entry points go
 * through prepare(), which validates the options and writes the per-configuration files into a
 * temporary work folder that has to live until the last session ends. A direct run feeds the
 * session records to the events file and the figure collector as players finish, while a shard
 * stores them in a partial file instead. The merge rebuilds the options and input files from the
 * partial headers, calls prepare() again and feeds the stored records through the same collector
 * and write_reports(). Configurations are known throughout by their index in the grid, so that
 * order must not change between the steps.
 */
#include "simulator/simulate.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/installation.h"
#include "engine/settings_sqlite.h"
#include "json/bounded_json.h"
#include "platform/engine/version.h"
#include "simulator/ad_simulator.h"
#include "game/game.h"
#include "game/interrupt.h"
#include "game/progress.h"
#include "simulator/report_csv.h"
#include "simulator/report_figures.h"
#include "simulator/report_html.h"
#include "simulator/report_ranking.h"
#include "simulator/report_text.h"
#include "simulator/sweep.h"
#include "simulator/parallel_runner.h"
#include "simulator/partial_result.h"
#include "simulator/player_model.h"
#include "simulator/session_measures.h"
#include "game/temp_dir.h"
#include "simulator/timeline_picture.h"

namespace brickyard {

namespace {

using nlohmann::json;
using sim::Configuration;
using sim::OverrideKind;
using sim::SimulationInputError;

// Ctrl-C between sessions: the work folder goes with the unwinding.
struct Interrupted : std::runtime_error {
    Interrupted() : std::runtime_error("interrupted") {}
};

// Ad formats served per session and second at most (every slot filling every second), for the
// bound of the revenue columns.
constexpr double kSlotsPerSecond = 9;

// A nonzero problem.line means the text itself failed to parse, and the message says where;
// otherwise the reason stands alone. Arrays and bare values are refused too, because the callers
// look up keys at once.
json read_json_object(const std::filesystem::path& path) {
    bounded_json::Problem problem;
    auto j = bounded_json::parse_file(path, problem);
    if (!j) throw std::runtime_error(path.string() + ": " + (problem.line ? "not valid JSON (" + problem.describe() + ")" : problem.reason));
    if (!j->is_object()) throw std::runtime_error(path.string() + ": not a JSON object");
    return std::move(*j);
}

// A missing "ad_profile", or one that is not a string, falls back to ads/default.json in the
// assets folder. The remote configuration below has no such fallback and throws instead.
std::filesystem::path default_profile(const json& installation, const std::filesystem::path& assets) {
    if (installation.contains("ad_profile") && installation["ad_profile"].is_string())
        return engine::resolve_asset_path(installation["ad_profile"].get<std::string>(), assets);
    return assets / "ads" / "default.json";
}

std::filesystem::path default_remote_config(const json& installation, const std::filesystem::path& assets) {
    if (!installation.contains("remote_config_source") || !installation["remote_config_source"].is_string())
        throw std::runtime_error("the bundled installation names no remote configuration; give --remote-config FILE");
    // A relative source names a file next to the installation file.
    return engine::resolve_asset_path(installation["remote_config_source"].get<std::string>(), assets / "installation");
}

// The largest revenue of one impression the profile allows (its "revenue" numbers and ranges).
double largest_impression_revenue(const json& profile) {
    // Stays 0 when no format names a revenue. Sizes are compared without their sign, so a range
    // [0.002, 0.015] counts as 0.015.
    double largest = 0;
    for (const char* network : {"admob", "applovin"}) {
        if (!profile.contains(network) || !profile[network].contains("formats")) continue;
        for (const auto& [format, behaviour] : profile[network]["formats"].items()) {
            if (!behaviour.contains("revenue")) continue;
            const json& r = behaviour["revenue"];
            if (r.is_number()) largest = std::max(largest, std::fabs(r.get<double>()));
            if (r.is_array())
                for (const json& v : r)
                    if (v.is_number()) largest = std::max(largest, std::fabs(v.get<double>()));
        }
    }
    return largest;
}

// The report adds revenue in one currency; AdMob may pay in another, and the profile has no
// rate to convert it.
// The report adds revenue in US dollars: a network that pays in another currency needs its rate
// in the profile's "usd_rates". Returns the largest rate in use (1 when everything is in USD).
double check_currency(const json& profile, const std::string& where) {
    // A profile without an AdMob currency counts as paying in USD.
    if (!profile.contains("admob") || !profile["admob"].contains("currency") || profile["admob"]["currency"] == "USD") return 1;
    const json& currency = profile["admob"]["currency"];
    // The is_string() test has to come first: get<std::string>() throws nlohmann's own type error
    // on anything else, and the user would miss the message below.
    if (currency.is_string() && profile.contains("usd_rates") && profile["usd_rates"].contains(currency.get<std::string>()) &&
        profile["usd_rates"][currency.get<std::string>()].is_number())
        return std::max(1.0, profile["usd_rates"][currency.get<std::string>()].get<double>());
    throw SimulationInputError(where + ": AdMob pays in " + currency.dump() + " and the profile's \"usd_rates\" gives no rate to USD; "
                               "the report adds revenue in one currency");
}

struct PreparedConfiguration {
    Configuration configuration;
    // The installation file always lies in the work folder. The remote configuration lies there
    // only when the sweep changes it, and is otherwise the user's own file.
    std::filesystem::path installation, remote_config;
    std::vector<sim::Override> settings;   // written into each player's store before its first session
};

// The outcome of prepare(), read by the worker threads and the reports without further changes.
// The index in `configurations` is the number that PlayerJob and SessionRecord carry.
struct Prepared {
    std::filesystem::path assets;
    std::filesystem::path remote_file, profile_file, player_file;   // the inputs as resolved
    std::vector<sim::SweepAxis> axes;
    std::vector<PreparedConfiguration> configurations;
    std::vector<sim::Limit> limits;
    sim::NumberColumns columns;
    sim::PlayerModel model;
};

// Reads the inputs and checks every sweep, limit and the objective; writes each
// configuration's files into `work`. Nothing runs yet.
Prepared prepare(const SimulateOptions& o, const std::filesystem::path& work) {
    Prepared p;
    p.assets = o.assets_dir.empty() ? default_assets_dir() : o.assets_dir;
    json installation = read_json_object(p.assets / "installation" / "default.json");
    const std::filesystem::path profile_file = o.profile.empty() ? default_profile(installation, p.assets) : o.profile;
    const std::filesystem::path remote_file = o.remote_config.empty() ? default_remote_config(installation, p.assets) : o.remote_config;
    p.remote_file = remote_file;
    p.profile_file = profile_file;
    sim::SweepBase base{read_json_object(remote_file), read_json_object(profile_file), remote_file.filename().string()};

    // Axes are parsed before the grid is built, as the grid combines their values on top of the
    // base files read above.
    for (const std::string& s : o.sweeps) p.axes.push_back(sim::parse_sweep(s));
    const std::vector<Configuration> grid = sim::build_grid(p.axes, base);

    // Limits and the objective may name a measure of one session or one of a player's day, so both
    // sets of names go into the list that they are checked against.
    std::vector<std::string> measures = sim::session_measure_names();
    for (const std::string& m : sim::player_day_measures(measures)) measures.push_back(m);
    // The objective may carry its direction as a minus; only the bare name is looked up here, and
    // write_reports() uses the direction.
    const std::string objective = sim::objective_direction(o.objective).first;
    if (std::find(measures.begin(), measures.end(), objective) == measures.end()) {
        const std::string near = sim::nearest_key(objective, measures);
        throw SimulationInputError("--objective " + o.objective + ": unknown measure" +
                                   (near.empty() ? std::string() : " (did you mean '" + near + "'?)"));
    }
    for (const std::string& l : o.limits) p.limits.push_back(sim::parse_limit(l, measures));

    // The largest revenue of one impression over all configurations, in dollars. Revenue and rate
    // are multiplied per configuration before taking the maximum, since a sweep may change either.
    double largest = 0;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        PreparedConfiguration c;
        c.configuration = grid[i];
        const json profile = sim::profile_with(base.profile, grid[i]);
        // Checked on the profile with its overrides applied, because a sweep may change the
        // currency or its rate. With several configurations the message names the one at fault
        // rather than the file.
        const double rate = check_currency(profile, grid.size() == 1 ? profile_file.string() : "configuration '" + grid[i].name + "'");
        largest = std::max(largest, largest_impression_revenue(profile) * rate);

        // Absolute, because the path is stored in an installation file in another folder, where a
        // path relative to the current folder would lose its meaning.
        std::filesystem::path profile_path = std::filesystem::absolute(profile_file);
        // Configurations that leave the profile as it is share the input file; only a changed one
        // gets its own copy, numbered by its grid index.
        if (profile != base.profile) {
            profile_path = work / ("profile_" + std::to_string(i) + ".json");
            // The temporary stream closes at the end of the statement, so the file is complete on
            // disk before a game opens it.
            std::ofstream(profile_path) << profile.dump(2);
        }
        // Written for every configuration, even an unchanged one, since "ad_profile" must point to
        // the profile chosen above. The remote configuration is not put in here; it reaches the
        // game through SessionSetup.
        json inst = installation;
        inst["ad_profile"] = profile_path.string();
        c.installation = work / ("installation_" + std::to_string(i) + ".json");
        std::ofstream(c.installation) << inst.dump(2);

        c.remote_config = std::filesystem::absolute(remote_file);
        const json remote = sim::remote_with(base.remote, grid[i]);
        if (remote != base.remote) {
            c.remote_config = work / ("remote_config_" + std::to_string(i) + ".json");
            std::ofstream(c.remote_config) << remote.dump(2);
        }
        // Overrides of settings belong to no input file. They are kept aside for write_settings(),
        // which puts them into each player's own store.
        for (const sim::Override& ov : grid[i].overrides)
            if (ov.kind == OverrideKind::Setting) c.settings.push_back(ov);
        // Pushed in grid order, so index i means the same configuration here, in the jobs and in
        // the file names above.
        p.configurations.push_back(std::move(c));
    }
    p.player_file = o.player.empty() ? sim::default_player_model_path(p.assets) : o.player;
    p.model = sim::load_player_model(p.player_file);
    if (o.sessions_per_player > 0) {
        // A fixed number of sessions a day apart instead of the model's schedule.
        const int k = o.sessions_per_player;
        // Both ends of each range are equal, which leaves the model no choice: k = 3 gives a count
        // of [3, 3] and gaps of [1, 1] day. This has to follow the loading of the model and
        // precede the bound below, which reads sessions.max.
        sim::apply_player_overrides(p.model, {{"sessions.count", json::array({k, k})}, {"sessions.days_apart", json::array({1, 1})}});
    }
    // Without --minutes the longest session that the model allows is taken, so the bound holds for
    // shorter ones as well.
    const double minutes = o.minutes > 0 ? o.minutes : p.model.session_minutes.max;
    // An upper bound on one player's revenue, from which the number format is chosen before any
    // result exists. With 0.02 dollars per impression, 10 minutes and at most 3 sessions it is
    // 0.02 * 9 * 10 * 60 * 3 = 324 dollars.
    p.columns = sim::choose_columns(largest * kSlotsPerSecond * minutes * 60 * p.model.sessions.max);
    return p;
}

// Must run after the data folder is made and before the player's first session, so that the game
// starts with these values. The store is a local object and is gone again when the function
// returns, before the game starts.
void write_settings(const std::filesystem::path& data_dir, const std::vector<sim::Override>& settings) {
    if (settings.empty()) return;
    engine::SqliteSettings store(data_dir);
    for (const sim::Override& s : settings) {
        // The integer test comes first because is_number() is true for integers too: 3 is stored
        // as an int, 3.0 as a float, and what is not a number as a string.
        const bool stored = s.value.is_number_integer() ? store.set_int(s.key, s.value.get<int>())
                            : s.value.is_number()       ? store.set_float(s.key, s.value.get<float>())
                                                        : store.set_string(s.key, s.value.get<std::string>());
        if (!stored) throw std::runtime_error("cannot store the setting " + s.key + " in " + data_dir.string());
    }
}

// One configuration gives plain names such as timeline.png; with several, the index counts from 1,
// so configuration 0 becomes timeline-1.png.
std::string file_for_configuration(std::size_t c, std::size_t count, const char* stem, const char* extension) {
    return count == 1 ? std::string(stem) + extension : std::string(stem) + "-" + std::to_string(c + 1) + extension;
}

}  // namespace

// Runs `run` for each job on up to `threads` threads and hands each player's records to `deliver`.
// A failed player is noted and reported by an exception after the others, so `deliver` may already
// have taken many records when this throws.
void run_player_jobs(const std::vector<PlayerJob>& jobs, const PlayerRunner& run, const RecordSink& deliver, int threads) {
    // A game per core: each game runs its worker pools' jobs on its own thread, the same for any
    // --threads, so a session meets the same world at the same frame whatever the number of
    // threads. Its frames wait for those jobs anyway: a worker thread would only add a hand-over.
    const sim::PoolThreadsPerGame jobs_on_the_games_thread(platform::kJobsOnSubmittingThread);
    sim::ParallelOptions parallel;
    parallel.threads = threads;
    // Polled by the runner so that Ctrl-C ends the run early; the exception itself is thrown
    // further down, on the calling thread.
    parallel.stop = [] { return InterruptGuard::interrupted(); };
    std::vector<std::string> failures;
    const std::function<std::vector<sim::SessionRecord>(std::size_t)> job = [&](std::size_t i) { return run(jobs[i]); };
    // Neither the failure list nor `deliver` takes a lock, so this callback relies on being called
    // for one outcome at a time.
    sim::run_in_parallel<std::vector<sim::SessionRecord>>(jobs.size(), job, [&](sim::JobOutcome<std::vector<sim::SessionRecord>>&& outcome) {
        const PlayerJob& j = jobs[outcome.index];
        // An outcome without a result carries the error text of its job. Returning here keeps
        // partial data of that player out of the figures.
        if (!outcome.result) {
            failures.push_back("player " + std::to_string(j.player) + " of configuration " + std::to_string(j.configuration + 1) + ": " + outcome.error);
            return;
        }
        deliver(j, std::move(*outcome.result));
    }, parallel);
    // Tested before the failures, so an interrupted run ends as interrupted even if some players
    // had failed by then.
    if (InterruptGuard::interrupted()) throw Interrupted();
    if (!failures.empty()) {
        std::string text = std::to_string(failures.size()) + " of " + std::to_string(jobs.size()) + " players failed";
        // At most five failures are spelled out: with 12 of 200 the text says "12 of 200 players
        // failed" and lists the first five that arrived.
        for (std::size_t k = 0; k < std::min<std::size_t>(failures.size(), 5); ++k) text += "\n  " + failures[k];
        throw std::runtime_error(text);
    }
}

namespace {

// Returns the bytes unchanged, as the merge writes them back to a file. A file that cannot be
// opened leaves `in` failed and throws; an empty file sets the fail bit on `text` only and so
// gives an empty string.
std::string read_whole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) throw std::runtime_error(file.string() + ": cannot be read");
    return text.str();
}

// What a shard shares with every other shard of its run.
sim::PartialHeader partial_header(const SimulateOptions& o, const Prepared& p) {
    // Carries the options and the full input files, so that the merge can repeat prepare() without
    // the files the shard was given. An option that affects the report has to be added both here
    // and in run_simulate_merge().
    sim::PartialHeader h;
    h.version = std::string(engine::app_version());
    h.shard = o.shard.value_or(sim::Shard{});
    h.seed = o.seed;
    h.players = o.players;
    h.sessions_per_player = o.sessions_per_player;
    h.minutes = o.minutes;
    h.sweeps = o.sweeps;
    h.limits = o.limits;
    h.objective = o.objective;
    h.minimise = o.minimise;
    h.allow_faults = o.allow_faults;
    h.events = o.events;
    // The first field is the role by which run_simulate_merge() finds the option to set, so the
    // spelling must agree with the test there.
    h.inputs = {{"remote_config", p.remote_file.filename().string(), read_whole(p.remote_file)},
                {"profile", p.profile_file.filename().string(), read_whole(p.profile_file)},
                {"player", p.player_file.filename().string(), read_whole(p.player_file)}};
    for (const PreparedConfiguration& c : p.configurations) h.configurations.push_back(c.configuration.name);
    return h;
}

// events.csv, with the sessions `--events` asks for.
class EventsFile {
public:
    // Without an output folder, or with mode "none", the file stays closed. That closed state is
    // what add() and written() go by, so callers need no check of their own.
    EventsFile(const SimulateOptions& o, const std::vector<Configuration>& grid) : mode_(o.events), grid_(grid) {
        if (o.out.empty() || mode_ == "none") return;
        file_.open(o.out / "events.csv");
        if (!file_) throw std::runtime_error("cannot write " + (o.out / "events.csv").string());
        sim::write_events_header(file_);
    }
    void add(const sim::SessionRecord& record) {
        // "sampled" keeps players 0, 10, 20 and so on with all their sessions, in every
        // configuration, so the same players can be compared across the sweep. Any other mode that
        // reaches this point writes every session.
        if (!file_.is_open() || (mode_ == "sampled" && record.player % kSampleEvery != 0)) return;
        sim::write_events_rows(file_, grid_[record.configuration].name, record);
    }
    bool written() const { return file_.is_open(); }

private:
    static constexpr std::size_t kSampleEvery = 10;
    std::string mode_;
    // A reference, not a copy: the grid passed to the constructor must outlive this object.
    const std::vector<Configuration>& grid_;
    std::ofstream file_;
};

std::vector<Configuration> grid_of(const Prepared& p) {
    std::vector<Configuration> grid;
    for (const PreparedConfiguration& c : p.configurations) grid.push_back(c.configuration);
    return grid;
}

// Ordered by configuration, then by player: 2 configurations and 3 players give (0,0), (0,1),
// (0,2), (1,0), (1,1), (1,2). The merge walks the same list to find a missing player.
std::vector<PlayerJob> all_jobs(const Prepared& p, int players) {
    std::vector<PlayerJob> jobs;
    for (std::size_t c = 0; c < p.configurations.size(); ++c)
        for (std::size_t player = 0; player < static_cast<std::size_t>(players); ++player) jobs.push_back(PlayerJob{c, player});
    return jobs;
}

// Refused before anything runs: an --out that names something other than a folder.
void check_out_folder(const std::filesystem::path& out) {
    // The error code overloads keep a path that cannot be examined from throwing here;
    // make_out_folder() then reports the trouble.
    std::error_code error;
    if (!out.empty() && std::filesystem::exists(out, error) && !std::filesystem::is_directory(out, error))
        throw SimulationInputError("--out " + out.string() + ": exists and is not a folder");
}

// Called after prepare(), so a mistyped sweep or limit leaves no empty folder behind. A folder
// that already exists is no error.
void make_out_folder(const std::filesystem::path& out) {
    if (out.empty()) return;
    std::error_code error;
    std::filesystem::create_directories(out, error);
    if (error) throw SimulationInputError("--out " + out.string() + ": cannot be made (" + error.message() + ")");
}

// The report on standard output and, with --out, the report files: the same for one run of all
// players and for the merge of its shards.
int write_reports(const SimulateOptions& o, const Prepared& p, const sim::RunFigures& run, bool events_written, double machine_seconds) {
    // Expects the output folder to exist already and events.csv, if wanted, to be filled by the
    // caller. Without an output folder it stops after printing the text.
    sim::ReportContext context;
    context.minutes = o.minutes;
    context.seed = o.seed;
    context.players = static_cast<std::size_t>(o.players);
    context.axes = p.axes;
    context.limits = p.limits;
    context.columns = p.columns;
    context.machine_seconds = machine_seconds;
    // A minus in the objective and the separate minimise option both mean that smaller is better;
    // giving both does not cancel out.
    const auto [objective, minus] = sim::objective_direction(o.objective);
    const sim::Ranking ranking = sim::rank_configurations(run, objective, p.limits, o.seed, {minus || o.minimise, o.allow_faults});

    // Built in memory first, so that standard output and report.txt hold the same text.
    std::ostringstream text;
    sim::write_text_report(text, run, ranking, context);
    std::cout << text.str();
    // Sent to standard error, which keeps standard output to the report itself.
    if (!p.columns.note.empty()) std::cerr << "brickyard: " << p.columns.note << "\n";
    if (o.out.empty()) return 0;

    std::vector<std::string> written = {"report.txt", "report.html", "sessions.csv"};
    if (events_written) written.push_back("events.csv");
    written.push_back("sweep.csv");
    std::ofstream(o.out / "report.txt") << text.str();
    std::ofstream html(o.out / "report.html");
    sim::write_html_report(html, run, ranking, context);
    std::ofstream sessions(o.out / "sessions.csv");
    sim::write_sessions_csv(sessions, run);
    std::ofstream sweep(o.out / "sweep.csv");
    sim::write_sweep_csv(sweep, run, ranking, p.axes);
    for (std::size_t c = 0; c < run.configurations.size(); ++c) {
        const sim::ConfigurationFigures& f = run.configurations[c];
        // A configuration without sessions has no representative to look up in run.sessions, so it
        // gets no picture.
        if (f.sessions == 0) continue;
        const sim::KeptSession& s = run.sessions[f.representative];
        const std::string name = file_for_configuration(c, run.configurations.size(), "timeline", ".png");
        const std::string title = f.configuration.name + "  seed " + std::to_string(o.seed) +
                                  ", the baseline's median-revenue player: player " + std::to_string(s.record.player) +
                                  " session " + std::to_string(s.record.session) + " (seed " +
                                  std::to_string(s.seed) + ")";
        // A picture that cannot be written costs a warning and its place in the list below,
        // whereas a failed table or HTML stream ends the run with an error.
        if (write_timeline_png(o.out / name, s.timeline, run.longest_session, title)) written.push_back(name);
        else std::cerr << "brickyard: cannot write " << (o.out / name).string() << "\n";
    }
    if (!html || !sessions || !sweep) throw std::runtime_error("cannot write the report files under " + o.out.string());
    std::cout << "wrote under " << o.out.string() << ":";
    for (const std::string& w : written) std::cout << " " << w;
    std::cout << "\n";
    return 0;
}

}  // namespace

int run_simulate(const SimulateOptions& o) {
    // A shard prints no report of its own, so without a folder its work would be lost.
    if (o.shard && o.out.empty()) throw SimulationInputError("--shard needs --out DIR for its partial result");
    check_out_folder(o.out);
    // Declared before everything that uses its files, so it is destroyed last, also when an
    // exception such as an interrupt unwinds the function.
    const TempDir work("brickyard-simulate-");
    const Prepared p = prepare(o, work.path());
    make_out_folder(o.out);
    const std::vector<Configuration> grid = grid_of(p);
    const bool sharded = o.shard.has_value();
    const sim::Shard shard = o.shard.value_or(sim::Shard{});

    // The same players, in the same order and with the same random streams, in every
    // configuration; a shard plays its share of them.
    std::vector<PlayerJob> jobs;
    // Shares go by player, not by job, so one shard plays a given player in all configurations.
    // With 4 shards, player 6 falls to shard 2 (6 % 4), which the merge counts on when it names
    // the file that lacks a player.
    for (const PlayerJob& job : all_jobs(p, o.players))
        if (shard.plays(job.player)) jobs.push_back(job);

    // Every session plays the same levels: their terrain and navigation tiles are built once
    // for the run.
    const std::shared_ptr<SharedWorldBuilds> builds = make_shared_world_builds();
    // Runs on several threads at once. It reads the shared options and configurations without
    // changing them, and writes to a folder named after both configuration and player, so no two
    // jobs touch the same files.
    const PlayerRunner run_player_job = [&](const PlayerJob& job) {
        const PreparedConfiguration& config = p.configurations[job.configuration];
        // The player keeps its data directory across its sessions, as an installed game does.
        const std::filesystem::path data_dir =
            work.path() / ("player-" + std::to_string(job.configuration) + "-" + std::to_string(job.player));
        // Starts from an empty folder, so that session 0 is a fresh install.
        std::filesystem::remove_all(data_dir);
        std::filesystem::create_directories(data_dir);
        write_settings(data_dir, config.settings);
        SessionSetup setup;
        setup.assets_dir = p.assets;
        setup.installation = config.installation;
        setup.remote_config = config.remote_config;
        setup.data_dir = data_dir;
        // The run's seed is the same in every configuration; the player index is passed beside it
        // to tell the players apart.
        setup.seed = o.seed;
        setup.configuration = job.configuration;
        setup.player = job.player;
        setup.minutes = o.minutes;
        setup.model = p.model;
        setup.shared_builds = builds;
        std::vector<sim::SessionRecord> records = run_player(setup);
        // Removed as soon as the player is done, so the work folder does not grow with the number
        // of players. If run_player() throws, the folder stays until the work folder itself goes.
        std::filesystem::remove_all(data_dir);
        return records;
    };

    // A shard writes its records beside the final name and renames the file when it is whole.
    const std::filesystem::path partial_file =
        sharded ? o.out / ("partial-" + std::to_string(shard.index) + "-of-" + std::to_string(shard.count) + ".jsonl")
                : std::filesystem::path();
    std::ofstream partial;
    if (sharded) {
        // The ".tmp" ending also keeps an unfinished file out of a merge: partial_files() takes
        // only names that end in .jsonl from a folder.
        partial.open(partial_file.string() + ".tmp");
        if (!partial) throw std::runtime_error("cannot write " + partial_file.string() + ".tmp");
        sim::write_partial_header(partial, partial_header(o, p));
    }

    // A shard leaves this empty, as its records keep their events and the merge writes events.csv
    // from them.
    std::optional<EventsFile> events;
    if (!sharded) events.emplace(o, grid);
    sim::FigureCollector collector(grid, static_cast<std::size_t>(o.players));
    ProgressLine progress(std::cerr, isatty(STDERR_FILENO) != 0, static_cast<int>(jobs.size()), "players");
    int done = 0;
    progress.update(done);
    // Started after the preparation, so the reported time covers the playing and the handling of
    // its records.
    const auto started = std::chrono::steady_clock::now();
    run_player_jobs(jobs, run_player_job, [&](const PlayerJob& job, std::vector<sim::SessionRecord>&& records) {
        if (sharded) {
            // The records are moved from here, so nothing after this may read them.
            sim::write_partial_records(partial, sim::PlayerRecords{job.configuration, job.player, std::move(records)});
        } else {
            for (const sim::SessionRecord& record : records) {
                events->add(record);
                collector.add(record, o.seed);
            }
        }
        // Counts delivered players; one that failed does not advance the line.
        progress.update(++done);
    }, o.threads);
    const double machine_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    if (sharded) {
        // The time is known only now, so it goes into the closing part rather than the header
        // written at the start.
        sim::write_partial_end(partial, jobs.size(), machine_seconds);
        // Closing flushes the last bytes, so a full disk shows in the test that follows and the
        // file does not get its final name.
        partial.close();
        if (!partial) throw std::runtime_error("cannot write " + partial_file.string() + ".tmp");
        std::filesystem::rename(partial_file.string() + ".tmp", partial_file);
        std::cout << "shard " << shard.index << "/" << shard.count << ": " << jobs.size() << " player jobs of "
                  << grid.size() << " configuration(s), wrote " << partial_file.string() << "\n";
        return 0;
    }
    return write_reports(o, p, collector.finish(), events->written(), machine_seconds);
}

namespace {

// The partial files named by `inputs`: files as they are, folders by their partial-*.jsonl.
std::vector<std::filesystem::path> partial_files(const std::vector<std::filesystem::path>& inputs) {
    // Keeps the order of the inputs, with the files of each folder in its place. The first file
    // matters most: the merge compares all others with it.
    std::vector<std::filesystem::path> files;
    for (const std::filesystem::path& input : inputs) {
        std::error_code error;
        if (std::filesystem::is_directory(input, error)) {
            std::vector<std::filesystem::path> found;
            for (const auto& entry : std::filesystem::directory_iterator(input)) {
                const std::string name = entry.path().filename().string();
                if (entry.is_regular_file() && name.rfind("partial-", 0) == 0 && entry.path().extension() == ".jsonl")
                    found.push_back(entry.path());
            }
            if (found.empty()) throw SimulationInputError(input.string() + ": holds no partial-*.jsonl");
            // The directory iterator gives no fixed order, so sorting makes the merge and its
            // messages repeatable. The order is by text: partial-10-of-12 comes before
            // partial-2-of-12.
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else if (std::filesystem::is_regular_file(input, error)) {
            // A file named directly is taken whatever it is called; read_partial() decides whether
            // its content will do.
            files.push_back(input);
        } else {
            throw SimulationInputError(input.string() + ": no such partial result or folder");
        }
    }
    return files;
}

// Why two shards' headers do not belong to one run, in the words of the options.
std::string mismatch(const sim::PartialHeader& a, const sim::PartialHeader& b) {
    // Meant for two headers whose fingerprints already differ. The first difference found is the
    // one reported, and the last line covers what has no wording of its own, such as another
    // objective or changed input files.
    if (a.version != b.version) return "version " + b.version + " against " + a.version;
    if (a.seed != b.seed) return "seed " + std::to_string(b.seed) + " against " + std::to_string(a.seed);
    if (a.shard.count != b.shard.count)
        return std::to_string(b.shard.count) + " shards against " + std::to_string(a.shard.count);
    if (a.configurations != b.configurations || a.sweeps != b.sweeps) return "other configurations (--sweep)";
    if (a.players != b.players) return std::to_string(b.players) + " players against " + std::to_string(a.players);
    return "other options or input files";
}

}  // namespace

// Plays no session: it checks that the shards fit together and are complete, then reports on them
// as run_simulate() does for an unsharded run. Everything is checked for agreement before a report
// is written.
int run_simulate_merge(const std::vector<std::filesystem::path>& inputs, const std::filesystem::path& out) {
    check_out_folder(out);
    const std::vector<std::filesystem::path> files = partial_files(inputs);
    std::vector<sim::Partial> partials;
    std::map<int, std::filesystem::path> shard_files;
    for (const std::filesystem::path& file : files) {
        std::ifstream in(file);
        if (!in) throw SimulationInputError(file.string() + ": cannot be read");
        sim::Partial partial;
        try {
            // Input errors pass through unchanged; other runtime errors are turned into input
            // errors, so that a damaged file is reported as a bad argument.
            partial = sim::read_partial(in, file.string());
        } catch (const SimulationInputError&) {
            throw;
        } catch (const std::runtime_error& e) {
            throw SimulationInputError(e.what());
        }
        if (!partials.empty() && partial.header.fingerprint() != partials.front().header.fingerprint())
            throw SimulationInputError(file.string() + ": not a shard of the same run as " + files.front().string() + " (" +
                                       mismatch(partials.front().header, partial.header) + ")");
        const int index = partial.header.shard.index;
        // emplace() does not replace an existing entry, so `at` still names the first file of this
        // shard. This catches a file given twice, for example by itself and through its folder,
        // which would otherwise pass unnoticed.
        if (auto [at, fresh] = shard_files.emplace(index, file); !fresh)
            throw SimulationInputError(file.string() + ": shard " + std::to_string(index) + " again (also " + at->second.string() + ")");
        partials.push_back(std::move(partial));
    }
    // Refers into `partials`, as do the pointers in by_job below, so the vector must not change
    // from here on.
    const sim::PartialHeader& header = partials.front().header;
    std::string missing;
    // Shards are numbered from 0: with files for 0, 1 and 3 of 4 the message reads "shard(s) 2 of
    // 4 missing".
    for (int i = 0; i < header.shard.count; ++i)
        if (!shard_files.count(i)) missing += (missing.empty() ? "" : ", ") + std::to_string(i);
    if (!missing.empty())
        throw SimulationInputError("shard(s) " + missing + " of " + std::to_string(header.shard.count) + " missing");

    // The run's options and input files, as the shards had them.
    const TempDir work("brickyard-simulate-merge-");
    // Filled from the first header, which may stand for all since the fingerprints agree. Only the
    // output folder comes from the caller.
    SimulateOptions o;
    o.out = out;
    o.players = header.players;
    o.sessions_per_player = header.sessions_per_player;
    o.minutes = header.minutes;
    o.seed = header.seed;
    o.sweeps = header.sweeps;
    o.limits = header.limits;
    o.objective = header.objective;
    o.minimise = header.minimise;
    o.allow_faults = header.allow_faults;
    o.events = header.events;
    for (const sim::InputFile& f : header.inputs) {
        // Each role gets a folder of its own, so two inputs with the same file name do not
        // overwrite each other and the original names are kept.
        const std::filesystem::path dir = work.path() / f.role;
        std::filesystem::create_directories(dir);
        std::ofstream(dir / f.name, std::ios::binary) << f.content;
        (f.role == "remote_config" ? o.remote_config : f.role == "profile" ? o.profile : o.player) = dir / f.name;
    }
    // Repeats the shards' preparation from the same inputs, which gives the axes, limits and
    // column format that the report needs.
    const Prepared p = prepare(o, work.path());
    make_out_folder(o.out);
    const std::vector<Configuration> grid = grid_of(p);

    std::map<std::pair<std::size_t, std::size_t>, const sim::PlayerRecords*> by_job;
    double machine_seconds = 0;
    for (const sim::Partial& partial : partials) {
        // Summed over the shards, so the report shows the machine time spent in total, not the
        // time one waited for them.
        machine_seconds += partial.header.machine_seconds;
        for (const sim::PlayerRecords& job : partial.jobs) by_job[{job.configuration, job.player}] = &job;
    }
    EventsFile events(o, grid);
    sim::FigureCollector collector(grid, static_cast<std::size_t>(o.players));
    // Goes by the full job list rather than by the files, so records reach the collector in a
    // fixed order whatever the shards' order, and a gap is noticed.
    for (const PlayerJob& job : all_jobs(p, o.players)) {
        const auto found = by_job.find({job.configuration, job.player});
        if (found == by_job.end())
            throw SimulationInputError(shard_files[static_cast<int>(job.player % static_cast<std::size_t>(header.shard.count))].string() +
                                       ": lacks player " + std::to_string(job.player) + " of configuration " +
                                       std::to_string(job.configuration + 1));
        for (const sim::SessionRecord& record : found->second->records) {
            events.add(record);
            collector.add(record, o.seed);
        }
    }
    return write_reports(o, p, collector.finish(), events.written(), machine_seconds);
}

}  // namespace brickyard
