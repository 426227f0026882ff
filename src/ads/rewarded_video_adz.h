// The reward router: one operation per kind of reward request. Each asks the ad manager for a
// rewarded ad (its completion hook is the reward callback) or for an interstitial (and then
// calls its hook at once). Main thread only.
#pragma once

#include "ads/ads_manager.h"
#include "platform/engine/engine.h"
#include "platform/game_local.h"

class RewardedVideoAdz : public engine::Component {
public:
    // The class-wide fields, one set per game, with their first values (platform/game_local.h).
    struct ClassWide {
        // The router that started last.
        engine::Ref<RewardedVideoAdz> ins;
    };
    static engine::Ref<RewardedVideoAdz>& ins() { return platform::game_local<ClassWide>().ins; }

    void ShowrewardedAD();
    void SpinWheelReward();
    void RewardClaim2x();
    void freecoinEvent();
    void IsthrownObjectfn();
    void IsthrownPoofn();
    void IsthrownPeefn();
    void playerUnlockfun();
    void rewadedad2XClaimGameplay();
    void rewadedadHandtextureGameplay();
    void rewadedadMonkeytoCarPlaychanged();
    void rewadedadShopDoorOpenfun();
    void rewadedadBikeControllerfun();
    void rewadedadRevivePanalFun();
    void GameReward();

    // Completion hooks: they only log; the screens connect the grants.
    void Showrewarded();
    void SpinWheelRewardAd();
    void RewardAd2x();
    void RewardfreecoinEvent();
    void ShowrewardedIsthrownObjectEvent();
    void ShowrewardedIsthrownPoofnEvent();
    void ShowrewardedIsthrownPeefnfnEvent();
    void playerUnlockfunEvent();
    void rewadedad2XClaimGameplayEvent();
    void rewadedadHandtextureGameplayEvent();
    void rewadedadMonkeytoCarPlaychangedEvent();
    void rewadedadShopDoorOpenfunEvent();
    void rewadedadBikeControllerfunEvent();
    void rewadedadRevivePanalFunEvent();
    void GiveGameReward();

    // The router operation of a stored request code 0..13; false for any other code.
    bool route(int code);

    static void bind(engine::TypeBinder<RewardedVideoAdz>& b);

protected:
    void start() override;

private:
    using Hook = void (RewardedVideoAdz::*)();
    void request_rewarded(bool needs_connection, Hook hook);
    void request_interstitial(bool needs_connection, Hook hook);

    engine::Ref<Ads_Manager> mediation;
};
