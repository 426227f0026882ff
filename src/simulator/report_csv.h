// The simulator's CSV files. Text fields are always quoted (a quote inside doubled), so a
// configuration name or filler with commas, quotes or line breaks stays one field; numbers are
// bare, with up to 10 significant digits.
//
// - events.csv:   one row per raw event of every session, in job order.
// - sessions.csv: one row per session with every measure (empty where the session has none).
// - sweep.csv:    one row per configuration, in configuration order: its rank (empty when it
//                 misses a limit), the swept values, and per measure the player mean with its
//                 95 % interval and the first-session and later-session means; then the
//                 objective's paired difference to the baseline.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "simulator/report_figures.h"
#include "simulator/report_ranking.h"
#include "simulator/session_record.h"
#include "simulator/sweep.h"

namespace brickyard::sim {

// "a,b" -> "\"a,b\""; every text is quoted.
std::string csv_text(const std::string& text);
// 10 significant digits; NaN as an empty field.
std::string csv_number(double v);

void write_events_header(std::ostream& out);
void write_events_rows(std::ostream& out, const std::string& configuration, const SessionRecord& record);

void write_sessions_csv(std::ostream& out, const RunFigures& run);

void write_sweep_csv(std::ostream& out, const RunFigures& run, const Ranking& ranking, const std::vector<SweepAxis>& axes);

}  // namespace brickyard::sim
