// The bar charts of report.html as inline SVG: one row per configuration, with the exact figures
// written beside each bar (a bar alone cannot show a gap of 4 in 18,819), and the paired
// differences against the baseline with their 95 % intervals. Every text is escaped.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "simulator/report_figures.h"

namespace brickyard::sim {

struct BarRow {
    std::string name;            // the configuration
    std::vector<double> values;  // one per series
    std::string note;            // written after the bars: the exact figures
    bool alarm = false;          // the note in red (a fault, a gap)
};

struct BarChart {
    std::string title;
    std::string unit;
    std::vector<std::string> series;  // the legend, in the order of BarRow::values
    std::vector<BarRow> rows;
    bool grouped = false;  // one bar per series side by side, else stacked
};

void write_bar_chart(std::ostream& out, const BarChart& chart);

// Per configuration after the baseline: the paired difference of `measure`'s player means with
// its 95 % interval, around a line at 0.
void write_paired_chart(std::ostream& out, const RunFigures& run, const std::string& measure, const std::string& unit);

// The sum of a measure over a configuration's sessions (exact for counts).
double session_total(const RunFigures& run, std::size_t configuration, const std::string& measure);

// A configuration's name cut to about `chars` characters (its start and end around "…") to fit
// a chart's label column;
// the chart gives the whole name in a tooltip.
std::string fit_label(const std::string& name, std::size_t chars = 40);

// 18819 -> "18,819"; a value that is not a whole number keeps its digits ("0.25").
std::string exact_number(double v);

}  // namespace brickyard::sim
