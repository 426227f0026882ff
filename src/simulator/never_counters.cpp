/*
 * Replays one session's events once, in stream order, and counts the ones that break a rule. What
 * is carried from event to event (full-screen ads open, consent notice, last focus return from an
 * ad, reward progress) decides each case, so an event is judged only by those before it.
 * never_measures then pairs the counts with their measure names.
 */
#include "simulator/never_counters.h"

#include <array>
#include <cmath>

#include "simulator/session_events.h"

namespace brickyard::sim {

namespace {

// Where the latest rewarded video stands for one kind of grant.
enum class RewardState { NoVideo, Watched, Granted };

// The focus return and what it shows happen in one frame: the same time stamp.
bool same_moment(double a, double b) { return std::fabs(a - b) < 1e-9; }

}  // namespace

NeverCounts count_nevers(const std::vector<SessionEvent>& stream) {
    namespace ev = events;
    NeverCounts n;
    int on_screen = 0;
    bool consent_up = false;
    // Far below any session time, so an app-open shown before the first return from an ad matches
    // nothing.
    double last_ad_return = -1e300;
    // Index 0: the router's hooks, 1: the offers' grants; each is checked on its own.
    std::array<RewardState, 2> reward{RewardState::NoVideo, RewardState::NoVideo};
    for (const SessionEvent& e : stream) {
        if (e.kind == ev::kScreen && e.name == ev::kConsentNotice) {
            consent_up = e.detail == ev::kUp;
        } else if (e.kind == ev::kFocus) {
            if (e.name == ev::kGained && e.detail == ev::kByAd) last_ad_return = e.time;
        } else if (e.kind == ev::kReward) {
            // One watched video covers one hook and one grant. Shown, rewarded, grant, grant: the
            // first grant moves slot 1 from Watched to Granted, the second adds one to
            // reward_granted_twice.
            RewardState& r = reward[e.name == ev::kGrant ? 1 : 0];
            if (r == RewardState::Watched) r = RewardState::Granted;
            else if (r == RewardState::Granted) ++n.reward_granted_twice;
            else ++n.reward_without_watch;
        } else if (e.kind == ev::kAd) {
            const auto ad = ev::split_ad_name(e.name);
            if (!ad || !platform::is_full_screen(ad->format)) continue;
            if (ad->event == "shown") {
                if (on_screen > 0) ++n.two_full_screen_ads;
                if (consent_up) ++n.ad_over_consent;
                if (ad->format == platform::AdFormat::AppOpen && same_moment(e.time, last_ad_return))
                    ++n.app_open_after_ad;
                if (ad->format == platform::AdFormat::Rewarded) reward.fill(RewardState::NoVideo);
                ++on_screen;
            } else if (ad->event == "closed") {
                // Stops at 0: a close without a matching show would otherwise leave -1, and the
                // next overlap of two ads would go uncounted.
                if (on_screen > 0) --on_screen;
            } else if (ad->event == "rewarded") {
                reward.fill(RewardState::Watched);
            }
        }
    }
    return n;
}

std::vector<std::pair<std::string, double>> never_measures(const NeverCounts& c) {
    return {
        {"never.reward_granted_twice", c.reward_granted_twice},
        {"never.reward_without_watch", c.reward_without_watch},
        {"never.two_full_screen_ads", c.two_full_screen_ads},
        {"never.app_open_after_ad", c.app_open_after_ad},
        {"never.ad_over_consent", c.ad_over_consent},
    };
}

}  // namespace brickyard::sim
