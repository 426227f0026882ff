/*
 * Turns one session's result into a record of raw events and named measures. session_measure_names
 * supplies the names, and record_from_result starts them at 0, apart from the time to the first
 * forced ad, which exists only if there was one. A single pass over the events then adds up counts
 * and revenue and tracks open full-screen ads; rates and the result's own totals follow. The pass
 * relies on the events being in time order.
 */
#include "main/simulate_adapter.h"

#include <algorithm>
#include <map>
#include <optional>

namespace brickyard {

namespace {

using sandbox::AdEventKind;
using sandbox::AdEventRecord;
using sandbox::AdFormat;
using sandbox::AdNetwork;

// Full-screen ads closer than this (or one opening over another) count as back to back.
constexpr double kBackToBackSeconds = 1.0;

// The network and format pairs the sandboxes serve.
constexpr std::pair<AdNetwork, AdFormat> kServed[] = {
    {AdNetwork::Applovin, AdFormat::Banner},       {AdNetwork::Applovin, AdFormat::Banner2},
    {AdNetwork::Applovin, AdFormat::Mrec},         {AdNetwork::Applovin, AdFormat::Interstitial},
    {AdNetwork::Applovin, AdFormat::Rewarded},     {AdNetwork::Applovin, AdFormat::AppOpen},
    {AdNetwork::Admob, AdFormat::Banner},          {AdNetwork::Admob, AdFormat::Interstitial},
    {AdNetwork::Admob, AdFormat::AppOpen},
};
// Each format once, for the impression totals that add both networks together.
constexpr AdFormat kFormats[] = {AdFormat::Banner, AdFormat::Banner2, AdFormat::Mrec,
                                 AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::AppOpen};

// Builds the key for the name list and for the counting alike. They must agree, because a
// differing key would silently add a new entry to the map.
std::string ad_key(AdNetwork n, AdFormat f) {
    return std::string(sandbox::network_name(n)) + "." + std::string(sandbox::format_name(f));
}

// Today the player asks for rewarded ads only (through the reward buttons); interstitials and
// app-opens come on their own.
bool asked_for(AdFormat f) { return f == AdFormat::Rewarded; }

}  // namespace

std::vector<std::string> session_measure_names() {
    std::vector<std::string> names = {"revenue",
                                      "full_screen_ads",
                                      "forced_ads",
                                      "asked_ads",
                                      "forced_ads_per_min",
                                      "time_in_ads",
                                      "time_to_first_forced_ad",
                                      "back_to_back.forced",
                                      "back_to_back.asked",
                                      "display_failures",
                                      "rewarded_watched",
                                      "rewards_granted",
                                      "never.focus_return_app_open",
                                      "never.reward_granted_twice",
                                      "paid_impressions.applovin",
                                      "sinks.analytics_ad_impression",
                                      "sinks.attribution_records"};
    // Display failures get a name per pair only for full-screen formats, matching the
    // DisplayFailed case below.
    for (auto [n, f] : kServed) {
        names.push_back("revenue." + ad_key(n, f));
        names.push_back("impressions." + ad_key(n, f));
        if (sandbox::is_full_screen(f)) names.push_back("display_failures." + ad_key(n, f));
    }
    for (AdFormat f : kFormats) names.push_back("impressions." + std::string(sandbox::format_name(f)));
    return names;
}

sim::SessionRecord record_from_result(const SessionResult& r, std::size_t configuration, std::size_t player,
                                      std::size_t session, double start_day) {
    sim::SessionRecord record;
    record.configuration = configuration;
    record.player = player;
    record.session = session;
    record.start_day = start_day;
    record.seconds = r.simulated_seconds;

    std::map<std::string, double> m;
    // A session without ads thus reports zeros instead of lacking the measures.
    for (const std::string& name : session_measure_names()) m[name] = 0;
    m.erase("time_to_first_forced_ad");   // only when there was one

    int on_screen = 0;
    double on_screen_since = 0, in_ads = 0;
    std::optional<double> last_close;
    for (const AdEventRecord& e : r.events) {
        // Every event is kept, also the kinds the switch ignores.
        record.events.push_back({e.time, "ad",
                                 std::string(sandbox::network_name(e.network)) + " " + std::string(sandbox::format_name(e.format)) +
                                     " " + std::string(sandbox::event_kind_name(e.kind)),
                                 e.filler, e.revenue});
        const std::string key = ad_key(e.network, e.format);
        switch (e.kind) {
            case AdEventKind::Impression:
                m["revenue"] += e.revenue;
                m["revenue." + key] += e.revenue;
                m["impressions." + key] += 1;
                m["impressions." + std::string(sandbox::format_name(e.format))] += 1;
                if (e.network == AdNetwork::Applovin) m["paid_impressions.applovin"] += 1;
                break;
            case AdEventKind::DisplayFailed:
                m["display_failures"] += 1;
                // A failed banner counts in the total only, having no measure of its own.
                if (sandbox::is_full_screen(e.format)) m["display_failures." + key] += 1;
                break;
            case AdEventKind::Shown:
                if (!sandbox::is_full_screen(e.format)) break;
                m["full_screen_ads"] += 1;
                m[asked_for(e.format) ? "asked_ads" : "forced_ads"] += 1;
                // Testing for presence keeps the first time, even if that is 0.
                if (!asked_for(e.format) && !m.count("time_to_first_forced_ad")) m["time_to_first_forced_ad"] = e.time;
                // Tested before the counter rises, so an ad does not count against itself. After a
                // close at 30.0, an ad at 30.6 is back to back and one at 31.0 is not.
                if (on_screen > 0 || (last_close && e.time - *last_close < kBackToBackSeconds))
                    m[asked_for(e.format) ? "back_to_back.asked" : "back_to_back.forced"] += 1;
                // Overlapping ads count as one stretch: ads open from 10 to 15 and from 12 to 20
                // add 10 seconds, not 13.
                if (on_screen++ == 0) on_screen_since = e.time;
                break;
            case AdEventKind::Closed:
                // A close with nothing open is ignored, so the counter cannot go negative.
                if (!sandbox::is_full_screen(e.format) || on_screen == 0) break;
                if (--on_screen == 0) {
                    in_ads += e.time - on_screen_since;
                    last_close = e.time;
                }
                break;
            default: break;
        }
    }
    // An ad still open at the end counts up to the session's end: shown at 290 of 300 seconds, it
    // adds 10.
    if (on_screen > 0) in_ads += std::max(0.0, r.simulated_seconds - on_screen_since);
    // Avoids dividing by zero for a session of no length.
    const double seconds = std::max(r.simulated_seconds, 1e-9);
    m["time_in_ads"] = in_ads / seconds;
    // Three forced ads in 300 seconds give 3 / 5 = 0.6.
    m["forced_ads_per_min"] = m["forced_ads"] / (seconds / 60);
    // From here on the figures come from the result's own counters, not from the event pass.
    m["rewarded_watched"] = r.rewarded_watched;
    m["rewards_granted"] = r.rewards_granted;
    m["never.focus_return_app_open"] = r.focus_return_app_opens;
    m["never.reward_granted_twice"] = r.rewards_granted_twice;
    m["sinks.analytics_ad_impression"] = r.analytics_impressions;
    m["sinks.attribution_records"] = r.attribution_records;
    // The map is sorted, so measures are in name order.
    record.measures.assign(m.begin(), m.end());
    return record;
}

}  // namespace brickyard
