/*
 * Writes the report's two kinds of chart straight to a stream as SVG: bars per configuration, and
 * paired differences as interval lines around 0. Both chart writers first go through the data to
 * settle the value range and the height, because the svg element states its size before any
 * content. They then build one linear mapping from value to pixel and use it for the marks and,
 * through write_axis, for the ticks, so the two cannot disagree. Nothing is kept between calls.
 */
#include "simulator/report_html_charts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "simulator/report_html.h"
#include "simulator/report_text.h"

namespace brickyard::sim {

namespace {

// Label column, plot, and the figures written after it: the charts stay under 1,200 px.
constexpr int kLabel = 300, kPlot = 500, kNote = 380, kTop = 28;
constexpr const char* kPalette[] = {"#4e79a7", "#f28e2b", "#e15759", "#76b7b2", "#59a14f",
                                    "#edc948", "#b07aa1", "#ff9da7", "#9c755f", "#bab0ac"};

// Coordinates to a tenth of a pixel. Text longer than the buffer would be cut by snprintf, not
// written past its end.
std::string num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

// The palette repeats: series 10 gets the colour of series 0. Bars and legend keys both pass the
// series index, which is what keeps them matched.
const char* colour(std::size_t series) { return kPalette[series % std::size(kPalette)]; }

// About five ticks at a step of 1, 2 or 5 times a power of ten.
void write_axis(std::ostream& out, double lo, double hi, int axis, auto x) {
    out << "<line x1=\"" << kLabel << "\" x2=\"" << kLabel + kPlot << "\" y1=\"" << axis << "\" y2=\"" << axis
        << "\" stroke=\"#888\"/>\n";
    // hi must be above lo, or the logarithm has no finite value; both callers widen an empty range
    // first. For 0 to 18819, raw is 3763.8 and power 1000; the ratio 3.76 selects 5, so the step
    // is 5000 and the ticks are 0, 5000, 10000 and 15000.
    const double raw = (hi - lo) / 5, power = std::pow(10, std::floor(std::log10(raw)));
    const double step = power * (raw / power < 1.5 ? 1 : raw / power < 3.5 ? 2 : 5);
    // Starts at the first multiple of the step that is not below lo. The small tolerance keeps the
    // last tick when repeated addition drifts just past hi.
    for (double v = std::ceil(lo / step) * step; v <= hi + step * 1e-9; v += step) {
        // Adding steps up from a negative start can miss 0 by a rounding error, and ceil can give
        // a negative zero; either would be a strange tick label.
        const double shown = std::fabs(v) < step * 1e-9 ? 0 : v;
        out << "<line x1=\"" << num(x(shown)) << "\" x2=\"" << num(x(shown)) << "\" y1=\"" << axis << "\" y2=\""
            << axis + 4 << "\" stroke=\"#888\"/><text x=\"" << num(x(shown)) << "\" y=\"" << axis + 15
            << "\" font-size=\"11\" text-anchor=\"middle\">" << html_escape(short_number(shown)) << "</text>\n";
    }
}

}  // namespace

// Lengths are counted in bytes, with the ellipsis taken as one, so a name with multi-byte
// characters is cut earlier than its visible length suggests. chars must be at least 1, since
// chars - 1 is unsigned.
std::string fit_label(const std::string& name, std::size_t chars) {
    if (name.size() <= chars) return name;
    // The start and the end: swept names differ in their values, which are often at the end.
    auto boundary = [&](std::size_t at) {  // not inside a UTF-8 character
        while (at > 0 && at < name.size() && (static_cast<unsigned char>(name[at]) & 0xC0) == 0x80) --at;
        // Stepping back shortens the head but lengthens the tail, so a character on the cut is
        // dropped from the first and kept whole in the second.
        return at;
    };
    // For 50 ASCII characters and chars = 40, the head is 19 characters and the tail starts at 30,
    // giving 19 + 1 + 20 = 40.
    const std::size_t head = boundary((chars - 1) / 2), tail = boundary(name.size() - (chars - 1 - (chars - 1) / 2));
    return name.substr(0, head) + "…" + name.substr(tail);
}

// A label that may be cut, with the whole name as its tooltip.
void write_label(std::ostream& out, const std::string& name, int y) {
    out << "<text x=\"4\" y=\"" << y << "\" font-size=\"12\"><title>" << html_escape(name) << "</title>"
        << html_escape(fit_label(name)) << "</text>\n";
}

std::string exact_number(double v) {
    // NaN differs from its own floor and infinity exceeds the bound, so both leave here, before
    // the cast to long long that could not represent them. Fractions leave too, with four
    // significant digits: 0.123456 gives 0.1235.
    if (v != std::floor(v) || std::fabs(v) >= 1e15) return short_number(v);
    std::string digits = std::to_string(static_cast<long long>(std::fabs(v)));
    // Working from the right keeps the remaining positions valid: 1234567 becomes 1234,567 and
    // then 1,234,567. The index is signed so that it can fall below 0 and end the loop.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return (v < 0 ? "−" : "") + digits;
}

// A session that lacks the measure adds 0, so the result does not tell "not reported" from "zero".
double session_total(const RunFigures& run, std::size_t configuration, const std::string& measure) {
    double total = 0;
    for (const KeptSession& s : run.sessions)
        if (s.record.configuration == configuration) total += s.measure(measure).value_or(0);
    return total;
}

// No row may have more values than the chart has series, because the tooltip looks up the series
// name by the value's index.
void write_bar_chart(std::ostream& out, const BarChart& chart) {
    const int bars = chart.grouped ? static_cast<int>(chart.series.size()) : 1;
    // Each bar gets 12 px and the row 8 px of spacing: three grouped series make 44 px, a stacked
    // row 20 px.
    const int row_height = 8 + 12 * bars;
    const int axis = kTop + static_cast<int>(chart.rows.size()) * row_height + 4;
    // The legend, wrapped into lines under the plot.
    const int legend = axis + 30;
    std::vector<std::pair<int, int>> at;  // x and line of each series' key
    // Key widths are estimated at 7 px per byte of the name. Names of 20 bytes take 164 px, so
    // five keys start at 300 to 956 and the sixth, which would end at 1284, past 1180, opens a new
    // line. A key already at the start of a line stays there however long it is.
    for (std::size_t k = 0, line = 0, lx = kLabel; k < chart.series.size(); ++k) {
        const int w = 24 + 7 * static_cast<int>(chart.series[k].size());
        if (lx + w > kLabel + kPlot + kNote && lx > kLabel) lx = kLabel, ++line;
        at.emplace_back(static_cast<int>(lx), static_cast<int>(line));
        lx += w;
    }
    const int height = legend + 22 + 16 * (at.empty() ? 0 : at.back().second);
    double hi = 0;
    for (const BarRow& r : chart.rows) {
        double sum = 0;
        // Negative values are not drawn, so they must not shorten a stack's sum either. Stacked
        // rows are scaled to the largest sum, grouped ones to the largest single value.
        for (double v : r.values) hi = std::max(hi, v), sum += std::max(0.0, v);
        if (!chart.grouped) hi = std::max(hi, sum);
    }
    // With nothing positive to draw, the mapping would divide by 0; the axis then runs from 0 to
    // 1.
    if (hi <= 0) hi = 1;
    auto x = [&](double v) { return kLabel + v / hi * kPlot; };
    const int width = kLabel + kPlot + kNote;
    out << "<svg class=\"bar-chart\" role=\"img\" width=\"" << width << "\" height=\"" << height << "\" viewBox=\"0 0 "
        << width << " " << height << "\">\n<title>" << html_escape(chart.title + " (" + chart.unit + ")")
        << "</title>\n";
    out << "<text x=\"4\" y=\"16\" font-size=\"13\" font-weight=\"bold\">"
        << html_escape(chart.title + " (" + chart.unit + ")") << "</text>\n";
    for (std::size_t r = 0; r < chart.rows.size(); ++r) {
        const BarRow& row = chart.rows[r];
        const int y = kTop + static_cast<int>(r) * row_height;
        write_label(out, row.name, y + row_height / 2 + 4);
        double base = 0;
        for (std::size_t k = 0; k < row.values.size(); ++k) {
            const double v = std::max(0.0, row.values[k]);
            if (v <= 0) continue;
            // The slot depends on the series index, so a skipped zero leaves a gap and the later
            // bars stay in their places.
            const int by = chart.grouped ? y + 4 + 12 * static_cast<int>(k) : y + 4;
            const double from = chart.grouped ? 0 : base;
            // A width of at least 1 px keeps tiny values visible. The next stacked part still
            // starts at the true sum, so it may cover some of that pixel.
            out << "<rect x=\"" << num(x(from)) << "\" y=\"" << by << "\" width=\""
                << num(std::max(1.0, x(from + v) - x(from))) << "\" height=\"" << (chart.grouped ? 10 : row_height - 8)
                << "\" fill=\"" << colour(k) << "\"><title>"
                << html_escape(row.name + ": " + chart.series[k] + " " + exact_number(row.values[k]))
                << "</title></rect>\n";
            if (!chart.grouped) base += v;
        }
        out << "<text x=\"" << kLabel + kPlot + 8 << "\" y=\"" << y + row_height / 2 + 4 << "\" font-size=\"11\""
            << (row.alarm ? " fill=\"#c00\" font-weight=\"bold\"" : "") << ">" << html_escape(row.note) << "</text>\n";
    }
    write_axis(out, 0, hi, axis, x);
    for (std::size_t k = 0; k < chart.series.size(); ++k) {
        const auto [lx, line] = at[k];
        const int ly = legend + 16 * line;
        out << "<rect x=\"" << lx << "\" y=\"" << ly << "\" width=\"10\" height=\"10\" fill=\"" << colour(k)
            << "\"/><text x=\"" << lx + 14 << "\" y=\"" << ly + 9 << "\" font-size=\"11\">"
            << html_escape(chart.series[k]) << "</text>\n";
    }
    out << "</svg>\n";
}

void write_paired_chart(std::ostream& out, const RunFigures& run, const std::string& measure, const std::string& unit) {
    constexpr int kRow = 22;
    // Configuration 0 is the baseline and has no row. The test keeps the unsigned subtraction from
    // wrapping when there are no configurations.
    const std::size_t rows = run.configurations.size() > 1 ? run.configurations.size() - 1 : 0;
    const int axis = kTop + static_cast<int>(rows) * kRow + 4;
    const int height = axis + 34;
    // Both ends start at 0, so the zero line is inside the plot even if every interval lies on one
    // side.
    double lo = 0, hi = 0;
    for (std::size_t c = 1; c < run.configurations.size(); ++c)
        if (const MeasureFigures* m = run.configurations[c].find(measure); m && m->vs_baseline)
            lo = std::min(lo, m->vs_baseline->ci.low), hi = std::max(hi, m->vs_baseline->ci.high);
    // The range is empty only if no interval was found or all are exactly 0; it becomes -1 to 1,
    // so that the mapping and the axis can divide by it.
    if (hi - lo <= 0) lo -= 1, hi += 1;
    auto x = [&](double v) { return kLabel + (v - lo) / (hi - lo) * kPlot; };
    const int width = kLabel + kPlot + kNote;
    const std::string title = measure + " (" + unit + "): paired difference to the baseline, mean with 95 % interval";
    out << "<svg class=\"paired-chart\" role=\"img\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << " " << height << "\">\n<title>" << html_escape(title)
        << "</title>\n<text x=\"4\" y=\"16\" font-size=\"13\" font-weight=\"bold\">" << html_escape(title)
        << "</text>\n";
    out << "<line x1=\"" << num(x(0)) << "\" x2=\"" << num(x(0)) << "\" y1=\"" << kTop - 2 << "\" y2=\"" << axis
        << "\" stroke=\"#888\" stroke-dasharray=\"3 3\"/>\n";
    for (std::size_t c = 1; c < run.configurations.size(); ++c) {
        const ConfigurationFigures& f = run.configurations[c];
        const int y = kTop + static_cast<int>(c - 1) * kRow;
        write_label(out, f.configuration.name, y + 15);
        const MeasureFigures* m = f.find(measure);
        // The label is already written, so a configuration without this comparison keeps its row,
        // with the name alone.
        if (!m || !m->vs_baseline) continue;
        const PairedDifference& d = *m->vs_baseline;
        // An interval that merely touches 0 is not clear: [0.2, 1.1] is drawn in blue, [0, 1.1] in
        // grey and with the remark about crossing 0.
        const bool clear = d.ci.low > 0 || d.ci.high < 0;
        const char* stroke = clear ? "#1f5fa8" : "#555";
        out << "<line x1=\"" << num(x(d.ci.low)) << "\" x2=\"" << num(x(d.ci.high)) << "\" y1=\"" << y + 11
            << "\" y2=\"" << y + 11 << "\" stroke=\"" << stroke << "\" stroke-width=\"2\"/>\n";
        for (double e : {d.ci.low, d.ci.high})
            out << "<line x1=\"" << num(x(e)) << "\" x2=\"" << num(x(e)) << "\" y1=\"" << y + 5 << "\" y2=\"" << y + 17
                << "\" stroke=\"" << stroke << "\" stroke-width=\"2\"/>\n";
        out << "<circle cx=\"" << num(x(d.mean)) << "\" cy=\"" << y + 11 << "\" r=\"4\" fill=\"" << stroke << "\"/>\n";
        out << "<text x=\"" << kLabel + kPlot + 8 << "\" y=\"" << y + 15 << "\" font-size=\"11\">"
            << html_escape(short_number(d.mean) + " [" + short_number(d.ci.low) + ", " + short_number(d.ci.high) + "]" +
                           (clear ? "" : ", interval crosses 0"))
            << "</text>\n";
    }
    write_axis(out, lo, hi, axis, x);
    out << "</svg>\n";
}

}  // namespace brickyard::sim
