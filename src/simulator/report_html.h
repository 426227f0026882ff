// report.html: one self-contained page (inline SVG and one inline script, nothing fetched) that
// fits a window 1,400 px wide: the ranking table and verdict, the checks, revenue per player-day
// and the annoyance measures per configuration with their 95 % intervals as charts, every
// measure per configuration in a folded table, and per configuration a timeline chart (one
// session, and the distribution of full-screen ad times over all its sessions) with legend,
// units, configuration and seed in its title. Every text from outside
// (configuration names, values, measure names) is escaped.
//
// The page's script counts the timeline charts that were laid out and writes the count into
// #chart-count (and data-rendered on #chart-check), with the bar charts laid out
// (data-bar-charts) and the page's laid-out width (data-page-width), so a headless browser can
// check them. The charts: never-counters, display failures, and paid impressions against the
// analytics and attribution records in exact counts; revenue per player-day by network and
// format; paired differences to the baseline with their intervals. The timelines show the same
// player and session in every configuration, and their histograms share one scale.
#pragma once

#include <ostream>
#include <string>

#include "simulator/report_figures.h"
#include "simulator/report_ranking.h"
#include "simulator/report_text.h"

namespace brickyard::sim {

// & < > " ' as character references.
std::string html_escape(const std::string& text);

void write_html_report(std::ostream& out, const RunFigures& run, const Ranking& ranking, const ReportContext& context);

}  // namespace brickyard::sim
