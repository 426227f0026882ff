/*
 * Turns finished figures and raw events into CSV rows on a stream the caller provides. The text
 * and number helpers shape fields, and the three tables build their rows from them. Events are
 * written record by record after a separate header, while the session and sweep tables come from a
 * complete RunFigures. Header and rows walk the same measure list, which keeps the columns
 * aligned.
 */
#include "simulator/report_csv.h"

#include <cmath>
#include <cstdio>

namespace brickyard::sim {

// For example, 5" wide becomes "5"" wide".
std::string csv_text(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string csv_number(double v) {
    if (std::isnan(v)) return {};
    // The longest result, such as -1.234567891e-308, has 17 characters, so the buffer cannot cut a
    // number short.
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

void write_events_header(std::ostream& out) { out << "configuration,player,session,time_s,kind,name,detail,value\n"; }

void write_events_rows(std::ostream& out, const std::string& configuration, const SessionRecord& r) {
    // The leading fields are the same for all events of a record, so they are built once; a record
    // without events writes no row.
    const std::string head = csv_text(configuration) + "," + std::to_string(r.player) + "," + std::to_string(r.session) + ",";
    for (const SessionEvent& e : r.events)
        out << head << csv_number(e.time) << ',' << csv_text(e.kind) << ',' << csv_text(e.name) << ',' << csv_text(e.detail)
            << ',' << csv_number(e.value) << '\n';
}

void write_sessions_csv(std::ostream& out, const RunFigures& run) {
    out << "configuration,player,session,seed,start_day,seconds";
    for (const std::string& m : run.measure_names) out << ',' << csv_text(m);
    out << '\n';
    for (const KeptSession& s : run.sessions) {
        const SessionRecord& r = s.record;
        out << csv_text(run.configurations.at(r.configuration).configuration.name) << ',' << r.player << ',' << r.session << ','
            << s.seed << ',' << csv_number(r.start_day) << ',' << csv_number(r.seconds);
        // Goes by the run's measure names and not the record's own list, so a measure the session
        // lacks still takes up its column.
        for (const std::string& m : run.measure_names) {
            const auto v = s.measure(m);
            out << ',' << (v ? csv_number(*v) : std::string());
        }
        out << '\n';
    }
}

void write_sweep_csv(std::ostream& out, const RunFigures& run, const Ranking& ranking, const std::vector<SweepAxis>& axes) {
    // Session measures come first, then the per-player-day ones derived from them; the header and
    // every row use this combined list.
    std::vector<std::string> measures = run.measure_names;
    for (const std::string& m : player_day_measures(run.measure_names)) measures.push_back(m);
    out << "rank,configuration";
    for (const SweepAxis& a : axes) out << ',' << csv_text(a.spelled);
    out << ",sessions,players,player_days,meets_limits";
    for (const std::string& m : measures)
        out << ',' << csv_text(m + " mean") << ',' << csv_text(m + " ci_low") << ',' << csv_text(m + " ci_high") << ','
            << csv_text(m + " first_sessions_mean") << ',' << csv_text(m + " later_sessions_mean");
    out << ',' << csv_text(ranking.objective + " vs baseline") << ',' << csv_text(ranking.objective + " vs baseline ci_low") << ','
        << csv_text(ranking.objective + " vs baseline ci_high") << '\n';
    for (std::size_t c = 0; c < run.configurations.size(); ++c) {
        const ConfigurationFigures& f = run.configurations[c];
        const RankedConfiguration& r = ranking.of(c);
        out << (r.rank ? std::to_string(*r.rank) : std::string()) << ',' << csv_text(f.configuration.name);
        // Writes one field per value, so values must match `axes` in number and order for the
        // columns to line up.
        for (const std::string& v : f.configuration.values) out << ',' << csv_text(v);
        out << ',' << f.sessions << ',' << f.players << ',' << csv_number(f.player_days) << ','
            << (r.meets_limits() ? "true" : "false");
        for (const std::string& m : measures) {
            const MeasureFigures* mf = f.find(m);
            // FigureCollector::finish() enters each measure for every configuration, so one that
            // no player here reported is found, but with n = 0. It gets five empty fields, one for
            // each of its header columns.
            if (!mf || mf->players.n == 0) {
                out << ",,,,,";
                continue;
            }
            // Player-day measures have no session summaries, so their last two fields stay empty
            // instead of showing a misleading 0.
            out << ',' << csv_number(mf->players.mean) << ',' << csv_number(mf->players.ci.low) << ','
                << csv_number(mf->players.ci.high) << ',' << (mf->first_sessions.n ? csv_number(mf->first_sessions.mean) : "")
                << ',' << (mf->later_sessions.n ? csv_number(mf->later_sessions.mean) : "");
        }
        const MeasureFigures* objective = f.find(ranking.objective);
        // The baseline has no vs_baseline of its own, so its zero difference is written out here.
        // Elsewhere a missing comparison leaves three empty fields.
        if (c == 0) out << ",0,0,0";
        else if (objective && objective->vs_baseline)
            out << ',' << csv_number(objective->vs_baseline->mean) << ',' << csv_number(objective->vs_baseline->ci.low) << ','
                << csv_number(objective->vs_baseline->ci.high);
        else out << ",,,";
        out << '\n';
    }
}

}  // namespace brickyard::sim
