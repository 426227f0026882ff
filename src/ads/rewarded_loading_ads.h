// The reward panel: takes a request code from a button, stores it under "Reward", and hands it
// to the reward router. Main thread only.
#pragma once

#include "platform/engine/engine.h"
#include "platform/game_local.h"

class RewardedLoadingAds : public engine::Component {
public:
    // The class-wide fields, one set per game, with their first values (platform/game_local.h).
    struct ClassWide {
        // The panel enabled last.
        engine::Ref<RewardedLoadingAds> ins;
    };
    static engine::Ref<RewardedLoadingAds>& ins() { return platform::game_local<ClassWide>().ins; }

    // Carried by the panel for the screens; nothing here drives them.
    engine::Ref<engine::Slider> SliderBar;
    engine::Ref<engine::Text> loadingTxt;
    float Loading_Time = 9.0f;

    void setvalue(int value);
    void updatepref();
    void rewardshowstart() {}

    static void bind(engine::TypeBinder<RewardedLoadingAds>& b);

protected:
    void on_enable() override;
};
