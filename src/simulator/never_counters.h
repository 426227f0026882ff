// What must never happen in a session, counted from its raw event stream alone (impressions,
// rewards, focus changes, the consent notice), independently of the guards the ad broker and
// the reward router keep, so that a guard that stops working shows here.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "simulator/session_record.h"

namespace brickyard::sim {

struct NeverCounts {
    int reward_granted_twice = 0;    // a second grant (or hook) for one watched rewarded video
    int reward_without_watch = 0;    // a grant (or hook) with no rewarded video watched to its end
    int two_full_screen_ads = 0;     // a full-screen ad shown while another is on screen
    int app_open_after_ad = 0;       // an app-open shown on the focus return a full-screen ad gave back
    int ad_over_consent = 0;         // a full-screen ad shown while the consent notice is up
};

NeverCounts count_nevers(const std::vector<SessionEvent>& events);

// "never.reward_granted_twice", "never.reward_without_watch", "never.two_full_screen_ads",
// "never.app_open_after_ad", "never.ad_over_consent", in that order.
std::vector<std::pair<std::string, double>> never_measures(const NeverCounts& counts);

}  // namespace brickyard::sim
