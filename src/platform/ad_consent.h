// The app's consent notice as the ad broker must respect it: while the notice is on screen no
// full-screen ad may cover it. The consent screen sets it, the ad broker reads it; one copy for
// the running game, main thread only.
#pragma once

#include "platform/game_local.h"

namespace ad_consent {

struct NoticeFlag {
    bool showing = false;
};

inline bool& notice_showing_flag() { return platform::game_local<NoticeFlag>().showing; }

inline bool notice_showing() { return notice_showing_flag(); }
inline void set_notice_showing(bool showing) { notice_showing_flag() = showing; }

}  // namespace ad_consent
