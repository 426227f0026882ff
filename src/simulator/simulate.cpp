#include "simulator/simulate.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/installation.h"
#include "engine/settings_sqlite.h"
#include "json/bounded_json.h"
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

json read_json_object(const std::filesystem::path& path) {
    bounded_json::Problem problem;
    auto j = bounded_json::parse_file(path, problem);
    if (!j) throw std::runtime_error(path.string() + ": " + (problem.line ? "not valid JSON (" + problem.describe() + ")" : problem.reason));
    if (!j->is_object()) throw std::runtime_error(path.string() + ": not a JSON object");
    return std::move(*j);
}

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
    if (!profile.contains("admob") || !profile["admob"].contains("currency") || profile["admob"]["currency"] == "USD") return 1;
    const json& currency = profile["admob"]["currency"];
    if (currency.is_string() && profile.contains("usd_rates") && profile["usd_rates"].contains(currency.get<std::string>()) &&
        profile["usd_rates"][currency.get<std::string>()].is_number())
        return std::max(1.0, profile["usd_rates"][currency.get<std::string>()].get<double>());
    throw SimulationInputError(where + ": AdMob pays in " + currency.dump() + " and the profile's \"usd_rates\" gives no rate to USD; "
                               "the report adds revenue in one currency");
}

struct PreparedConfiguration {
    Configuration configuration;
    std::filesystem::path installation, remote_config;
    std::vector<sim::Override> settings;   // written into each player's store before its first session
};

struct Prepared {
    std::filesystem::path assets;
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
    sim::SweepBase base{read_json_object(remote_file), read_json_object(profile_file), remote_file.filename().string()};

    for (const std::string& s : o.sweeps) p.axes.push_back(sim::parse_sweep(s));
    const std::vector<Configuration> grid = sim::build_grid(p.axes, base);

    std::vector<std::string> measures = sim::session_measure_names();
    for (const std::string& m : sim::player_day_measures(measures)) measures.push_back(m);
    if (std::find(measures.begin(), measures.end(), o.objective) == measures.end()) {
        const std::string near = sim::nearest_key(o.objective, measures);
        throw SimulationInputError("--objective " + o.objective + ": unknown measure" +
                                   (near.empty() ? std::string() : " (did you mean '" + near + "'?)"));
    }
    for (const std::string& l : o.limits) p.limits.push_back(sim::parse_limit(l, measures));

    double largest = 0;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        PreparedConfiguration c;
        c.configuration = grid[i];
        const json profile = sim::profile_with(base.profile, grid[i]);
        const double rate = check_currency(profile, grid.size() == 1 ? profile_file.string() : "configuration '" + grid[i].name + "'");
        largest = std::max(largest, largest_impression_revenue(profile) * rate);

        std::filesystem::path profile_path = std::filesystem::absolute(profile_file);
        if (profile != base.profile) {
            profile_path = work / ("profile_" + std::to_string(i) + ".json");
            std::ofstream(profile_path) << profile.dump(2);
        }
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
        for (const sim::Override& ov : grid[i].overrides)
            if (ov.kind == OverrideKind::Setting) c.settings.push_back(ov);
        p.configurations.push_back(std::move(c));
    }
    p.model = sim::load_player_model(o.player.empty() ? sim::default_player_model_path(p.assets) : o.player);
    if (o.sessions_per_player > 0) {
        // A fixed number of sessions a day apart instead of the model's schedule.
        const int k = o.sessions_per_player;
        sim::apply_player_overrides(p.model, {{"sessions.count", json::array({k, k})}, {"sessions.days_apart", json::array({1, 1})}});
    }
    const double minutes = o.minutes > 0 ? o.minutes : p.model.session_minutes.max;
    p.columns = sim::choose_columns(largest * kSlotsPerSecond * minutes * 60 * p.model.sessions.max);
    return p;
}

void write_settings(const std::filesystem::path& data_dir, const std::vector<sim::Override>& settings) {
    if (settings.empty()) return;
    engine::SqliteSettings store(data_dir);
    for (const sim::Override& s : settings) {
        const bool stored = s.value.is_number_integer() ? store.set_int(s.key, s.value.get<int>())
                            : s.value.is_number()       ? store.set_float(s.key, s.value.get<float>())
                                                        : store.set_string(s.key, s.value.get<std::string>());
        if (!stored) throw std::runtime_error("cannot store the setting " + s.key + " in " + data_dir.string());
    }
}

std::string file_for_configuration(std::size_t c, std::size_t count, const char* stem, const char* extension) {
    return count == 1 ? std::string(stem) + extension : std::string(stem) + "-" + std::to_string(c + 1) + extension;
}

}  // namespace

void run_player_jobs(const std::vector<PlayerJob>& jobs, const PlayerRunner& run, const RecordSink& deliver, int threads) {
    // A game per core: each game's own worker pools get one thread, the same for any --threads,
    // so a session meets the same world at the same frame whatever the number of threads.
    const sim::PoolThreadsPerGame one_pool_thread(1);
    sim::ParallelOptions parallel;
    parallel.threads = threads;
    parallel.stop = [] { return InterruptGuard::interrupted(); };
    std::vector<std::string> failures;
    const std::function<std::vector<sim::SessionRecord>(std::size_t)> job = [&](std::size_t i) { return run(jobs[i]); };
    sim::run_in_parallel<std::vector<sim::SessionRecord>>(jobs.size(), job, [&](sim::JobOutcome<std::vector<sim::SessionRecord>>&& outcome) {
        const PlayerJob& j = jobs[outcome.index];
        if (!outcome.result) {
            failures.push_back("player " + std::to_string(j.player) + " of configuration " + std::to_string(j.configuration + 1) + ": " + outcome.error);
            return;
        }
        deliver(j, std::move(*outcome.result));
    }, parallel);
    if (InterruptGuard::interrupted()) throw Interrupted();
    if (!failures.empty()) {
        std::string text = std::to_string(failures.size()) + " of " + std::to_string(jobs.size()) + " players failed";
        for (std::size_t k = 0; k < std::min<std::size_t>(failures.size(), 5); ++k) text += "\n  " + failures[k];
        throw std::runtime_error(text);
    }
}

namespace {

// A name that cannot be a folder is refused as bad input, in words, not as a filesystem error.
void refuse_file_as_out_folder(const std::filesystem::path& out) {
    std::error_code error;
    if (std::filesystem::exists(out, error) && !std::filesystem::is_directory(out, error))
        throw sim::SimulationInputError("--out " + out.string() + " is a file; name a folder (it is made when missing)");
}

// Makes the --out folder and its parents, once the inputs have been checked (a refused run
// leaves no folder behind) and before any session runs.
void make_out_folder(const std::filesystem::path& out) {
    refuse_file_as_out_folder(out);
    std::error_code error;
    std::filesystem::create_directories(out, error);
    if (error) throw sim::SimulationInputError("--out " + out.string() + ": cannot make the folder (" + error.message() + ")");
}

}  // namespace

int run_simulate(const SimulateOptions& o) {
    if (!o.out.empty()) refuse_file_as_out_folder(o.out);
    const TempDir work("brickyard-simulate-");
    const Prepared p = prepare(o, work.path());

    std::ofstream events;
    if (!o.out.empty()) {
        make_out_folder(o.out);
        events.open(o.out / "events.csv");
        if (!events) throw std::runtime_error("cannot write " + (o.out / "events.csv").string());
        sim::write_events_header(events);
    }

    // The same players, in the same order and with the same random streams, in every configuration.
    const auto players = static_cast<std::size_t>(o.players);
    std::vector<PlayerJob> jobs;
    for (std::size_t c = 0; c < p.configurations.size(); ++c)
        for (std::size_t player = 0; player < players; ++player) jobs.push_back(PlayerJob{c, player});

    const PlayerRunner run_player_job = [&](const PlayerJob& job) {
        const PreparedConfiguration& config = p.configurations[job.configuration];
        // The player keeps its data directory across its sessions, as an installed game does.
        const std::filesystem::path data_dir =
            work.path() / ("player-" + std::to_string(job.configuration) + "-" + std::to_string(job.player));
        std::filesystem::remove_all(data_dir);
        std::filesystem::create_directories(data_dir);
        write_settings(data_dir, config.settings);
        SessionSetup setup;
        setup.assets_dir = p.assets;
        setup.installation = config.installation;
        setup.remote_config = config.remote_config;
        setup.data_dir = data_dir;
        setup.seed = o.seed;
        setup.configuration = job.configuration;
        setup.player = job.player;
        setup.minutes = o.minutes;
        setup.model = p.model;
        std::vector<sim::SessionRecord> records = run_player(setup);
        std::filesystem::remove_all(data_dir);
        return records;
    };

    std::vector<Configuration> grid;
    for (const PreparedConfiguration& c : p.configurations) grid.push_back(c.configuration);
    sim::FigureCollector collector(grid, players);
    ProgressLine progress(std::cerr, isatty(STDERR_FILENO) != 0, static_cast<int>(jobs.size()), "players");
    int done = 0;
    progress.update(done);
    const auto started = std::chrono::steady_clock::now();
    run_player_jobs(jobs, run_player_job, [&](const PlayerJob& job, std::vector<sim::SessionRecord>&& records) {
        for (const sim::SessionRecord& record : records) {
            if (events.is_open()) sim::write_events_rows(events, grid[job.configuration].name, record);
            collector.add(record, o.seed);
        }
        progress.update(++done);
    }, o.threads);
    const sim::RunFigures run = collector.finish();

    sim::ReportContext context;
    context.minutes = o.minutes;
    context.seed = o.seed;
    context.players = players;
    context.axes = p.axes;
    context.limits = p.limits;
    context.columns = p.columns;
    context.machine_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const sim::Ranking ranking = sim::rank_configurations(run, o.objective, p.limits, o.seed);

    std::ostringstream text;
    sim::write_text_report(text, run, ranking, context);
    std::cout << text.str();
    if (!p.columns.note.empty()) std::cerr << "brickyard: " << p.columns.note << "\n";
    if (o.out.empty()) return 0;

    std::vector<std::string> written = {"report.txt", "report.html", "sessions.csv", "events.csv", "sweep.csv"};
    std::ofstream(o.out / "report.txt") << text.str();
    std::ofstream html(o.out / "report.html");
    sim::write_html_report(html, run, ranking, context);
    std::ofstream sessions(o.out / "sessions.csv");
    sim::write_sessions_csv(sessions, run);
    std::ofstream sweep(o.out / "sweep.csv");
    sim::write_sweep_csv(sweep, run, ranking, p.axes);
    for (std::size_t c = 0; c < run.configurations.size(); ++c) {
        const sim::ConfigurationFigures& f = run.configurations[c];
        if (f.sessions == 0) continue;
        const sim::KeptSession& s = run.sessions[f.representative];
        const std::string name = file_for_configuration(c, run.configurations.size(), "timeline", ".png");
        const std::string title = f.configuration.name + "  seed " + std::to_string(o.seed) + ", median-revenue session: player " +
                                  std::to_string(s.record.player) + " session " + std::to_string(s.record.session) + " (seed " +
                                  std::to_string(s.seed) + ")";
        if (write_timeline_png(o.out / name, s.timeline, run.longest_session, title)) written.push_back(name);
        else std::cerr << "brickyard: cannot write " << (o.out / name).string() << "\n";
    }
    if (!html || !sessions || !sweep) throw std::runtime_error("cannot write the report files under " + o.out.string());
    std::cout << "wrote under " << o.out.string() << ":";
    for (const std::string& w : written) std::cout << " " << w;
    std::cout << "\n";
    return 0;
}

}  // namespace brickyard
