/*
 * Collects session records and reduces them to statistics per configuration and measure. add()
 * stores each record without its raw events, and finish() then makes two passes: the first
 * summarises sessions, players and player-days for each configuration, the second compares each
 * with the first one player by player. Vectors indexed by player carry values between the steps,
 * with NaN for a player who has none. finish() moves the result out, so it belongs after the last
 * add() and is called once.
 */
#include "simulator/report_figures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace brickyard::sim {

namespace {

// Marks "no value" in per-player vectors; NaN never equals itself, so it has to be tested with
// isnan.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
constexpr const char* kRevenue = "revenue";
constexpr const char* kPerPlayerDay = "revenue_per_player_day";

// "revenue" -> "revenue_per_player_day", "revenue.admob.banner" -> "revenue_per_player_day.admob.banner".
std::optional<std::string> player_day_name(const std::string& session_measure) {
    if (session_measure == kRevenue) return std::string(kPerPlayerDay);
    // The dot is part of the prefix, so a name such as "revenue_total" is not taken for a revenue
    // measure.
    if (session_measure.rfind(std::string(kRevenue) + ".", 0) == 0)
        return std::string(kPerPlayerDay) + session_measure.substr(std::string(kRevenue).size());
    return std::nullopt;
}

// Leaves out players without a value, so they neither pull the mean towards 0 nor count in n.
Summary summarise_present(const std::vector<double>& values) {
    std::vector<double> present;
    for (double v : values)
        if (!std::isnan(v)) present.push_back(v);
    return summarise(std::move(present));
}

}  // namespace

// An empty result means the session did not report the measure, which is different from reporting
// 0.
std::optional<double> KeptSession::measure(const std::string& name) const {
    for (const auto& [k, v] : record.measures)
        if (k == name) return v;
    return std::nullopt;
}

const MeasureFigures* ConfigurationFigures::find(const std::string& name) const {
    const auto it = measures.find(name);
    return it == measures.end() ? nullptr : &it->second;
}

std::vector<std::string> player_day_measures(const std::vector<std::string>& session_measures) {
    std::vector<std::string> out;
    for (const std::string& m : session_measures)
        if (auto n = player_day_name(m)) out.push_back(*n);
    return out;
}

FigureCollector::FigureCollector(std::vector<Configuration> configurations, std::size_t players)
    : configurations_(std::move(configurations)), players_(players) {}

// Copies field by field so that the events, the bulky part, are never stored; the timeline must
// therefore be worked out here, while they are at hand.
void FigureCollector::add(const SessionRecord& record, std::uint64_t seed) {
    KeptSession kept;
    kept.record.configuration = record.configuration;
    kept.record.player = record.player;
    kept.record.session = record.session;
    kept.record.start_day = record.start_day;
    kept.record.seconds = record.seconds;
    kept.record.measures = record.measures;
    kept.seed = seed;
    kept.timeline = timeline_of(record.events, record.seconds);
    run_.sessions.push_back(std::move(kept));
}

RunFigures FigureCollector::finish() {
    // The set removes duplicates and sorts, so the column order does not depend on the order in
    // which records arrived.
    std::set<std::string> names;
    for (const KeptSession& s : run_.sessions)
        for (const auto& [k, v] : s.record.measures) names.insert(k);
    run_.measure_names.assign(names.begin(), names.end());

    // Configuration 0 has to come first: the later ones look up its representative session.
    for (std::size_t c = 0; c < configurations_.size(); ++c) {
        ConfigurationFigures f;
        f.configuration = configurations_[c];
        std::vector<std::size_t> mine;
        for (std::size_t i = 0; i < run_.sessions.size(); ++i)
            if (run_.sessions[i].record.configuration == c) mine.push_back(i);
        f.sessions = mine.size();

        // Per player: its sessions' measure sums and counts, and its days.
        std::vector<double> last_day(players_, -1);
        for (std::size_t i : mine) {
            const SessionRecord& r = run_.sessions[i].record;
            f.seconds += r.seconds;
            run_.longest_session = std::max(run_.longest_session, r.seconds);
            // -1 stands for "no session seen", since a start_day of 0 is a real day. The bounds
            // test keeps a player index outside the run out of the per-player vectors; its session
            // still counts in the session figures.
            if (r.player < players_) last_day[r.player] = std::max(last_day[r.player], r.start_day);
            // Keeps only the start times of full-screen ad marks that are not impressions, sorted
            // by format.
            for (const TimelineMark& m : run_.sessions[i].timeline)
                if (auto k = full_screen_format_index(m.row); k && !m.impression) f.show_times[*k].push_back(m.start);
        }
        std::vector<double> days(players_, 0);
        for (std::size_t p = 0; p < players_; ++p)
            if (last_day[p] >= 0) {
                // A last session at day 2.4 gives floor(2.4) + 1 = 3 days, even if the player
                // skipped day 1.
                days[p] = std::floor(last_day[p]) + 1;
                f.player_days += days[p];
                ++f.players;
            }

        for (const std::string& name : run_.measure_names) {
            MeasureFigures m;
            std::vector<double> all, first, later, sum(players_, 0), count(players_, 0);
            for (std::size_t i : mine) {
                const KeptSession& s = run_.sessions[i];
                const auto v = s.measure(name);
                // A session without the measure is skipped, not counted as 0, in the session
                // figures and in the player's mean alike.
                if (!v) continue;
                all.push_back(*v);
                (s.record.session == 0 ? first : later).push_back(*v);
                if (s.record.player < players_) sum[s.record.player] += *v, count[s.record.player] += 1;
            }
            m.sessions = summarise(all);
            m.first_sessions = summarise(first);
            m.later_sessions = summarise(later);
            m.per_player.assign(players_, kNone);
            // With values 2 and 4 from two of three sessions, a player's mean is 6 / 2 = 3; one
            // with no values keeps NaN.
            for (std::size_t p = 0; p < players_; ++p)
                if (count[p] > 0) m.per_player[p] = sum[p] / count[p];
            m.players = summarise_present(m.per_player);
            f.measures[name] = std::move(m);

            if (auto day_name = player_day_name(name)) {
                MeasureFigures d;
                d.per_player.assign(players_, kNone);
                // Divides by days, not sessions: the same sum of 6 over 3 days gives 2. A player
                // who played but reported no revenue gets 0 here, not NaN, so those days still
                // weigh on the average.
                for (std::size_t p = 0; p < players_; ++p)
                    if (days[p] > 0) d.per_player[p] = sum[p] / days[p];
                d.players = summarise_present(d.per_player);
                f.measures[*day_name] = std::move(d);
            }
        }

        // The representative session: the baseline's median by revenue (the lower one of an
        // even count, ties in job order); every other configuration shows the same player's
        // same session, so their timelines compare (its own median when it has no such session).
        if (!mine.empty()) {
            std::vector<std::size_t> order = mine;
            // Sessions without a revenue measure sort as 0. Only indices are sorted, so
            // run_.sessions keeps its order.
            std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                return run_.sessions[a].measure(kRevenue).value_or(0) < run_.sessions[b].measure(kRevenue).value_or(0);
            });
            // With 4 sessions this picks index 1, with 5 index 2.
            f.representative = order[(order.size() - 1) / 2];
            // Without baseline sessions its representative is just the default 0 and points to
            // nothing meaningful, so the configuration's own median stays.
            if (c > 0 && run_.configurations.front().sessions > 0) {
                const SessionRecord& shown = run_.sessions[run_.configurations.front().representative].record;
                for (std::size_t i : mine)
                    if (run_.sessions[i].record.player == shown.player && run_.sessions[i].record.session == shown.session) {
                        f.representative = i;
                        break;
                    }
            }
        }
        run_.configurations.push_back(std::move(f));
    }

    // Paired differences against the baseline, over the players who report the measure in both.
    if (!run_.configurations.empty()) {
        // The reference stays valid because no configuration is added from here on.
        const ConfigurationFigures& base = run_.configurations.front();
        for (std::size_t c = 1; c < run_.configurations.size(); ++c)
            for (auto& [name, m] : run_.configurations[c].measures) {
                const MeasureFigures* b = base.find(name);
                if (!b) continue;
                std::vector<double> before, after;
                // Values are pushed in pairs, so equal positions belong to the same player.
                // Baseline 2, NaN, 3 against 1, 4, 5 gives {2, 3} and {1, 5}: the middle player
                // drops out of both.
                for (std::size_t p = 0; p < players_; ++p)
                    if (!std::isnan(b->per_player[p]) && !std::isnan(m.per_player[p])) {
                        before.push_back(b->per_player[p]);
                        after.push_back(m.per_player[p]);
                    }
                m.vs_baseline = paired_difference(before, after);
            }
    }
    return std::move(run_);
}

}  // namespace brickyard::sim
