// report.txt (also printed on standard output): per configuration the impressions, the legacy
// checks (never counters, paid impressions reaching both sinks), every measure with its mean,
// median, p95 and 95 % CI over sessions, first and later sessions apart, the revenue per
// player-day by network and format, and the paired difference to the baseline; then the ranking
// and the verdict on the best configuration.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "simulator/report_figures.h"
#include "simulator/report_ranking.h"
#include "simulator/sweep.h"

namespace brickyard::sim {

// The report's number columns are kWidth characters. Revenue is shown with 5 decimals while
// the largest revenue a run could report fits that; otherwise in scientific notation, which the
// report says at its top.
struct NumberColumns {
    static constexpr int kWidth = 12;
    bool revenue_scientific = false;
    std::string note;   // why revenue is in scientific notation; empty otherwise
};

// `revenue_bound`: the largest revenue one player could earn in the run (USD). Refuses with
// SimulationInputError a bound that is not finite or too large to add up to the cent.
NumberColumns choose_columns(double revenue_bound);

struct ReportContext {
    double minutes = 10;
    std::uint64_t seed = 1;
    std::size_t players = 0;
    std::vector<SweepAxis> axes;
    std::vector<Limit> limits;
    std::string currency = "USD";
    NumberColumns columns;
    double machine_seconds = 0;
};

// The unit a measure is counted in, from its name: "USD", "share of session time", ...
std::string measure_unit(const std::string& name, const std::string& currency);
// A value for a column of kWidth characters: revenue by `columns`, others with 4 decimals, both
// switching to scientific notation where fixed would not fit.
std::string column_number(double v, const std::string& measure, const NumberColumns& columns);
// A compact value for running text ("0.0123", "1.5e+06").
std::string short_number(double v);

void write_text_report(std::ostream& out, const RunFigures& run, const Ranking& ranking, const ReportContext& context);

// "best: X, ahead of the runner-up Y by ... ; limits ..." (the verdict line of both reports).
std::string verdict_text(const RunFigures& run, const Ranking& ranking, const ReportContext& context);
// A note when every configuration of a sweep played exactly as the baseline (the swept values
// changed nothing); empty otherwise.
std::string unchanged_sweep_note(const RunFigures& run);

}  // namespace brickyard::sim
