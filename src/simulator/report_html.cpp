/*
 * Writes a simulation run as one HTML page: write_html_report streams it from top to bottom, and
 * the helpers before it each append one chart, table or section to the same stream. The SVG charts
 * drawn here share one method: integer row offsets fix the vertical layout, and a small lambda
 * maps a value or a time linearly to an x coordinate. Nothing is kept between calls, so order
 * matters only in the output and in one value: tallest_bin must see every configuration before the
 * first timeline chart is drawn. Configurations are addressed by their index in run.configurations
 * throughout, the ranking included, and index 0 is the baseline.
 */
#include "simulator/report_html.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "simulator/report_html_charts.h"

namespace brickyard::sim {

namespace {

// Fixed-point text for SVG coordinates, rounded to `digits` places: 12.34 gives 12.3. Unlike a
// stream's default format it does not switch to an exponent for large or tiny values.
std::string num(double v, int digits = 1) {
    char text[64];
    // The buffer size bounds the write, so a value that needs more than 63 characters is cut
    // short.
    std::snprintf(text, sizeof text, "%.*f", digits, v);
    return text;
}

// The page fits a window 1,400 px wide: the widest chart is 1,180 px, and a table wider than the
// page scrolls inside its own box.
constexpr const char* kStyle = R"(body{font-family:sans-serif;margin:1.5em;color:#222;max-width:1300px}
.wide{overflow-x:auto;max-width:100%}svg{max-width:100%;height:auto}
table{border-collapse:collapse;margin:0.5em 0}th,td{border:1px solid #bbb;padding:3px 8px;text-align:right}
td.name,th.name{text-align:left}tr.fails{color:#888}.verdict{font-weight:bold}
details table{font-size:85%}details td,details th{white-space:nowrap}figure{margin:1em 0}figcaption{font-size:90%;color:#444}svg text{font-family:sans-serif}
)";

// Horizontal bars of one measure's player mean per configuration, with the 95 % interval as
// a whisker and the limits on it as dashed lines.
void write_interval_chart(std::ostream& out, const RunFigures& run, const std::string& measure, const std::string& unit,
                          const std::vector<Limit>& limits) {
    // Pixels: a 330 px label column, a 560 px plot and a 40 px right margin make 930 px. The 34 px
    // added below the rows hold the tick labels and the axis caption, which sits 32 px under the
    // last row.
    constexpr int kLabel = 330, kPlot = 560, kRow = 22, kTop = 28;
    const int height = kTop + static_cast<int>(run.configurations.size()) * kRow + 34;
    // Starting both ends at 0 keeps zero on the scale, because the bars grow from it: intervals
    // within [2, 5] give a scale of 0 to 5, and within [-1, 3] one of -1 to 3.
    double lo = 0, hi = 0;
    for (const ConfigurationFigures& f : run.configurations)
        if (const MeasureFigures* m = f.find(measure)) lo = std::min(lo, m->players.ci.low), hi = std::max(hi, m->players.ci.high);
    // Limits widen the scale too, so a dashed line beyond every interval still falls inside the
    // plot.
    for (const Limit& l : limits)
        if (l.measure == measure) lo = std::min(lo, l.value), hi = std::max(hi, l.value);
    // When all figures are 0 the range would be empty; widening it to 1 avoids dividing by zero in
    // x() and taking the logarithm of 0 for the tick step.
    if (hi - lo <= 0) hi = lo + 1;
    // Maps lo to 330 and hi to 890. With lo = 0 and hi = 10, the value 5 lands at 330 + 0.5 * 560
    // = 610.
    auto x = [&](double v) { return kLabel + (v - lo) / (hi - lo) * kPlot; };
    out << "<svg class=\"summary-chart\" role=\"img\" width=\"" << kLabel + kPlot + 40 << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << kLabel + kPlot + 40 << " " << height << "\">\n";
    out << "<title>" << html_escape(measure + " (" + unit + ") per configuration, player mean with 95 % interval") << "</title>\n";
    out << "<text x=\"4\" y=\"16\" font-size=\"13\" font-weight=\"bold\">" << html_escape(measure + " (" + unit + ")")
        << "</text>\n";
    for (std::size_t c = 0; c < run.configurations.size(); ++c) {
        const ConfigurationFigures& f = run.configurations[c];
        const MeasureFigures* m = f.find(measure);
        const int y = kTop + static_cast<int>(c) * kRow;
        // The visible label is shortened by fit_label; the nested title keeps the full name as
        // hover text.
        out << "<text x=\"4\" y=\"" << y + 15 << "\" font-size=\"12\"><title>" << html_escape(f.configuration.name) << "</title>"
            << html_escape(fit_label(f.configuration.name, 48)) << "</text>\n";
        // The label is already written, so a configuration without figures keeps its row, empty,
        // and the rows below stay in line with their index.
        if (!m || m->players.n == 0) continue;
        const Summary& s = m->players;
        // The bar spans zero to the mean in either direction. On a scale of -10 to 10, zero is at
        // 610 and a mean of -5 at 470, so the rectangle starts at 470 and is 140 wide. The 1 px
        // minimum keeps a mean of 0 visible and its tooltip reachable.
        const double x0 = x(0), x1 = x(s.mean);
        out << "<rect x=\"" << num(std::min(x0, x1)) << "\" y=\"" << y + 4 << "\" width=\"" << num(std::max(1.0, std::fabs(x1 - x0)))
            << "\" height=\"14\" fill=\"#6a9fd4\"><title>" << html_escape(f.configuration.name + ": " + short_number(s.mean) + " " + unit +
                                                                         ", 95 % interval [" + short_number(s.ci.low) + ", " +
                                                                         short_number(s.ci.high) + "]")
            << "</title></rect>\n";
        // y + 11 is the middle of the bar, which starts at y + 4 and is 14 px high.
        out << "<line x1=\"" << num(x(s.ci.low)) << "\" x2=\"" << num(x(s.ci.high)) << "\" y1=\"" << y + 11 << "\" y2=\"" << y + 11
            << "\" stroke=\"#222\" stroke-width=\"1.5\"/>\n";
        // A short upright stroke closes the whisker at each end.
        for (double e : {s.ci.low, s.ci.high})
            out << "<line x1=\"" << num(x(e)) << "\" x2=\"" << num(x(e)) << "\" y1=\"" << y + 6 << "\" y2=\"" << y + 16
                << "\" stroke=\"#222\" stroke-width=\"1.5\"/>\n";
    }
    const int axis = kTop + static_cast<int>(run.configurations.size()) * kRow + 4;
    out << "<line x1=\"" << kLabel << "\" x2=\"" << kLabel + kPlot << "\" y1=\"" << axis << "\" y2=\"" << axis << "\" stroke=\"#888\"/>\n";
    // Ticks at round values: a step of 1, 2 or 5 times a power of ten, about five of them.
    const double raw = (hi - lo) / 5, power = std::pow(10, std::floor(std::log10(raw)));
    // For a range of 0 to 12, raw is 2.4 and power is 1, so the ratio 2.4 picks 2 and the ticks
    // are 0, 2, 4 up to 12. A ratio below 1.5 picks 1, and one of 3.5 or more picks 5.
    const double step = power * (raw / power < 1.5 ? 1 : raw / power < 3.5 ? 2 : 5);
    // Begins at the first multiple of step that is not below lo: lo = -1.3 with step 0.5 begins at
    // -1. The tiny slack at the end keeps the last tick when repeated addition has drifted
    // slightly above hi.
    for (double v = std::ceil(lo / step) * step; v <= hi + step * 1e-9; v += step) {
        // Adding steps up from a negative start can miss zero by a rounding error, and ceil can
        // give a negative zero; both are snapped to a plain 0 before they are printed.
        const double shown = std::fabs(v) < step * 1e-9 ? 0 : v;
        out << "<line x1=\"" << num(x(shown)) << "\" x2=\"" << num(x(shown)) << "\" y1=\"" << axis << "\" y2=\"" << axis + 4
            << "\" stroke=\"#888\"/><text x=\"" << num(x(shown)) << "\" y=\"" << axis + 15
            << "\" font-size=\"11\" text-anchor=\"middle\">" << html_escape(short_number(shown)) << "</text>\n";
    }
    // SVG paints in document order, so writing the limits after the bars puts their lines on top.
    for (const Limit& l : limits) {
        if (l.measure != measure) continue;
        out << "<line x1=\"" << num(x(l.value)) << "\" x2=\"" << num(x(l.value)) << "\" y1=\"" << kTop - 4 << "\" y2=\"" << axis
            << "\" stroke=\"#c00\" stroke-dasharray=\"4 3\"><title>" << html_escape("limit " + l.text) << "</title></line>\n";
        out << "<text x=\"" << num(x(l.value) + 3) << "\" y=\"" << kTop - 6 << "\" font-size=\"11\" fill=\"#c00\">"
            << html_escape("limit " + l.text) << "</text>\n";
    }
    out << "<text x=\"" << kLabel + kPlot / 2 << "\" y=\"" << axis + 28 << "\" font-size=\"11\" text-anchor=\"middle\">"
        << html_escape(unit + "; bar: mean, whisker: 95 % interval") << "</text>\n</svg>\n";
}

// show_rates counts in this many bins and write_configuration_chart draws the same number, so both
// must divide the session time by this constant.
constexpr int kBins = 20;

// Full-screen ads shown per session and minute of session time, per format and bin.
std::array<std::array<double, kBins>, kFullScreenFormats.size()> show_rates(const RunFigures& run, const ConfigurationFigures& f) {
    // The width comes from the longest session of the whole run, not of this configuration, so bin
    // b covers the same minutes in every chart: 1200 s gives bins of 60 s. The lower bound of 1 s
    // prevents a width of zero.
    const double bin_seconds = std::max(1.0, run.longest_session) / kBins;
    std::array<std::array<double, kBins>, kFullScreenFormats.size()> rates{};
    // Factor from a count to a rate. With 200 sessions and 60 s bins it is 1 / (200 * 1) = 0.005,
    // so 30 ads in a bin become 0.15. The divisor counts all sessions, including those that ended
    // before the bin, so late bins are not corrected for short sessions. Without sessions the
    // factor is 0 and so are the rates.
    const double per = f.sessions ? 1.0 / (static_cast<double>(f.sessions) * bin_seconds / 60) : 0;
    for (std::size_t k = 0; k < kFullScreenFormats.size(); ++k) {
        // An ad shown exactly at the end of the longest session would get index 20; the clamp puts
        // it in the last bin, 19. The counts become rates only in the loop after this one.
        for (double t : f.show_times[k]) rates[k][std::min<int>(kBins - 1, static_cast<int>(t / bin_seconds))] += 1;
        for (double& r : rates[k]) r *= per;
    }
    return rates;
}

// The tallest stacked bin over every configuration: their histograms share this scale.
double tallest_bin(const RunFigures& run) {
    double top = 0;
    for (const ConfigurationFigures& f : run.configurations) {
        const auto rates = show_rates(run, f);
        // The formats are stacked in the chart, so the height that counts is their sum within a
        // bin: 0.10 and 0.05 need room for 0.15.
        for (int b = 0; b < kBins; ++b) {
            double sum = 0;
            for (const auto& format : rates) sum += format[b];
            top = std::max(top, sum);
        }
    }
    // If no ad was shown anywhere, a scale of 1 stands in for 0, which keeps the divisor and the
    // axis label usable.
    return top > 0 ? top : 1;
}

// One configuration's chart: the timeline of the player and session every configuration shows,
// above the distribution of full-screen ad show times over all its sessions on the scale `top`
// that every configuration's distribution shares.
void write_configuration_chart(std::ostream& out, const RunFigures& run, std::size_t c, const ReportContext& x, double top) {
    const ConfigurationFigures& f = run.configurations[c];
    const auto& rows = timeline_rows();
    constexpr int kLabel = 170, kPlot = 800, kRow = 18, kTop = 44, kHist = 110;
    const int rows_height = static_cast<int>(rows.size()) * kRow;
    // The 62 px between the two plots hold the minute labels at +14, the axis caption at +28 and
    // the histogram's heading at +54 below the last timeline row.
    const int hist_top = kTop + rows_height + 62;
    // The 70 px below the histogram hold its minute labels, its caption and the legend.
    const int height = hist_top + kHist + 70;
    const int width = kLabel + kPlot + 30;
    // Must stay the same expression as in show_rates, including the minimum of 1 s; otherwise the
    // bars would be drawn at other times than they were counted for.
    const double span = std::max(1.0, run.longest_session);
    // Clamped to the plot, so a mark outside 0 to span stops at the edge instead of running into
    // the labels or off the chart.
    auto xt = [&](double t) { return kLabel + std::clamp(t / span, 0.0, 1.0) * kPlot; };

    // Guards every later use of f.representative as an index into run.sessions. When it is false
    // the title names no player and the timeline rows stay empty, but the histogram is still
    // drawn.
    const bool has_session = f.sessions > 0 && f.representative < run.sessions.size();
    std::string title = f.configuration.name + " — run seed " + std::to_string(x.seed);
    if (has_session) {
        const KeptSession& s = run.sessions[f.representative];
        // A kept session without a revenue measure is shown with revenue 0.
        title += "; player " + std::to_string(s.record.player) + ", session " + std::to_string(s.record.session) +
                 " (seed " + std::to_string(s.seed) + "), revenue " + short_number(s.measure("revenue").value_or(0)) + " " + x.currency;
    }
    // The page's script finds these charts by the class config-chart. The data attributes repeat
    // the configuration index, the shared scale and the player/session pair, or "none", in a form
    // that can be read without parsing the drawing.
    out << "<figure>\n<svg class=\"config-chart\" data-configuration=\"" << c << "\" data-histogram-top=\"" << html_escape(short_number(top))
        << "\" data-player=\"" << (has_session ? std::to_string(run.sessions[f.representative].record.player) + "/" +
                                                     std::to_string(run.sessions[f.representative].record.session)
                                               : std::string("none"))
        << "\" role=\"img\" width=\"" << width << "\" height=\""
        << height << "\" viewBox=\"0 0 " << width << " " << height << "\">\n";
    out << "<title>" << html_escape(title) << "</title>\n";
    out << "<text x=\"4\" y=\"16\" font-size=\"13\" font-weight=\"bold\">" << html_escape(title) << "</text>\n";
    out << "<text x=\"4\" y=\"34\" font-size=\"11\">" << html_escape("bar: full-screen ad on screen; tick: paid impression; time in minutes into the session")
        << "</text>\n";
    // One grid line per full minute of the span, including minute 0.
    for (int m = 0; m * 60.0 <= span; ++m) {
        const double xm = xt(m * 60.0);
        out << "<line x1=\"" << num(xm) << "\" x2=\"" << num(xm) << "\" y1=\"" << kTop << "\" y2=\"" << kTop + rows_height
            << "\" stroke=\"#e4e4e4\"/>\n";
        // Above 20 minutes only every fifth minute is labelled, to keep the numbers apart: a span
        // of 25 minutes has lines at 0 to 25 but labels at 0, 5, 10 and so on to 25. The labels
        // under the histogram follow the same rule.
        if (span <= 20 * 60 || m % 5 == 0)
            out << "<text x=\"" << num(xm) << "\" y=\"" << kTop + rows_height + 14 << "\" font-size=\"10\" text-anchor=\"middle\">" << m
                << "</text>\n";
    }
    out << "<text x=\"" << kLabel + kPlot / 2 << "\" y=\"" << kTop + rows_height + 28
        << "\" font-size=\"11\" text-anchor=\"middle\">minutes into the session</text>\n";
    // The coloured square beside each label doubles as the legend for the marks in that row.
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int y = kTop + static_cast<int>(r) * kRow;
        out << "<rect x=\"4\" y=\"" << y + 4 << "\" width=\"10\" height=\"10\" fill=\"" << css_colour(rows[r]) << "\"/>"
            << "<text x=\"18\" y=\"" << y + 13 << "\" font-size=\"11\">" << html_escape(rows[r].label) << "</text>\n";
        out << "<line x1=\"" << kLabel << "\" x2=\"" << kLabel + kPlot << "\" y1=\"" << y + kRow << "\" y2=\"" << y + kRow
            << "\" stroke=\"#ddd\"/>\n";
    }
    if (has_session)
        for (const TimelineMark& m : run.sessions[f.representative].timeline) {
            // m.row must be a valid index into timeline_rows(), whose order also sets the row
            // order here.
            const int y = kTop + static_cast<int>(m.row) * kRow;
            const std::string colour = css_colour(rows[m.row]);
            // An impression is a moment, so it becomes a 2 px tick centred on its start and its
            // end is ignored. A display has a duration and becomes a lower, translucent bar at
            // least 1 px wide, so that overlapping marks can still be told apart.
            if (m.impression)
                out << "<rect x=\"" << num(xt(m.start) - 1) << "\" y=\"" << y + 2 << "\" width=\"2\" height=\"" << kRow - 4 << "\" fill=\""
                    << colour << "\"/>\n";
            else
                out << "<rect x=\"" << num(xt(m.start)) << "\" y=\"" << y + 5 << "\" width=\"" << num(std::max(1.0, xt(m.end) - xt(m.start)))
                    << "\" height=\"" << kRow - 10 << "\" fill=\"" << colour << "\" fill-opacity=\"0.45\"><title>"
                    << html_escape(std::string(rows[m.row].label) + " on screen " + num(m.start) + "–" + num(m.end) + " s")
                    << "</title></rect>\n";
        }

    // Distribution: full-screen ads shown per session and minute, per bin of session time.
    const double bin_seconds = span / kBins;
    const auto rates = show_rates(run, f);
    std::array<std::string, kFullScreenFormats.size()> format_colours;
    for (std::size_t k = 0; k < kFullScreenFormats.size(); ++k) format_colours[k] = css_colour(format_row(kFullScreenFormats[k]));
    out << "<text x=\"4\" y=\"" << hist_top - 8 << "\" font-size=\"12\" font-weight=\"bold\">"
        << html_escape("full-screen ads shown, all " + std::to_string(f.sessions) + " sessions: ads per session per minute of session time")
        << "</text>\n";
    // `base` is the height already stacked in this bin. SVG's y axis points down, so each part
    // starts at the bottom edge minus the stack including itself.
    for (int b = 0; b < kBins; ++b) {
        double base = 0;
        for (std::size_t k = 0; k < rates.size(); ++k) {
            const double v = rates[k][b];
            if (v <= 0) continue;
            // With top = 0.2, a rate of 0.1 is 55 px high; a second format at 0.05 adds 27.5 px,
            // and its upper edge is 82.5 px above the axis.
            const double h = v / top * kHist;
            // A bin is 800 / 20 = 40 px wide; starting 1 px in and drawing 38 px leaves a 2 px gap
            // between neighbours.
            out << "<rect x=\"" << num(xt(b * bin_seconds) + 1) << "\" y=\"" << num(hist_top + kHist - (base + h)) << "\" width=\""
                << num(std::max(1.0, xt((b + 1) * bin_seconds) - xt(b * bin_seconds) - 2)) << "\" height=\"" << num(h) << "\" fill=\""
                << format_colours[k] << "\"><title>" << html_escape(std::string(platform::format_name(kFullScreenFormats[k])) + " " +
                                                                     num(b * bin_seconds / 60, 1) + "–" + num((b + 1) * bin_seconds / 60, 1) +
                                                                     " min: " + short_number(v) + " per session per minute")
                << "</title></rect>\n";
            base += h;
        }
    }
    out << "<line x1=\"" << kLabel << "\" x2=\"" << kLabel << "\" y1=\"" << hist_top << "\" y2=\"" << hist_top + kHist << "\" stroke=\"#888\"/>"
        << "<line x1=\"" << kLabel << "\" x2=\"" << kLabel + kPlot << "\" y1=\"" << hist_top + kHist << "\" y2=\"" << hist_top + kHist
        << "\" stroke=\"#888\"/>\n";
    out << "<text x=\"" << kLabel - 4 << "\" y=\"" << hist_top + 10 << "\" font-size=\"10\" text-anchor=\"end\">" << html_escape(short_number(top))
        << "</text><text x=\"" << kLabel - 4 << "\" y=\"" << hist_top + kHist << "\" font-size=\"10\" text-anchor=\"end\">0</text>\n";
    // Uses the same xt as the timeline, so a minute stands at the same x in both plots.
    for (int m = 0; m * 60.0 <= span; ++m)
        if (span <= 20 * 60 || m % 5 == 0)
            out << "<text x=\"" << num(xt(m * 60.0)) << "\" y=\"" << hist_top + kHist + 14 << "\" font-size=\"10\" text-anchor=\"middle\">" << m
                << "</text>\n";
    out << "<text x=\"" << kLabel + kPlot / 2 << "\" y=\"" << hist_top + kHist + 28
        << "\" font-size=\"11\" text-anchor=\"middle\">minutes into the session</text>\n";
    // Entries are 130 px apart, which gives the 800 px plot room for six formats.
    for (std::size_t k = 0; k < kFullScreenFormats.size(); ++k) {
        const int lx = kLabel + static_cast<int>(k) * 130;
        out << "<rect x=\"" << lx << "\" y=\"" << hist_top + kHist + 40 << "\" width=\"10\" height=\"10\" fill=\"" << format_colours[k]
            << "\"/><text x=\"" << lx + 14 << "\" y=\"" << hist_top + kHist + 49 << "\" font-size=\"11\">" << platform::format_name(kFullScreenFormats[k])
            << "</text>\n";
    }
    out << "</svg>\n<figcaption>" << html_escape(title + " (every configuration's timeline shows this player and session: "
                                                  "the baseline's median-revenue one)")
        << "</figcaption>\n</figure>\n";
}

// Every measure of one configuration, folded away: sessions' mean, median, p95 and interval,
// first and later sessions, and the paired difference to the baseline.
void write_measure_table(std::ostream& out, const RunFigures& run, std::size_t c, const ReportContext& x) {
    const ConfigurationFigures& f = run.configurations[c];
    auto interval = [](const Interval& i) { return "[" + short_number(i.low) + ", " + short_number(i.high) + "]"; };
    out << "<details><summary>" << html_escape(f.configuration.name) << "</summary>\n<div class=\"wide\"><table>\n<tr><th class=\"name\">measure</th>"
        << "<th>unit</th><th>mean</th><th>median</th><th>p95</th><th>95 % interval</th><th>first sessions</th><th>later sessions</th>"
        << "<th>vs baseline, paired</th></tr>\n";
    // A copy, because the player-day measures are appended after the run's own.
    std::vector<std::string> names = run.measure_names;
    for (const std::string& n : player_day_measures(run.measure_names)) names.push_back(n);
    for (const std::string& name : names) {
        const MeasureFigures* m = f.find(name);
        // A measure this configuration has no figures for gets no row, so the tables of two
        // configurations can differ in length.
        if (!m) continue;
        // Session figures are preferred; a measure without any falls back to its figures per
        // player. In that case the median and p95 cells stay empty, so a blank means "not
        // available" and not 0.
        const Summary& s = m->sessions.n ? m->sessions : m->players;
        out << "<tr><td class=\"name\">" << html_escape(name) << "</td><td>" << html_escape(measure_unit(name, x.currency)) << "</td><td>"
            << html_escape(short_number(s.mean)) << "</td><td>" << (m->sessions.n ? html_escape(short_number(s.median)) : "")
            << "</td><td>" << (m->sessions.n ? html_escape(short_number(s.p95)) : "") << "</td><td>" << html_escape(interval(s.ci))
            << "</td><td>" << (m->first_sessions.n ? html_escape(short_number(m->first_sessions.mean)) : "") << "</td><td>"
            << (m->later_sessions.n ? html_escape(short_number(m->later_sessions.mean)) : "") << "</td><td>"
            << (m->vs_baseline ? html_escape(short_number(m->vs_baseline->mean) + " " + interval(m->vs_baseline->ci)) : "")
            << "</td></tr>\n";
    }
    out << "</table></div>\n</details>\n";
}

// The never-counters, display failures and paid impressions against what reached the outside
// services, per configuration in exact counts over all its sessions.
void write_checks(std::ostream& out, const RunFigures& run) {
    out << "<h2>Faults and checks</h2>\n";
    // rfind with position 0 tests only the start of the name, so the prefix must open it; the
    // order of run.measure_names is kept.
    auto names_with = [&](const std::string& prefix) {
        std::vector<std::string> names;
        for (const std::string& n : run.measure_names)
            if (n.rfind(prefix, 0) == 0) names.push_back(n);
        return names;
    };
    // `fault`: any count above 0 is a fault, written in red.
    auto chart_of = [&](const std::string& title, const std::vector<std::string>& series, const std::string& nothing,
                        bool fault) {
        BarChart chart{title, "count over all sessions", series, {}, false};
        for (std::size_t c = 0; c < run.configurations.size(); ++c) {
            BarRow row{run.configurations[c].configuration.name, {}, {}, false};
            double total = 0;
            std::string parts;
            // A value is pushed for zero counts too, because row.values is matched to the series
            // by position. Only the note leaves zeros out.
            for (const std::string& n : series) {
                const double v = session_total(run, c, n);
                row.values.push_back(v);
                total += v;
                // The label is what follows the first dot: a measure "group.cause" with count 3
                // reads "cause 3". A name without a dot is kept whole, since npos + 1 wraps to 0.
                if (v != 0) parts += (parts.empty() ? "" : ", ") + n.substr(n.find('.') + 1) + " " + exact_number(v);
            }
            row.note = total == 0 ? nothing : exact_number(total) + ": " + parts;
            row.alarm = fault && total != 0;
            chart.rows.push_back(std::move(row));
        }
        write_bar_chart(out, chart);
    };
    // If no measure has the prefix, the series is empty and each configuration's row simply reads
    // "none".
    chart_of("Never-counters (must be 0)", names_with("never."), "none", true);
    chart_of("Display failures by cause", names_with("display_failures."), "none", false);

    const std::string paid = "paid_impressions.applovin", analytics = "sinks.analytics_ad_impression",
                      attribution = "sinks.attribution_records";
    const auto& names = run.measure_names;
    // Without the analytics measure in the run there is nothing to compare, and the section ends
    // after the two charts above.
    if (std::find(names.begin(), names.end(), analytics) == names.end()) return;
    BarChart chart{"Paid AppLovin impressions against the records the revenue reports read", "count over all sessions",
                   {"paid impressions", "analytics ad_impression events", "attribution records"}, {}, true};
    for (std::size_t c = 0; c < run.configurations.size(); ++c) {
        const double p = session_total(run, c, paid), a = session_total(run, c, analytics), t = session_total(run, c, attribution);
        // Called with records minus paid impressions, so a negative gap means missing records: 100
        // paid and 98 recorded is -2. Comparing doubles with == is exact here, because whole
        // counts up to 2^53 have no rounding.
        auto gap = [](double v) { return v == 0 ? std::string("no gap") : "gap " + exact_number(v); };
        // The last member is the alarm: one differing destination is enough to set it.
        chart.rows.push_back({run.configurations[c].configuration.name, {p, a, t},
                              exact_number(p) + " paid; analytics " + exact_number(a) + " (" + gap(a - p) + "); attribution " +
                                  exact_number(t) + " (" + gap(t - p) + ")",
                              a != p || t != p});
    }
    write_bar_chart(out, chart);
}

// Revenue per player-day by network and format: the player means, stacked.
void write_revenue_per_format(std::ostream& out, const RunFigures& run, const ReportContext& x) {
    // Parallel by index: names[k] is the full name used for the lookup, series[k] the part after
    // the dot shown in the chart.
    std::vector<std::string> series, names;
    for (const std::string& n : player_day_measures(run.measure_names))
        if (n.find('.') != std::string::npos) {
            names.push_back(n);
            series.push_back(n.substr(n.find('.') + 1));
        }
    if (names.empty()) return;
    BarChart chart{"Revenue per player-day by network and format", x.currency + " per player-day, player mean", series, {}, false};
    for (const ConfigurationFigures& f : run.configurations) {
        BarRow row{f.configuration.name, {}, {}, false};
        double total = 0;
        std::string largest;
        double most = 0;
        for (std::size_t k = 0; k < names.size(); ++k) {
            const MeasureFigures* m = f.find(names[k]);
            // A configuration without this measure contributes 0, which keeps its values aligned
            // with the series.
            const double v = m && m->players.n ? m->players.mean : 0;
            row.values.push_back(v);
            total += v;
            // The strict comparison keeps the first of equal values, and with no positive value
            // `largest` stays empty, so the note leaves out its second half. Values 0.4, 0.6 and
            // 0.6 name the second series.
            if (v > most) most = v, largest = series[k];
        }
        row.note = short_number(total) + " " + x.currency + (largest.empty() ? "" : "; most from " + largest + " " + short_number(most));
        chart.rows.push_back(std::move(row));
    }
    write_bar_chart(out, chart);
}

}  // namespace

// Each input character is handled once and the output is not scanned again, so text must be
// escaped exactly once, when it is written: a second pass would turn "&lt;" into "&amp;lt;". Both
// quote characters are covered, so the result also fits inside attributes. Bytes of multi-byte
// UTF-8 characters pass through unchanged.
std::string html_escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// `ranking` must come from the same `run`, because its entries carry only indices into
// run.configurations. The page is written strictly in reading order, with the script last.
void write_html_report(std::ostream& out, const RunFigures& run, const Ranking& ranking, const ReportContext& x) {
    const std::string title = "Ad-policy simulation: " + std::to_string(run.configurations.size()) + " configurations, seed " +
                              std::to_string(x.seed);
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" << html_escape(title)
        << "</title>\n<style>" << kStyle << "</style>\n</head>\n<body>\n<h1>" << html_escape(title) << "</h1>\n";
    out << "<p>" << html_escape(std::to_string(x.players) + " players per configuration; each player's random streams derive from seed " +
                                std::to_string(x.seed) + ", the player and the session, the same in every configuration. Intervals are 95 % t intervals over players (mean ± t·s/√n); "
                                "a player-day is one day of one player from its install to its last session.")
        << "</p>\n";
    if (!x.columns.note.empty()) out << "<p>" << html_escape("Note: " + x.columns.note) << "</p>\n";

    out << "<h2>Ranking by " << html_escape(ranking.objective) << " (" << html_escape(measure_unit(ranking.objective, x.currency))
        << "; " << (ranking.options.minimise ? "lower" : "higher") << " is better)</h2>\n<div class=\"wide\"><table id=\"ranking\">\n<tr><th>rank</th><th class=\"name\">configuration</th><th>mean</th><th>95 % interval</th><th>vs baseline, paired (95 % interval)</th><th>faults (never-counters)</th>";
    // One column per limit; the checks of each ranked row below fill these columns by position, so
    // they must follow the order of x.limits.
    for (const Limit& l : x.limits) out << "<th>" << html_escape(l.text) << "</th>";
    out << "</tr>\n";
    for (const RankedConfiguration& r : ranking.order) {
        // An entry without a rank shows a dash, and one that misses a limit gets the class that
        // greys its row.
        out << "<tr" << (r.meets_limits() ? "" : " class=\"fails\"") << "><td>" << (r.rank ? std::to_string(*r.rank) : "–")
            << "</td><td class=\"name\">" << html_escape(run.configurations[r.configuration].configuration.name) << "</td><td>"
            << html_escape(short_number(r.objective.mean)) << "</td><td>"
            << html_escape("[" + short_number(r.objective.ci.low) + ", " + short_number(r.objective.ci.high) + "]") << "</td><td>";
        const MeasureFigures* m = run.configurations[r.configuration].find(ranking.objective);
        // The baseline has no difference to itself. Another configuration without paired figures
        // leaves the cell empty.
        if (r.configuration == 0) out << "baseline";
        else if (m && m->vs_baseline)
            out << html_escape(short_number(m->vs_baseline->mean) + " [" + short_number(m->vs_baseline->ci.low) + ", " +
                               short_number(m->vs_baseline->ci.high) + "]");
        out << "</td><td>";
        for (std::size_t i = 0; i < r.faults.size(); ++i)
            out << (i ? ", " : "") << html_escape(r.faults[i].first + " " + short_number(r.faults[i].second));
        if (r.faults.empty()) out << "none";
        out << "</td>";
        // `surely` is consulted only when the limit holds, which gives three outcomes: fails,
        // holds surely, or holds with an interval that crosses the limit.
        for (const LimitCheck& c : r.checks)
            out << "<td>" << html_escape(short_number(c.figure.mean) + " [" + short_number(c.figure.ci.low) + ", " +
                                         short_number(c.figure.ci.high) + "] " +
                                         (!c.holds ? "fails" : c.surely ? "holds surely" : "holds, interval crosses"))
                << "</td>";
        out << "</tr>\n";
    }
    out << "</table></div>\n";
    if (const std::string same = unchanged_sweep_note(run); !same.empty()) out << "<p>" << html_escape(same) << "</p>\n";
    out << "<p class=\"verdict\">" << html_escape(verdict_text(run, ranking, x)) << "</p>\n";
    write_checks(out, run);

    out << "<h2>Revenue</h2>\n";
    write_interval_chart(out, run, ranking.objective, measure_unit(ranking.objective, x.currency), x.limits);
    // Skipped when revenue is itself the objective, since the line above has then drawn this
    // chart.
    if (ranking.objective != "revenue") write_interval_chart(out, run, "revenue", measure_unit("revenue", x.currency), x.limits);
    write_revenue_per_format(out, run, x);
    out << "<h2>Annoyance</h2>\n";
    // Two fixed measures, then each limited measure once, even if several limits name it. The
    // objective is not added, as its chart above already shows its limits.
    std::vector<std::string> annoyance = {"time_in_ads", "forced_ads_per_min"};
    for (const Limit& l : x.limits)
        if (std::find(annoyance.begin(), annoyance.end(), l.measure) == annoyance.end() && l.measure != ranking.objective)
            annoyance.push_back(l.measure);
    // The baseline decides whether a measure exists in this run; the emptiness test must come
    // first, because it protects the access to index 0.
    for (const std::string& m : annoyance)
        if (!run.configurations.empty() && run.configurations[0].find(m)) write_interval_chart(out, run, m, measure_unit(m, x.currency), x.limits);

    out << "<h2>Paired differences to the baseline</h2>\n";
    // Beyond this test at least two configurations exist, so index 0 can be read freely in the
    // other branch.
    if (run.configurations.size() < 2) {
        out << "<p>One configuration: nothing to compare with the baseline.</p>\n";
    } else {
        out << "<p>" << html_escape("Per player, this configuration's mean minus the baseline's (" + run.configurations[0].configuration.name +
                                    "), with its 95 % interval; an interval clear of 0 is drawn in blue.")
            << "</p>\n";
        // The objective leads. It can recur in `annoyance` only as one of the two fixed measures,
        // which the search below filters out.
        std::vector<std::string> paired = {ranking.objective};
        for (const std::string& m : annoyance)
            if (std::find(paired.begin(), paired.end(), m) == paired.end()) paired.push_back(m);
        for (const std::string& m : paired)
            if (run.configurations[0].find(m)) write_paired_chart(out, run, m, measure_unit(m, x.currency));
    }

    out << "<h2>Every measure</h2>\n";
    for (std::size_t c = 0; c < run.configurations.size(); ++c) write_measure_table(out, run, c, x);

    out << "<h2>Timelines</h2>\n";
    // Computed once, before any chart, since a scale taken per configuration would make equal bar
    // heights mean different rates.
    const double top = tallest_bin(run);
    for (std::size_t c = 0; c < run.configurations.size(); ++c) write_configuration_chart(out, run, c, x, top);
    // data-expected is the number of charts written and data-rendered, set by the script, the
    // number laid out; a difference shows that some were not drawn. "none yet" remains if the
    // script does not run.
    out << "<p id=\"chart-check\" data-expected=\"" << run.configurations.size()
        << "\">Timeline charts drawn: <output id=\"chart-count\">none yet</output></p>\n";
    // Placed after the charts so that they exist when it runs. It selects them by class name, so
    // renaming a class here or in the chart writers drops those charts from the count. The raw
    // string ends at the first closing parenthesis followed by a double quote, so the script must
    // not contain that pair; it uses single quotes.
    out << R"(<script>
(function () {
  var drawn = 0;
  document.querySelectorAll('svg.config-chart').forEach(function (chart) {
    var box = chart.getBBox();
    if (box.width > 0 && box.height > 0 && chart.querySelectorAll('rect').length > 0) drawn += 1;
  });
  var bars = 0;
  document.querySelectorAll('svg.bar-chart, svg.paired-chart').forEach(function (chart) {
    var box = chart.getBBox();
    if (box.width > 0 && box.height > 0) bars += 1;
  });
  var check = document.getElementById('chart-check');
  document.getElementById('chart-count').textContent = String(drawn);
  check.setAttribute('data-rendered', String(drawn));
  check.setAttribute('data-bar-charts', String(bars));
  check.setAttribute('data-page-width', String(document.documentElement.scrollWidth));
})();
</script>
</body>
</html>
)";
}

}  // namespace brickyard::sim
