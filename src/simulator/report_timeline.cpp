/*
 * Turns a session's raw events into the coloured marks of its timeline. parse_ad_event matches an
 * event name against the labels of timeline_rows, and the position it finds is the row number that
 * marks carry and that later lookups take. timeline_of pairs shows with closes into bars and adds
 * the impression ticks. The row table is built once, on first use, and its order gives every
 * stored row number its meaning.
 */
#include "simulator/report_timeline.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace brickyard::sim {

const std::vector<TimelineRow>& timeline_rows() {
    using platform::AdFormat;
    using platform::AdNetwork;
    static const std::vector<TimelineRow> kRows = [] {
        std::vector<TimelineRow> rows = {
            {AdNetwork::Applovin, AdFormat::Banner, 70, 130, 180, {}},
            {AdNetwork::Applovin, AdFormat::Banner2, 100, 149, 237, {}},
            {AdNetwork::Applovin, AdFormat::Mrec, 60, 179, 113, {}},
            {AdNetwork::Applovin, AdFormat::Interstitial, 220, 20, 60, {}},
            {AdNetwork::Applovin, AdFormat::Rewarded, 255, 140, 0, {}},
            {AdNetwork::Applovin, AdFormat::AppOpen, 148, 0, 211, {}},
            {AdNetwork::Admob, AdFormat::Banner, 0, 139, 139, {}},
            {AdNetwork::Admob, AdFormat::Interstitial, 178, 34, 34, {}},
            {AdNetwork::Admob, AdFormat::AppOpen, 199, 21, 133, {}},
        };
        // The label has the shape of an event name without its last word, because parse_ad_event
        // compares the two exactly.
        for (TimelineRow& row : rows)
            row.label = std::string(platform::network_name(row.network)) + " " + std::string(platform::format_name(row.format));
        return rows;
    }();
    return kRows;
}

std::optional<AdEventName> parse_ad_event(const SessionEvent& e) {
    if (e.kind != "ad") return std::nullopt;
    const std::size_t last_space = e.name.rfind(' ');
    if (last_space == std::string::npos) return std::nullopt;
    std::string ad = e.name.substr(0, last_space), event = e.name.substr(last_space + 1);
    for (char& c : ad) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : event) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto& rows = timeline_rows();
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (ad == rows[r].label) return AdEventName{r, event};
    return std::nullopt;
}

std::vector<TimelineMark> timeline_of(const std::vector<SessionEvent>& events, double seconds) {
    std::vector<TimelineMark> bars, ticks;
    std::vector<std::pair<std::size_t, double>> open;   // row, shown at
    for (const SessionEvent& e : events) {
        const auto ad = parse_ad_event(e);
        if (!ad) continue;
        if (ad->event == "impression") ticks.push_back({ad->row, e.time, e.time, true});
        // Ticks are taken before this filter, so a banner row gets ticks but no bars.
        if (!timeline_rows()[ad->row].full_screen()) continue;
        if (ad->event == "shown") open.push_back({ad->row, e.time});
        // An end closes the latest open show of its row, hence the backward search; with no open
        // show it leaves no bar.
        if (ad->event == "closed" || ad->event == "display_failed")
            for (auto it = open.rbegin(); it != open.rend(); ++it)
                if (it->first == ad->row) {
                    bars.push_back({ad->row, it->second, std::max(e.time, it->second), false});
                    // erase needs a forward iterator, and std::next(it).base() is the one that
                    // points at the same element as `it`.
                    open.erase(std::next(it).base());
                    break;
                }
    }
    for (const auto& [row, at] : open) bars.push_back({row, at, std::max(at, seconds), false});
    // Bars were added as ads ended, not as they began: an ad shown at 5 and never closed stands
    // behind one shown at 20 and closed at 30 until this sort.
    std::stable_sort(bars.begin(), bars.end(), [](const TimelineMark& a, const TimelineMark& b) { return a.start < b.start; });
    bars.insert(bars.end(), ticks.begin(), ticks.end());
    return bars;
}

std::optional<std::size_t> full_screen_format_index(std::size_t row) {
    const TimelineRow& r = timeline_rows()[row];
    for (std::size_t i = 0; i < kFullScreenFormats.size(); ++i)
        if (r.format == kFullScreenFormats[i]) return i;
    return std::nullopt;
}

// A format without an AppLovin row gets the first row of the table instead of an error.
const TimelineRow& format_row(platform::AdFormat format) {
    for (const TimelineRow& row : timeline_rows())
        if (row.network == platform::AdNetwork::Applovin && row.format == format) return row;
    return timeline_rows().front();
}

std::string css_colour(const TimelineRow& row) {
    // '#', six hex digits and the terminating null fill the 8 characters exactly; 255, 140, 0
    // gives "#ff8c00".
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", row.r, row.g, row.b);
    return text;
}

}  // namespace brickyard::sim
