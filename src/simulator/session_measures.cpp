/*
 * Reduces one session's event stream to a fixed list of named measures. A single pass adds up
 * money and impressions and follows two states, how many full-screen ads are up and whether the
 * player is away, whose changes cut the session into timed segments. The list is then written in a
 * fixed order with zeros for whatever did not happen, so sessions can be compared entry by entry.
 * Events must arrive in time order, since offers, shows and closes are matched by what came before
 * them.
 */
#include "simulator/session_measures.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "simulator/never_counters.h"
#include "simulator/session_events.h"

namespace brickyard::sim {

namespace {

// "admob.banner", ..., "applovin.appopen": every format each network serves, networks and
// formats in their vocabulary's order.
std::vector<std::string> served_slots() {
    std::vector<std::string> slots;
    for (std::size_t n = 0; n < platform::kAdNetworkCount; ++n)
        for (std::size_t f = 0; f < platform::kAdFormatCount; ++f)
            if (platform::serves(static_cast<platform::AdNetwork>(n), static_cast<platform::AdFormat>(f)))
                slots.push_back(std::string(platform::kAdNetworkNames[n]) + "." + std::string(platform::kAdFormatNames[f]));
    return slots;
}

// Must spell a slot exactly as served_slots does; otherwise its sums would not be found and would
// be reported as zero.
std::string slot_key(const events::AdEventName& ad) {
    return std::string(platform::network_name(ad.network)) + "." + std::string(platform::format_name(ad.format));
}
constexpr std::string_view kFailureCauses[] = {"not_ready", "already_showing", "already_shown"};

}  // namespace

std::vector<std::pair<std::string, double>> session_measures(const std::vector<SessionEvent>& stream, double seconds) {
    namespace ev = events;
    // std::less<> lets the maps be searched with a string_view without building a string first.
    std::map<std::string, double, std::less<>> revenue, impressions, slot_impressions, failures;
    double total_revenue = 0;
    int on_screen = 0;
    bool away = false;
    // Time with a full-screen ad on screen, split by whether the player was in the app; a
    // segment ends whenever either changes.
    double segment_start = 0, covered = 0, covered_away = 0;
    // Call it before changing on_screen or away, because the elapsed time belongs to the old
    // state. An ad shown at 10 and closed at 30, with the player away from 15 to 25, gives 5 + 5
    // seconds covered and 10 covered_away.
    auto end_segment = [&](double t) {
        if (on_screen > 0) (away ? covered_away : covered) += std::max(0.0, t - segment_start);
        segment_start = t;
    };
    std::optional<double> last_close, first_forced;
    int asked = 0, forced = 0, b2b_asked = 0, b2b_forced = 0, offers_pending = 0, watched = 0, granted = 0;

    for (const SessionEvent& e : stream) {
        if (e.kind == ev::kPlayer && e.name == ev::kAcceptOffer) {
            ++offers_pending;
            continue;
        }
        if (e.kind == ev::kPlayer && (e.name == ev::kLeave || e.name == ev::kReturn)) {
            end_segment(e.time);
            away = e.name == ev::kLeave;
            continue;
        }
        if (e.kind == ev::kReward) {
            if (e.name == ev::kGrant) ++granted;
            continue;
        }
        if (e.kind != ev::kAd) continue;
        const auto ad = ev::split_ad_name(e.name);
        if (!ad) continue;
        if (ad->event == "impression") {
            revenue[slot_key(*ad)] += e.value;
            slot_impressions[slot_key(*ad)] += 1;
            impressions[std::string(platform::format_name(ad->format))] += 1;
            // The total takes in every impression with a readable name, even one in a slot outside
            // the served list, which gets no line of its own.
            total_revenue += e.value;
        } else if (ad->event == "display_failed") {
            // A cause missing from kFailureCauses, "other" included, counts only in the
            // display_failures total.
            failures[e.detail.empty() ? "other" : e.detail] += 1;
        } else if (ad->event == "rewarded") {
            ++watched;
        }
        // Impressions, failures and rewards of all formats are counted above; from here on only
        // ads that cover the screen matter.
        if (!platform::is_full_screen(ad->format)) continue;
        if (ad->event == "shown") {
            // A rewarded ad is asked for only if an offer was accepted since the last such ad; any
            // other full-screen show counts as forced. One show settles all pending offers, so two
            // acceptances before one ad make one asked ad.
            const bool is_asked = ad->format == platform::AdFormat::Rewarded && offers_pending > 0;
            if (is_asked) {
                ++asked;
                offers_pending = 0;
            } else {
                ++forced;
                if (!first_forced) first_forced = e.time;
            }
            // Back to back means shown over another ad, or less than kBackToBackSeconds after the
            // screen was last free of ads. A gap of exactly that length does not count.
            if (on_screen > 0 || (last_close && e.time - *last_close < kBackToBackSeconds)) ++(is_asked ? b2b_asked : b2b_forced);
            // Only the first of several overlapping ads starts a segment and only the last close
            // ends it, so shared time is counted once.
            if (on_screen == 0) end_segment(e.time);
            // The matching decrease requires on_screen above zero, so a close without a show is
            // ignored and the count cannot go negative.
            ++on_screen;
        } else if (ad->event == "closed" && on_screen > 0) {
            if (on_screen == 1) {
                end_segment(e.time);
                last_close = e.time;
            }
            --on_screen;
        }
    }
    // Counts an ad still up at the end of the session. The max keeps time from running backwards
    // when the last change is stamped later than `seconds`.
    end_segment(std::max(seconds, segment_start));

    const double minutes = seconds / 60;
    const NeverCounts never = count_nevers(stream);
    std::vector<std::pair<std::string, double>> m;
    m.emplace_back("revenue", total_revenue);
    static const std::vector<std::string> kServed = served_slots();
    for (std::string_view slot : kServed) {
        auto it = revenue.find(slot);
        m.emplace_back("revenue." + std::string(slot), it == revenue.end() ? 0.0 : it->second);
    }
    for (std::string_view format : platform::kAdFormatNames) {
        auto it = impressions.find(format);
        m.emplace_back("impressions." + std::string(format), it == impressions.end() ? 0.0 : it->second);
    }
    double applovin_paid = 0;
    for (std::string_view slot : kServed) {
        auto it = slot_impressions.find(slot);
        const double n = it == slot_impressions.end() ? 0.0 : it->second;
        m.emplace_back("impressions." + std::string(slot), n);
        if (slot.starts_with("applovin.")) applovin_paid += n;
    }
    m.emplace_back("paid_impressions.applovin", applovin_paid);
    m.emplace_back("full_screen_ads", asked + forced);
    m.emplace_back("time_in_ads", seconds > 0 ? covered / seconds : 0.0);
    m.emplace_back("time_in_ads_away", seconds > 0 ? covered_away / seconds : 0.0);
    m.emplace_back("ads.asked", asked);
    m.emplace_back("ads.forced", forced);
    m.emplace_back("forced_ads_per_min", minutes > 0 ? forced / minutes : 0.0);
    // Without a forced ad the session length stands in, so a session of 600 seconds reports 600
    // rather than an early 0.
    m.emplace_back("first_forced_ad_seconds", first_forced.value_or(seconds));
    m.emplace_back("back_to_back.forced", b2b_forced);
    m.emplace_back("back_to_back.asked", b2b_asked);
    double all_failures = 0;
    for (auto& [cause, n] : failures) all_failures += n;
    m.emplace_back("display_failures", all_failures);
    for (std::string_view cause : kFailureCauses) {
        auto it = failures.find(cause);
        m.emplace_back("display_failures." + std::string(cause), it == failures.end() ? 0.0 : it->second);
    }
    m.emplace_back("rewards.watched", watched);
    m.emplace_back("rewards.granted", granted);
    m.emplace_back("app_open_after_ad", never.app_open_after_ad);
    for (auto& entry : never_measures(never)) m.push_back(std::move(entry));
    return m;
}

// Runs an empty session just to read the names, which works because entries are written whether or
// not anything happened. A measure added only under some condition on the events would be missing
// here.
std::vector<std::string> session_measure_names() {
    std::vector<std::string> names;
    for (auto& [name, value] : session_measures({}, 60)) names.push_back(name);
    return names;
}

}  // namespace brickyard::sim
