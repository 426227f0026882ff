// The named measures of one session, computed from its raw event stream and its length only
// (a pure function: the same events give the same measures).
//
//   "revenue"                        US dollars, every network and format
//   "revenue.<network>.<format>"     for each format a network serves
//   "impressions.<format>"           both networks
//   "impressions.<network>.<format>" for each format a network serves
//   "paid_impressions.applovin"      AppLovin impressions (each one is reported to analytics
//                                    and attribution)
//   "time_in_ads"                    share of the session with a full-screen ad on screen while
//                                    the player is in the app
//   "time_in_ads_away"               the same while the player is away (an ad that opened as it
//                                    left stays on screen until it comes back)
//   "full_screen_ads", "ads.asked", "ads.forced"
//                                    full-screen ads shown; those the player asked for (a
//                                    rewarded video after accepting an offer) and all others
//   "forced_ads_per_min"
//   "first_forced_ad_seconds"        the session's length when no forced ad came
//   "back_to_back.forced", "back_to_back.asked"
//                                    full-screen ads shown over another or less than 1 s after
//                                    the last one closed, by whether the second was asked for
//   "display_failures", "display_failures.<cause>"
//                                    all, and by cause: not_ready, already_showing, already_shown
//   "rewards.watched", "rewards.granted"
//   "app_open_after_ad"              app-opens on the focus return a full-screen ad gave back
//   "never.*"                        see never_counters.h
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "simulator/session_record.h"

namespace brickyard::sim {

inline constexpr double kBackToBackSeconds = 1.0;

std::vector<std::pair<std::string, double>> session_measures(const std::vector<SessionEvent>& stream, double seconds);

// The names session_measures() gives, in its order (every session has all of them), for
// checking a limit or an objective before any session runs.
std::vector<std::string> session_measure_names();

}  // namespace brickyard::sim
