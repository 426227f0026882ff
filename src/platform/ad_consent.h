// The app's consent notice as the ad broker must respect it: while the notice is on screen no
// full-screen ad may cover it, and none shows before the question has been answered (the stored
// "ConsentAd"), unless this device is not asked. The consent screen sets it, the ad broker reads
// it; one copy for the running game, main thread only.
#pragma once

#include "platform/game_local.h"

namespace ad_consent {

struct NoticeFlag {
    bool showing = false;
    // The launch screen asks no question on this device: nothing waits for an answer.
    bool not_asked = false;
};

inline bool& notice_showing_flag() { return platform::game_local<NoticeFlag>().showing; }

inline bool notice_showing() { return notice_showing_flag(); }
inline void set_notice_showing(bool showing) { notice_showing_flag() = showing; }
inline bool question_not_asked() { return platform::game_local<NoticeFlag>().not_asked; }
inline void set_question_not_asked(bool not_asked) { platform::game_local<NoticeFlag>().not_asked = not_asked; }

}  // namespace ad_consent
