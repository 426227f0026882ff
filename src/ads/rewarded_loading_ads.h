// The reward panel: takes a request code from a button, stores it under "Reward", and hands it
// to the reward router. Main thread only.
#pragma once

#include "platform/engine/engine.h"

class RewardedLoadingAds : public engine::Component {
public:
    // The panel enabled last.
    static inline thread_local engine::Ref<RewardedLoadingAds> ins;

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
