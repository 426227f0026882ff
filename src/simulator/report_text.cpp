/*
 * Writes the plain-text report: a block of tables for each configuration, then the ranking with
 * its limit checks, the faults, the verdict and the simulation's speed. It computes almost nothing
 * itself; the figures come from the run and the ranking, which must belong together because the
 * ranking refers to configurations by index. Table figures go through column_number, which keeps
 * them within the column width, and figures inside sentences go through short_number. The number
 * format comes from choose_columns and is passed in with the context, so all tables agree.
 */
#include "simulator/report_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>

namespace brickyard::sim {

namespace {

constexpr int kNameWidth = 46;

// Also true for the "revenue_per_player_day" names, so those get the revenue number format as
// well.
bool is_revenue(const std::string& name) { return name.rfind("revenue", 0) == 0; }

std::string fixed(double v, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, v);
    return text;
}

// Text that is too long is kept whole and pushes the rest of the line to the right. Comparing
// first also keeps the unsigned subtraction from wrapping.
std::string padded(const std::string& text, int width) {
    return text.size() >= static_cast<std::size_t>(width) ? text : std::string(width - text.size(), ' ') + text;
}

// Text that fills the width still gets one space, so that it does not run into the next column.
std::string left(const std::string& text, int width) {
    return text.size() >= static_cast<std::size_t>(width) ? text + " " : text + std::string(width - text.size(), ' ');
}

std::string interval_text(const Interval& ci) { return "[" + short_number(ci.low) + ", " + short_number(ci.high) + "]"; }

// A measure without sessions is not zero but missing, hence the count. The mean alone would not do
// for a measure whose values can cancel out.
bool all_zero(const MeasureFigures& m) { return m.sessions.n > 0 && m.sessions.mean == 0 && m.sessions.p95 == 0 && m.sessions.median == 0; }

// The sum is rebuilt from mean and count, so it can carry a tiny rounding error, which the four
// digits of short_number hide. A missing measure counts as 0.
double total(const MeasureFigures* m) { return m ? m->sessions.mean * static_cast<double>(m->sessions.n) : 0; }

// Prints one configuration's block. The index is needed besides the figures because configuration
// 0 is the baseline and gets no difference table.
void write_configuration(std::ostream& out, const RunFigures& run, std::size_t c, const ReportContext& x) {
    const ConfigurationFigures& f = run.configurations[c];
    const NumberColumns& cols = x.columns;
    // Minutes of 0 or less mean that no fixed session length was given.
    out << "== " << f.configuration.name << ": " << f.sessions << " sessions"
        << (x.minutes > 0 ? " of " + fixed(x.minutes, 1) + " min" : std::string(" (lengths from the player model)")) << ", seed " << x.seed
        << " (" << f.players << " players, " << short_number(f.player_days)
        << " player-days)\n";

    out << left("impressions per session", kNameWidth - 10) << padded("mean", 8) << padded("median", 9) << padded("p95", 9) << "\n";
    for (const std::string& name : run.measure_names) {
        // Only names with exactly two dots belong in this table. After the prefix is removed one
        // dot is left, so the search for it below cannot fail: "impressions.a.b" is shown as "a
        // b".
        if (name.rfind("impressions.", 0) != 0 || std::count(name.begin(), name.end(), '.') != 2) continue;
        const MeasureFigures* m = f.find(name);
        if (!m || all_zero(*m)) continue;
        std::string label = name.substr(std::string("impressions.").size());
        label[label.find('.')] = ' ';
        out << "  " << left(label, kNameWidth - 12) << padded(fixed(m->sessions.mean, 2), 8) << padded(fixed(m->sessions.median, 1), 9)
            << padded(fixed(m->sessions.p95, 1), 9) << "\n";
    }

    const int w = NumberColumns::kWidth;
    out << left("per session", kNameWidth) << padded("mean", w) << padded("median", w) << padded("p95", w) << padded("ci_low", w)
        << padded("ci_high", w) << padded("first mean", w) << padded("later mean", w) << "   unit\n";
    // Measures that are 0 throughout are collected here and named on one line after the table, so
    // they stay visible without a row each.
    std::vector<std::string> zeros;
    for (const std::string& name : run.measure_names) {
        const MeasureFigures* m = f.find(name);
        if (!m || m->sessions.n == 0) continue;
        if (all_zero(*m)) {
            zeros.push_back(name);
            continue;
        }
        auto num = [&](double v) { return padded(column_number(v, name, cols), w); };
        // The two spaces of indent are taken off the name's width, which keeps the figures under
        // their headings. A group with no sessions shows "-", since a 0 would look like a measured
        // value.
        out << "  " << left(name, kNameWidth - 2) << num(m->sessions.mean) << num(m->sessions.median) << num(m->sessions.p95)
            << num(m->sessions.ci.low) << num(m->sessions.ci.high)
            << (m->first_sessions.n ? num(m->first_sessions.mean) : padded("-", w))
            << (m->later_sessions.n ? num(m->later_sessions.mean) : padded("-", w)) << "   " << measure_unit(name, x.currency) << "\n";
    }
    if (!zeros.empty()) {
        out << "  0 in every session:";
        for (const std::string& z : zeros) out << " " << z;
        out << "\n";
    }
    // More sessions than players means that at least one player came back; otherwise there would
    // be nothing to compare with the first sessions.
    if (f.sessions > f.players) {
        out << left("first sessions (fresh installs) vs later", kNameWidth) << padded("first mean", w) << padded("ci_low", w)
            << padded("ci_high", w) << padded("later mean", w) << padded("ci_low", w) << padded("ci_high", w) << "\n";
        for (const std::string& name : run.measure_names) {
            const MeasureFigures* m = f.find(name);
            if (!m || m->sessions.n == 0 || all_zero(*m)) continue;
            // An empty group still fills three columns, or the later sessions' figures would move
            // under the wrong headings.
            auto three = [&](const Summary& s) {
                if (s.n == 0) return padded("-", w) + padded("-", w) + padded("-", w);
                return padded(column_number(s.mean, name, cols), w) + padded(column_number(s.ci.low, name, cols), w) +
                       padded(column_number(s.ci.high, name, cols), w);
            };
            out << "  " << left(name, kNameWidth - 2) << three(m->first_sessions) << three(m->later_sessions) << "\n";
        }
    }

    out << left("revenue per player-day (" + x.currency + ")", kNameWidth) << padded("mean", w) << padded("ci_low", w)
        << padded("ci_high", w) << "\n";
    // These names are derived from the measure names and are not among them, so the tables above
    // do not show them. The figures here are taken over players, not over sessions.
    for (const std::string& name : player_day_measures(run.measure_names)) {
        const MeasureFigures* m = f.find(name);
        if (!m || (m->players.mean == 0 && m->players.ci.high == 0)) continue;
        auto num = [&](double v) { return padded(column_number(v, name, cols), w); };
        out << "  " << left(name, kNameWidth - 2) << num(m->players.mean) << num(m->players.ci.low) << num(m->players.ci.high) << "\n";
    }

    if (c > 0) {
        out << "difference to the baseline (" << run.configurations[0].configuration.name
            << "), per player, paired: mean and 95 % t interval\n";
        std::vector<std::string> same;
        // A copy, because the player-day measures are added to the list and the run itself is
        // const.
        std::vector<std::string> names = run.measure_names;
        for (const std::string& n : player_day_measures(run.measure_names)) names.push_back(n);
        for (const std::string& name : names) {
            const MeasureFigures* m = f.find(name);
            if (!m || !m->vs_baseline) continue;
            const PairedDifference& d = *m->vs_baseline;
            // The interval must be zero as well: a mean of 0 with interval [-1, 1] says that
            // players differed in both directions, and it keeps its row. Measures that did not
            // differ are only counted.
            if (d.mean == 0 && d.ci.low == 0 && d.ci.high == 0) {
                same.push_back(name);
                continue;
            }
            out << "  " << left(name, kNameWidth - 2) << padded(column_number(d.mean, name, cols), w)
                << padded(column_number(d.ci.low, name, cols), w) << padded(column_number(d.ci.high, name, cols), w)
                << (d.ci.contains(0) ? "   (interval includes 0)" : "") << "\n";
        }
        if (!same.empty()) out << "  the same for every player: " << same.size() << " measures\n";
    }

    // Counters at 0 are listed too, so the line also shows which faults were looked for.
    std::vector<std::string> nevers;
    for (const std::string& name : run.measure_names)
        if (name.rfind("never.", 0) == 0) nevers.push_back(name + " " + short_number(total(f.find(name))));
    if (!nevers.empty()) {
        out << "never (totals over all sessions):";
        for (std::size_t i = 0; i < nevers.size(); ++i) out << (i ? ", " : " ") << nevers[i];
        out << "\n";
    }
    // The first measure decides whether the line appears; either of the other two, if missing, is
    // shown as 0.
    if (f.find("paid_impressions.applovin"))
        out << "AppLovin paid impressions: " << short_number(total(f.find("paid_impressions.applovin")))
            << ", analytics \"ad_impression\": " << short_number(total(f.find("sinks.analytics_ad_impression")))
            << ", attribution records: " << short_number(total(f.find("sinks.attribution_records"))) << "\n";
}

}  // namespace

// The format follows from the highest revenue a player could reach, not from the results, so it is
// known before any table is written. A bound of 5000 keeps fixed decimals and leaves the note
// empty, while 20000 switches revenue to scientific notation and sets the note that opens the
// report.
NumberColumns choose_columns(double revenue_bound) {
    NumberColumns columns;
    // Beyond 1e12 a double no longer adds a per-impression cent exactly: the sums would be wrong.
    if (!std::isfinite(revenue_bound) || revenue_bound > 1e12)
        throw SimulationInputError("revenue could reach " + short_number(revenue_bound) +
                                   " USD for one player, too large to add up to the cent; check the profile's \"revenue\" values");
    // 5 decimals in 12 characters hold 99999.99999, the sign included from -9999.99999.
    if (revenue_bound >= 9999.99999) {
        columns.revenue_scientific = true;
        columns.note = "revenue could reach " + short_number(revenue_bound) + " USD for one player, more than the " +
                       std::to_string(NumberColumns::kWidth) + "-character columns hold at 5 decimals: revenue is shown in scientific notation";
    }
    return columns;
}

std::string measure_unit(const std::string& name, const std::string& currency) {
    // Must come before the general revenue test, which these names would pass too and so be
    // labelled per session.
    if (name.rfind("revenue_per_player_day", 0) == 0) return currency + " per player-day";
    if (is_revenue(name)) return currency + " per session";
    if (name == "time_in_ads" || name == "time_in_ads_away") return "share of session time";
    // The length test comes first because size() - 8 would wrap for a shorter name.
    if (name.size() > 8 && name.compare(name.size() - 8, 8, "_per_min") == 0) return "per minute";
    if (name.rfind("time_to_", 0) == 0) return "s";
    return "per session";
}

std::string column_number(double v, const std::string& measure, const NumberColumns& columns) {
    char text[64];
    const bool revenue = is_revenue(measure);
    if (revenue && columns.revenue_scientific) std::snprintf(text, sizeof text, "%.4e", v);
    else std::snprintf(text, sizeof text, "%.*f", revenue ? 5 : 4, v);
    // One character less than the width leaves a space between columns. With a width of 12,
    // 1234567.5 at four decimals takes 12 characters and is rewritten as 1.2346e+06. This catches
    // values of any measure that the choice of columns did not foresee.
    if (std::string(text).size() > static_cast<std::size_t>(NumberColumns::kWidth - 1))
        std::snprintf(text, sizeof text, "%.4e", v);
    return text;
}

// Four significant digits, and an exponent once the whole part needs more than four: 0.25 stays as
// it is, 18819 becomes 1.882e+04.
std::string short_number(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4g", v);
    return text;
}

// Returns an empty string when there is nothing to compare or as soon as one measure differs from
// the baseline in its mean or interval. Measures without a comparison are passed over.
std::string unchanged_sweep_note(const RunFigures& run) {
    if (run.configurations.size() < 2) return {};
    for (std::size_t c = 1; c < run.configurations.size(); ++c)
        for (const auto& [name, m] : run.configurations[c].measures)
            if (m.vs_baseline && (m.vs_baseline->mean != 0 || m.vs_baseline->ci.low != 0 || m.vs_baseline->ci.high != 0)) return {};
    return "note: every configuration played exactly as the baseline, for every player and measure: the swept values "
           "changed nothing these players met";
}

std::string verdict_text(const RunFigures& run, const Ranking& ranking, const ReportContext& x) {
    auto name = [&](std::size_t c) { return run.configurations[c].configuration.name; };
    const std::string unit = measure_unit(ranking.objective, x.currency);
    if (!ranking.best) {
        // One fault in any configuration selects the longer wording, even if that configuration
        // misses a limit too.
        const bool faulty = std::any_of(ranking.order.begin(), ranking.order.end(), [](const RankedConfiguration& r) { return !r.faults.empty(); });
        return faulty ? "best: none; no configuration meets every limit without a fault (never-counters above 0; --allow-faults ranks them)"
                      : "best: none; no configuration meets every limit";
    }
    std::ostringstream out;
    out << "best: " << name(*ranking.best);
    // The difference already has the sign of a lead in both directions, so a positive mean reads
    // correctly after "below" as well as after "ahead of". The 2000 is plain text, not a value
    // handed over by the ranking.
    if (ranking.runner_up) {
        const PairedDifference& d = ranking.best_minus_runner_up;
        out << ", " << (ranking.options.minimise ? "below" : "ahead of") << " the runner-up " << name(*ranking.runner_up) << " by "
            << short_number(d.mean) << " " << unit
            << " (95 % t interval " << interval_text(d.ci) << ", paired over " << d.n << " players); it comes out ahead in "
            << fixed(100 * ranking.share_best_ahead, 1) << " % of 2000 bootstrap resamples of the players";
        // This case must be tested first, since an interval of [0, 0] also contains 0 and would
        // wrongly ask for more players. The order is then that of the configurations, because the
        // ranking's sort is stable.
        if (d.mean == 0 && d.ci.low == 0 && d.ci.high == 0)
            out << "; the two are the same for every player, so only the configuration order puts one first";
        else if (d.ci.contains(0))
            out << "; the interval includes 0: more players are needed to tell them apart";
    } else {
        out << (run.configurations.size() == 1 ? " (the only configuration)" : " (the only configuration that meets every limit)");
    }
    // The lookup cannot fail, as the best was taken from this same list. A ranked configuration
    // meets all its limits, so the wording only has to tell "surely" from "holds".
    const RankedConfiguration& best = ranking.of(*ranking.best);
    for (const LimitCheck& check : best.checks)
        out << "; " << check.limit.text << (check.surely ? " holds surely" : " holds, but its interval crosses the limit") << " (mean "
            << short_number(check.figure.mean) << ", 95 % CI " << interval_text(check.figure.ci) << ")";
    return out.str();
}

void write_text_report(std::ostream& out, const RunFigures& run, const Ranking& ranking, const ReportContext& x) {
    if (!x.columns.note.empty()) out << "note: " << x.columns.note << "\n";
    out << x.players << " players per configuration; each player's random streams derive from seed " << x.seed
        << ", the player and the session, the same in every configuration (paired comparisons); intervals are 95 % t "
        << "intervals (mean +- t*s/sqrt(n))\n";
    // In configuration order, so the baseline's block comes before the differences that refer to
    // it.
    for (std::size_t c = 0; c < run.configurations.size(); ++c) write_configuration(out, run, c, x);

    out << "== ranking by " << ranking.objective << " (" << measure_unit(ranking.objective, x.currency)
        << "; player means, " << (ranking.options.minimise ? "lower" : "higher") << " is better)\n";
    if (!x.limits.empty()) {
        out << "limits (on player means):";
        for (std::size_t i = 0; i < x.limits.size(); ++i) out << (i ? ", " : " ") << x.limits[i].text;
        out << "\n";
    }
    const int w = NumberColumns::kWidth;
    out << left("rank", 6) << padded("mean", w) << padded("ci_low", w) << padded("ci_high", w) << "   configuration\n";
    // Configurations without a rank are listed too, after the ranked ones and with "-", so that
    // the checks below each line show what kept them out.
    for (const RankedConfiguration& r : ranking.order) {
        out << left(r.rank ? std::to_string(*r.rank) : "-", 6) << padded(column_number(r.objective.mean, ranking.objective, x.columns), w)
            << padded(column_number(r.objective.ci.low, ranking.objective, x.columns), w)
            << padded(column_number(r.objective.ci.high, ranking.objective, x.columns), w) << "   "
            << run.configurations[r.configuration].configuration.name << "\n";
        for (const LimitCheck& check : r.checks) {
            out << "        " << check.limit.text << ": ";
            // Says why the limit fails when there is no figure at all; a mean printed here would
            // look like a measurement.
            if (check.figure.n == 0) out << "no session reported " << check.limit.measure << ": fails\n";
            else
                out << short_number(check.figure.mean) << " " << interval_text(check.figure.ci) << " "
                    << (!check.holds ? "fails" : check.surely ? "holds surely" : "holds (interval crosses the limit)") << "\n";
        }
    }
    if (const std::string same = unchanged_sweep_note(run); !same.empty()) out << same << "\n";
    for (const RankedConfiguration& r : ranking.order) {
        if (r.faults.empty()) continue;
        out << (r.rank ? "ranked although it has faults: " : "not ranked, it has faults: ") << run.configurations[r.configuration].configuration.name;
        // The first fault opens the bracket that is closed after the loop, which works because
        // configurations without faults were skipped above.
        for (std::size_t i = 0; i < r.faults.size(); ++i)
            out << (i ? ", " : " (") << r.faults[i].first << " " << short_number(r.faults[i].second);
        out << ")" << (r.rank ? "" : "; --allow-faults ranks it") << "\n";
    }
    out << verdict_text(run, ranking, x) << "\n";
    double simulated = 0;
    for (const ConfigurationFigures& f : run.configurations) simulated += f.seconds;
    const double hours = simulated / 3600;
    // The lower bound on the hours avoids a division by zero when no time was simulated. As an
    // example, 3 s of machine time for 1.5 session-hours gives 2.000 s per simulated hour.
    out << "simulated " << fixed(hours, 2) << " session-hours in " << fixed(x.machine_seconds, 2) << " s of machine time: "
        << fixed(x.machine_seconds / std::max(hours, 1e-9), 3) << " s per simulated hour\n";
}

}  // namespace brickyard::sim
