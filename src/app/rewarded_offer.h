// A rewarded offer on a button: sends its request code through the reward panel
// (RewardedLoadingAds.setvalue) and, when that request put a rewarded video on screen, grants
// the offer's reward (its bindings, e.g. MainMenuHandler.freecoinEvent) only once the video
// has paid out, right after the router's own completion hook.
#pragma once

#include <vector>

#include "platform/engine/engine.h"

class RewardedLoadingAds;

class RewardedOffer : public engine::Component {
public:
    // The panel to send the code through; none: the panel enabled last.
    engine::Ref<RewardedLoadingAds> loadingAds;
    std::vector<engine::HandlerBinding> onRewarded;

    void Ask(int code);

    static void bind(engine::TypeBinder<RewardedOffer>& b);
};
