/*
 * Plays many simulated sessions under one remote configuration, or one per sweep value, and
 * reports what ads the players saw. prepare_inputs() writes the changed installation and
 * configurations into a temporary folder; run_simulation() then runs the sessions one after
 * another. Each session's record goes through from_record() into ad events and through summarise()
 * into figures that add up in a ConfigReport. An observer sees the full events as each session
 * ends, since only the summaries are kept. The report and the sweep table are made from those once
 * all sessions are done.
 */
#include "main/simulate.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/installation.h"
#include "json/bounded_json.h"
#include "main/ad_simulator.h"
#include "main/game.h"
#include "main/interrupt.h"
#include "main/progress.h"
#include "main/sim/session_events.h"
#include "main/temp_dir.h"
#include "main/timeline_picture.h"

namespace brickyard {

namespace {

using nlohmann::json;
using sandbox::AdEventKind;
using sandbox::AdEventRecord;
using sandbox::AdFormat;
using sandbox::AdNetwork;

// Ctrl-C between sessions: the work folder goes with the unwinding.
struct Interrupted : std::runtime_error {
    Interrupted() : std::runtime_error("interrupted") {}
};

json read_json_object(const std::filesystem::path& path) {
    bounded_json::Problem problem;
    auto j = bounded_json::parse_file(path, problem);
    // A problem that carries a line number is a syntax error and is described with its place; for
    // other problems the reason stands alone. Either way the message begins with the path, as
    // several files are read through here.
    if (!j) throw std::runtime_error(path.string() + ": " + (problem.line ? "not valid JSON (" + problem.describe() + ")" : problem.reason));
    if (!j->is_object()) throw std::runtime_error(path.string() + ": not a JSON object");
    return std::move(*j);
}

// Gives the command line's text a JSON type: `true` becomes a boolean, `30` the number 30.0 and
// `fast` a string. A number has to use up the whole text, so `30s` stays a string.
json sweep_value(const std::string& text) {
    if (text == "true") return true;
    if (text == "false") return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end && *end == '\0') return v;
    return text;
}

struct Config {
    std::string name;
    std::filesystem::path file;
};

struct Stats {
    double mean = 0, median = 0, p95 = 0;
};

// Takes its own copy because it sorts. No values give all zeros. An even count takes the mean of
// the middle two as its median: 1, 2, 4, 9 gives 3.
Stats stats_of(std::vector<double> v) {
    Stats s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (double x : v) sum += x;
    s.mean = sum / static_cast<double>(v.size());
    // Nearest rank, so the result is a value that occurred: for 0.95 and 30 values, 28.5 rounds up
    // to rank 29, which is index 28. With 10 values it is rank 10, the largest. The minimum keeps
    // the index inside the vector.
    auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<std::size_t>(std::ceil(q * static_cast<double>(v.size())) - 1))]; };
    s.median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    s.p95 = at(0.95);
    return s;
}

// Lays the network and format pairs out in one row: with F formats, network 1 and format 2 land at
// F + 2. print_report() and write_sweep_csv() undo this with `/` and `%`, so all three have to
// change together.
constexpr std::size_t slot(AdNetwork n, AdFormat f) {
    return static_cast<std::size_t>(n) * sandbox::kAdFormatCount + static_cast<std::size_t>(f);
}
constexpr std::size_t kSlots = sandbox::kAdNetworkCount * sandbox::kAdFormatCount;

// What one session says about the policy.
struct SessionSummary {
    std::array<double, kSlots> impressions{};
    double revenue = 0;
    std::optional<double> first_full_screen;
    // Unset when the session had no gap to measure, which keeps it apart from a gap of 0, one ad
    // opening over another.
    std::optional<double> shortest_gap;
    std::vector<double> gaps;
    std::map<std::string, int> back_to_back;   // "applovin appopen -> applovin interstitial"
    int applovin_paid = 0;
};

std::string ad_name(AdNetwork n, AdFormat f) {
    return std::string(sandbox::network_name(n)) + " " + std::string(sandbox::format_name(f));
}

// The session's record with its ad events back in the networks' own terms, for the summaries
// and the timeline below.
struct SessionResult {
    std::vector<AdEventRecord> events;
    double simulated_seconds = 0;
    int rewarded_watched = 0, rewards_granted = 0, rewards_granted_twice = 0, focus_return_app_opens = 0;
    int analytics_impressions = 0, attribution_records = 0;
};

// A name that is not in the record reads as 0, so a measure renamed where it is written shows up
// in the report as zeros and not as an error.
double measure(const sim::SessionRecord& r, std::string_view name) {
    for (const auto& [k, v] : r.measures)
        if (k == name) return v;
    return 0;
}

std::optional<AdEventKind> parse_kind(std::string_view text) {
    // Closed is taken as the last enumerator; a kind added after it would not be found, and
    // from_record() would drop its events.
    for (int k = 0; k <= static_cast<int>(AdEventKind::Closed); ++k)
        if (sandbox::event_kind_name(static_cast<AdEventKind>(k)) == text) return static_cast<AdEventKind>(k);
    return std::nullopt;
}

SessionResult from_record(const sim::SessionRecord& r) {
    SessionResult out;
    out.simulated_seconds = r.seconds;
    for (const sim::SessionEvent& e : r.events) {
        if (e.kind != sim::events::kAd) continue;
        const auto name = sim::events::split_ad_name(e.name);
        if (!name) continue;
        const auto network = sandbox::parse_network(name->network);
        const auto format = sandbox::parse_format(name->format);
        const auto kind = parse_kind(name->event);
        // Filled by position, with empty braces for the fields a session record does not supply,
        // so a change in the order of AdEventRecord's fields has to be followed here. Events with
        // an unknown network, format or kind are left out.
        if (network && format && kind) out.events.push_back({e.time, *network, *format, *kind, {}, e.detail, e.value, {}});
    }
    out.rewarded_watched = static_cast<int>(measure(r, "rewards.watched"));
    out.rewards_granted = static_cast<int>(measure(r, "rewards.granted"));
    out.rewards_granted_twice = static_cast<int>(measure(r, "never.reward_granted_twice"));
    out.focus_return_app_opens = static_cast<int>(measure(r, "never.app_open_after_ad"));
    out.analytics_impressions = static_cast<int>(measure(r, "sinks.analytics_ad_impression"));
    out.attribution_records = static_cast<int>(measure(r, "sinks.attribution_records"));
    return out;
}

// Full-screen ads closer than this (or one opening over another) count as back to back.
constexpr double kBackToBackSeconds = 1.0;

// Walks the events in time order with a stack of the full-screen ads now open. If one closes at
// 15.0 and the next is shown at 15.4, the gap is 0.4 and counts as back to back; one shown at 20
// and another at 22 while the first is still open give a gap of 0.
SessionSummary summarise(const SessionResult& r) {
    SessionSummary s;
    std::vector<std::pair<AdNetwork, AdFormat>> on_screen;
    std::optional<double> last_close;
    std::pair<AdNetwork, AdFormat> last_closed{};
    for (const AdEventRecord& e : r.events) {
        // Counted before the full-screen test below, so that the other formats add to impressions
        // and revenue too.
        if (e.kind == AdEventKind::Impression) {
            s.impressions[slot(e.network, e.format)] += 1;
            s.revenue += e.revenue;
            if (e.network == AdNetwork::Applovin) ++s.applovin_paid;
        }
        if (!sandbox::is_full_screen(e.format)) continue;
        if (e.kind == AdEventKind::Shown) {
            if (!s.first_full_screen) s.first_full_screen = e.time;
            // The ad on top of the stack is named as the one covered. This case comes before
            // last_close is looked at, because a close from earlier says nothing about an ad that
            // is still open.
            if (!on_screen.empty()) {
                s.gaps.push_back(0);
                ++s.back_to_back[ad_name(on_screen.back().first, on_screen.back().second) + " -> " + ad_name(e.network, e.format) + " (over it)"];
            } else if (last_close) {
                const double gap = e.time - *last_close;
                s.gaps.push_back(gap);
                if (gap < kBackToBackSeconds)
                    ++s.back_to_back[ad_name(last_closed.first, last_closed.second) + " -> " + ad_name(e.network, e.format)];
            }
            on_screen.push_back({e.network, e.format});
        } else if (e.kind == AdEventKind::Closed) {
            // Searched from the top, so that of two open ads of the same network and format the
            // later one is taken off. std::next(it).base() is the forward iterator to the element
            // the reverse one points at, which erase() needs.
            auto it = std::find(on_screen.rbegin(), on_screen.rend(), std::make_pair(e.network, e.format));
            if (it != on_screen.rend()) on_screen.erase(std::next(it).base());
            // A gap starts only when the screen is clear. If B opened over A and closes first,
            // nothing is noted; A's close then sets both the time and the name.
            if (on_screen.empty()) {
                last_close = e.time;
                last_closed = {e.network, e.format};
            }
        }
    }
    if (!s.gaps.empty()) s.shortest_gap = *std::min_element(s.gaps.begin(), s.gaps.end());
    return s;
}

struct ConfigReport {
    std::string name;
    std::vector<SessionSummary> sessions;
    int rewarded_watched = 0, rewards_granted = 0, granted_twice = 0, focus_return_app_opens = 0;
    int analytics_impressions = 0, attribution_records = 0;
    double simulated_seconds = 0;
};

std::string fixed(double v, int digits) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(digits) << v;
    return out.str();
}

void print_report(std::ostream& out, const ConfigReport& c, const SimulateOptions& o) {
    const std::size_t n = c.sessions.size();
    out << "== " << c.name << ": " << n << " sessions of " << fixed(o.minutes, 1) << " min, seed " << o.seed << "\n";
    out << "impressions per session             mean   median      p95\n";
    for (std::size_t k = 0; k < kSlots; ++k) {
        std::vector<double> v;
        // Sessions without this ad add a 0, so the mean is over all sessions and not only over
        // those that showed it.
        for (auto& s : c.sessions) v.push_back(s.impressions[k]);
        const Stats st = stats_of(v);
        // Counts cannot be negative, so a mean of 0 means the pair was never seen, and its row is
        // left out.
        if (st.mean == 0 && st.p95 == 0) continue;
        const std::string label = ad_name(static_cast<AdNetwork>(k / sandbox::kAdFormatCount), static_cast<AdFormat>(k % sandbox::kAdFormatCount));
        out << "  " << std::left << std::setw(30) << label << std::right << std::setw(8) << fixed(st.mean, 2) << std::setw(9)
            << fixed(st.median, 1) << std::setw(9) << fixed(st.p95, 1) << "\n";
    }
    std::vector<double> revenue, first, shortest, gaps;
    std::size_t without_full_screen = 0;
    std::map<std::string, int> back_to_back;
    int applovin_paid = 0;
    for (auto& s : c.sessions) {
        revenue.push_back(s.revenue);
        // A session without a full-screen ad has no time to give and is counted apart: times of 10
        // and 20 and one session without give a mean of 15, not 10.
        if (s.first_full_screen) first.push_back(*s.first_full_screen);
        else ++without_full_screen;
        if (s.shortest_gap) shortest.push_back(*s.shortest_gap);
        gaps.insert(gaps.end(), s.gaps.begin(), s.gaps.end());
        for (auto& [k, v] : s.back_to_back) back_to_back[k] += v;
        applovin_paid += s.applovin_paid;
    }
    const Stats rv = stats_of(revenue), fs = stats_of(first), sg = stats_of(shortest);
    out << "revenue per session (USD)       " << std::setw(10) << fixed(rv.mean, 4) << std::setw(9) << fixed(rv.median, 4)
        << std::setw(9) << fixed(rv.p95, 4) << "\n";
    out << "first full-screen ad (s)        " << std::setw(10) << fixed(fs.mean, 1) << std::setw(9) << fixed(fs.median, 1)
        << std::setw(9) << fixed(fs.p95, 1) << "   (" << without_full_screen << " sessions without one)\n";
    if (!gaps.empty()) {
        std::sort(gaps.begin(), gaps.end());
        out << "shortest gaps between full-screen ads (s): " << fixed(gaps.front(), 1);
        // Gaps of all the configuration's sessions are sorted together, and at most the five
        // smallest are printed; several may come from one session.
        for (std::size_t i = 1; i < std::min<std::size_t>(5, gaps.size()); ++i) out << ", " << fixed(gaps[i], 1);
        out << "; per-session shortest, median " << fixed(sg.median, 1) << "\n";
    } else {
        out << "shortest gaps between full-screen ads: fewer than two full-screen ads in every session\n";
    }
    int b2b = 0;
    for (auto& [k, v] : back_to_back) b2b += v;
    out << "full-screen ads back to back (under " << fixed(kBackToBackSeconds, 0) << " s or over another): " << b2b << "\n";
    for (auto& [k, v] : back_to_back) out << "  " << k << ": " << v << "\n";
    out << "rewarded ads watched to the end: " << c.rewarded_watched << ", rewards granted: " << c.rewards_granted
        << ", per watched ad: " << (c.rewarded_watched ? fixed(double(c.rewards_granted) / c.rewarded_watched, 2) : std::string("-"))
        << "\n";
    out << "never: app-open on the focus return from another full-screen ad: " << c.focus_return_app_opens
        << "; reward granted twice for one ad: " << c.granted_twice << "\n";
    out << "AppLovin paid impressions: " << applovin_paid << ", analytics \"ad_impression\": " << c.analytics_impressions
        << ", attribution records: " << c.attribution_records << "\n";
}

void write_events_csv(std::ostream& csv, const std::string& config, std::size_t session, const SessionResult& r) {
    for (const AdEventRecord& e : r.events) {
        // The columns have to keep the order of the header that run_simulate() writes. The name is
        // quoted because it holds free text from a file name or a sweep value.
        csv << '"' << config << "\"," << session << ',' << fixed(e.time, 3) << ',' << sandbox::network_name(e.network) << ','
            << sandbox::format_name(e.format) << ',' << sandbox::event_kind_name(e.kind) << ",\"" << e.filler << "\","
            << fixed(e.revenue, 6) << '\n';
    }
}

// The installation, the remote configuration file (or one per sweep value) and the work
// folder the sessions run in.
struct Inputs {
    std::filesystem::path assets, installation_file;
    std::vector<Config> configs;
};

std::filesystem::path default_profile(const json& installation, const std::filesystem::path& assets) {
    if (installation.contains("ad_profile") && installation["ad_profile"].is_string())
        return engine::resolve_asset_path(installation["ad_profile"].get<std::string>(), assets);
    return assets / "ads" / "default.json";
}

std::filesystem::path default_remote_config(const json& installation, const std::filesystem::path& assets) {
    // Unlike the ad profile there is no bundled file to fall back on, so a missing or non-text
    // entry ends the run before a session starts.
    if (!installation.contains("remote_config_source") || !installation["remote_config_source"].is_string())
        throw std::runtime_error("the bundled installation names no remote configuration; give --remote-config FILE");
    // A relative source names a file next to the installation file.
    return engine::resolve_asset_path(installation["remote_config_source"].get<std::string>(), assets / "installation");
}

Inputs prepare_inputs(const SimulateOptions& o, const std::filesystem::path& work) {
    Inputs in;
    in.assets = default_assets_dir();
    json installation = read_json_object(in.assets / "installation" / "default.json");
    const std::filesystem::path profile = o.profile.empty() ? default_profile(installation, in.assets) : o.profile;
    const std::filesystem::path remote_config = o.remote_config.empty() ? default_remote_config(installation, in.assets) : o.remote_config;
    // The changed installation is written to the work folder, away from the original, so the
    // profile is named by its absolute path and does not depend on where the copy lies.
    installation["ad_profile"] = std::filesystem::absolute(profile).string();
    in.installation_file = work / "installation.json";
    // The unnamed stream closes at the end of the statement, so the file is complete before a
    // session opens it.
    std::ofstream(in.installation_file) << installation.dump(2);

    json base = read_json_object(remote_config);
    if (o.sweep_key.empty()) {
        in.configs.push_back({remote_config.filename().string(), std::filesystem::absolute(remote_config)});
    } else {
        for (std::size_t i = 0; i < o.sweep_values.size(); ++i) {
            // Starts from the unchanged base, with the key set at the top level. Sweeping
            // `cooldown` over 30 and 60 writes remote_config_0.json and remote_config_1.json,
            // reported as `cooldown=30` and `cooldown=60`. Files go by index because a value may
            // hold characters that do not suit a file name.
            json variant = base;
            variant[o.sweep_key] = sweep_value(o.sweep_values[i]);
            const auto file = work / ("remote_config_" + std::to_string(i) + ".json");
            std::ofstream(file) << variant.dump(2);
            in.configs.push_back({o.sweep_key + "=" + o.sweep_values[i], file});
        }
    }
    return in;
}

// Sees every session as it ends (the event CSV and the timeline picture are written from it).
using SessionObserver = std::function<void(const std::string& config, std::size_t session, const SessionResult& result)>;

struct SimulationRun {
    std::vector<ConfigReport> reports;
    double machine_seconds = 0;
};

SimulationRun run_simulation(const SimulateOptions& o, const SessionObserver& observe) {
    // Declared first so that it is destroyed last: the files in it are needed until the final
    // session has ended.
    const TempDir work("brickyard-simulate-");
    const Inputs in = prepare_inputs(o, work.path());
    // Goes to standard error, which leaves standard output to the report. Three configurations of
    // 20 sessions count up to 60.
    ProgressLine progress(std::cerr, isatty(STDERR_FILENO) != 0, static_cast<int>(in.configs.size()) * o.sessions, "sessions");
    int done = 0;
    progress.update(done);
    const auto started = std::chrono::steady_clock::now();
    const sim::PlayerModel model = sim::load_player_model(o.player.empty() ? sim::default_player_model_path(in.assets) : o.player);
    SimulationRun run;
    for (const Config& config : in.configs) {
        ConfigReport report;
        report.name = config.name;
        for (int i = 0; i < o.sessions; ++i) {
            // Looked at between sessions only, so the one under way finishes first. The throw
            // gives up the reports gathered so far; rows already handed to the observer for
            // events.csv are not taken back.
            if (InterruptGuard::interrupted()) throw Interrupted();
            // Each of the run's sessions is the first session of a player of its own.
            SessionSetup setup;
            setup.assets_dir = in.assets;
            setup.installation = in.installation_file;
            setup.remote_config = config.file;
            setup.data_dir = work.path() / ("player-" + std::to_string(i));
            setup.seed = o.seed;
            // Seed, player number and model do not depend on the configuration, so session 4 of
            // one configuration has the same player as session 4 of the next, and the two can be
            // compared.
            setup.player = static_cast<std::size_t>(i);
            setup.minutes = o.minutes;
            setup.model = model;
            // The folder name comes back with each configuration. Data left in it would make this
            // player a returning one, so it is emptied before the session and removed again after
            // it.
            std::filesystem::remove_all(setup.data_dir);
            std::filesystem::create_directories(setup.data_dir);
            const SessionResult r = from_record(run_session(setup));
            std::filesystem::remove_all(setup.data_dir);

            report.sessions.push_back(summarise(r));
            report.rewarded_watched += r.rewarded_watched;
            report.rewards_granted += r.rewards_granted;
            report.granted_twice += r.rewards_granted_twice;
            report.focus_return_app_opens += r.focus_return_app_opens;
            report.analytics_impressions += r.analytics_impressions;
            report.attribution_records += r.attribution_records;
            report.simulated_seconds += r.simulated_seconds;
            observe(config.name, static_cast<std::size_t>(i), r);
            progress.update(++done);
        }
        run.reports.push_back(std::move(report));
    }
    run.machine_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return run;
}

void write_sweep_csv(std::ostream& sweep, const std::vector<ConfigReport>& reports) {
    sweep << "config,sessions,full_screen_per_session,revenue_mean,revenue_median,revenue_p95,first_full_screen_median_s,"
             "shortest_gap_s,back_to_back,focus_return_app_opens,rewards_granted_twice,rewards_per_watched\n";
    for (const ConfigReport& r : reports) {
        std::vector<double> revenue, first, full;
        // Stands for no gap yet; a real gap is 0 or more, so the two cannot be mixed up.
        double shortest = -1;
        int b2b = 0;
        for (auto& s : r.sessions) {
            revenue.push_back(s.revenue);
            if (s.first_full_screen) first.push_back(*s.first_full_screen);
            double f = 0;
            for (std::size_t k = 0; k < kSlots; ++k)
                if (sandbox::is_full_screen(static_cast<AdFormat>(k % sandbox::kAdFormatCount))) f += s.impressions[k];
            full.push_back(f);
            if (s.shortest_gap && (shortest < 0 || *s.shortest_gap < shortest)) shortest = *s.shortest_gap;
            for (auto& [k, v] : s.back_to_back) b2b += v;
        }
        const Stats rv = stats_of(revenue);
        // Without a gap, or without a watched rewarded ad, the cell stays empty, so that it does
        // not read as a measured 0.
        sweep << '"' << r.name << "\"," << r.sessions.size() << ',' << fixed(stats_of(full).mean, 3) << ',' << fixed(rv.mean, 6)
              << ',' << fixed(rv.median, 6) << ',' << fixed(rv.p95, 6) << ',' << fixed(stats_of(first).median, 2) << ','
              << (shortest < 0 ? std::string() : fixed(shortest, 2)) << ',' << b2b << ',' << r.focus_return_app_opens << ','
              << r.granted_twice << ','
              << (r.rewarded_watched ? fixed(double(r.rewards_granted) / r.rewarded_watched, 3) : std::string()) << '\n';
    }
}

// The report on standard output; with an output folder, also report.txt and sweep.csv.
void report_simulation(const SimulationRun& run, const SimulateOptions& o) {
    std::ostringstream text;
    double simulated = 0;
    for (const ConfigReport& r : run.reports) {
        print_report(text, r, o);
        simulated += r.simulated_seconds;
    }
    const double hours = simulated / 3600;
    // The lower bound keeps the division defined when nothing was simulated. For 7200 simulated
    // seconds in 10 s of machine time this is 2 hours and 5 s per hour.
    text << "simulated " << fixed(hours, 2) << " session-hours in " << fixed(run.machine_seconds, 2) << " s of machine time: "
         << fixed(run.machine_seconds / std::max(hours, 1e-9), 3) << " s per simulated hour\n";
    std::cout << text.str();

    if (!o.out.empty()) {
        // The folder exists by now, made by run_simulate() before the first session.
        std::ofstream(o.out / "report.txt") << text.str();
        std::ofstream sweep(o.out / "sweep.csv");
        write_sweep_csv(sweep, run.reports);
        std::cout << "wrote " << (o.out / "events.csv").string() << ", " << (o.out / "timeline.png").string() << ", "
                  << (o.out / "sweep.csv").string() << ", " << (o.out / "report.txt").string() << "\n";
    }
}

}  // namespace

// Opens the event file before the run, so an output folder that cannot be made fails at once and
// not after the last session. Errors and an interrupt leave as exceptions for the caller to
// handle; a run that gets to the end returns 0.
int run_simulate(const SimulateOptions& o) {
    std::ofstream csv;
    if (!o.out.empty()) {
        std::filesystem::create_directories(o.out);
        csv.open(o.out / "events.csv");
        csv << "config,session,time_s,network,format,event,filler,revenue\n";
    }
    bool first_session = true;
    const SimulationRun run = run_simulation(o, [&](const std::string& config, std::size_t session, const SessionResult& r) {
        if (csv.is_open()) write_events_csv(csv, config, session, r);
        // The flag is shared by all configurations, so the picture shows the first session of the
        // first one only. A picture that cannot be written costs a warning, not the run, and is
        // not tried again.
        if (!o.out.empty() && first_session && !write_timeline_png(o.out / "timeline.png", r.events, r.simulated_seconds))
            std::cerr << "brickyard: cannot write " << (o.out / "timeline.png").string() << "\n";
        first_session = false;
    });
    report_simulation(run, o);
    return 0;
}

}  // namespace brickyard
