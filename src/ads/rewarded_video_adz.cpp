/*
 * Turns a request code or a named handler into an ad request paired with a completion hook. route
 * finds the operation for a code in a table, and each operation is one line that picks the kind of
 * ad, whether AppLovin must be reachable first, and the hook. request_rewarded wraps the hook in a
 * delegate for the ad manager to call, while request_interstitial runs it as soon as
 * ShowInterstitial returns. Both use the manager that start looks up, so a request made before
 * start does nothing.
 */
#include "ads/rewarded_video_adz.h"

#include <array>

namespace {

void log_tempfix() { engine::log_info("#TEMPFIX:"); }
void log_reward_game() { engine::log_warning("Reward Game"); }

// Router operations by request code.
constexpr std::array<void (RewardedVideoAdz::*)(), 14> kRouteByCode = {
    &RewardedVideoAdz::ShowrewardedAD,
    &RewardedVideoAdz::SpinWheelReward,
    &RewardedVideoAdz::RewardClaim2x,
    &RewardedVideoAdz::freecoinEvent,
    &RewardedVideoAdz::IsthrownObjectfn,
    &RewardedVideoAdz::IsthrownPoofn,
    &RewardedVideoAdz::IsthrownPeefn,
    &RewardedVideoAdz::playerUnlockfun,
    &RewardedVideoAdz::rewadedad2XClaimGameplay,
    &RewardedVideoAdz::rewadedadHandtextureGameplay,
    &RewardedVideoAdz::rewadedadMonkeytoCarPlaychanged,
    &RewardedVideoAdz::rewadedadShopDoorOpenfun,
    &RewardedVideoAdz::rewadedadBikeControllerfun,
    &RewardedVideoAdz::rewadedadRevivePanalFun,
};

}  // namespace

void RewardedVideoAdz::start() {
    ins() = engine::Ref<RewardedVideoAdz>(this);
    // Looked up once, here. If the search finds no manager the Ref stays empty, and both request
    // methods then return before asking for an ad or running a hook.
    mediation = engine::find_first_of_type<Ads_Manager>();
}

bool RewardedVideoAdz::route(int code) {
    // The table has 14 entries, so 0 (ShowrewardedAD) to 13 (rewadedadRevivePanalFun) pass, while
    // -1 and 14 return false before the table is indexed. The order of the table is the meaning of
    // the stored codes: a new operation goes at the end, or existing codes change their target.
    if (code < 0 || code >= static_cast<int>(kRouteByCode.size())) return false;
    (this->*kRouteByCode[static_cast<std::size_t>(code)])();
    // True says only that the code has an operation. The operation may still have returned early
    // for lack of a manager or a connection.
    return true;
}

void RewardedVideoAdz::request_rewarded(bool needs_connection, Hook hook) {
    if (!mediation) return;
    // Reachability counts only for operations that pass true. While AppLovin is unreachable
    // SpinWheelReward stops here, but IsthrownObjectfn passes false and still reaches the manager.
    if (needs_connection && !Ads_Manager::applovin_reachable()) return;
    // The router may be gone (scene change) by the time the reward arrives.
    Ads_Manager::RewardUserDelegate grant([self = engine::Ref<RewardedVideoAdz>(this), hook] {
        // The lambda holds a Ref instead of a bare this pointer, so a reward that arrives after
        // the router is destroyed finds null here and runs no hook.
        if (RewardedVideoAdz* router = self.get()) (router->*hook)();
    });
    mediation->ShowRewardedVideo(std::move(grant));
}

// Same two tests as request_rewarded, but the hook is called directly, so no delegate or Ref is
// needed to keep track of the router.
void RewardedVideoAdz::request_interstitial(bool needs_connection, Hook hook) {
    if (!mediation) return;
    if (needs_connection && !Ads_Manager::applovin_reachable()) return;
    // Nothing here waits for the ad to close or looks at whether one was shown; the hook on the
    // next line runs whenever both tests above have passed.
    mediation->ShowInterstitial();
    (this->*hook)();
}

// Asks for an interstitial in spite of its name, and is the only interstitial operation that skips
// the reachability test.
void RewardedVideoAdz::ShowrewardedAD() { request_interstitial(false, &RewardedVideoAdz::Showrewarded); }
void RewardedVideoAdz::SpinWheelReward() { request_rewarded(true, &RewardedVideoAdz::SpinWheelRewardAd); }
void RewardedVideoAdz::RewardClaim2x() { request_rewarded(true, &RewardedVideoAdz::RewardAd2x); }
void RewardedVideoAdz::freecoinEvent() { request_rewarded(true, &RewardedVideoAdz::RewardfreecoinEvent); }
// This operation and the next three pass false, so they go to the manager without asking whether
// AppLovin is reachable.
void RewardedVideoAdz::IsthrownObjectfn() { request_rewarded(false, &RewardedVideoAdz::ShowrewardedIsthrownObjectEvent); }
void RewardedVideoAdz::IsthrownPoofn() { request_rewarded(false, &RewardedVideoAdz::ShowrewardedIsthrownPoofnEvent); }
void RewardedVideoAdz::IsthrownPeefn() { request_rewarded(false, &RewardedVideoAdz::ShowrewardedIsthrownPeefnfnEvent); }
void RewardedVideoAdz::playerUnlockfun() { request_rewarded(false, &RewardedVideoAdz::playerUnlockfunEvent); }
void RewardedVideoAdz::rewadedad2XClaimGameplay() { request_rewarded(true, &RewardedVideoAdz::rewadedad2XClaimGameplayEvent); }
// From here down to GameReward the operations use interstitials, so their hooks have already run
// when the operation returns.
void RewardedVideoAdz::rewadedadHandtextureGameplay() { request_interstitial(true, &RewardedVideoAdz::rewadedadHandtextureGameplayEvent); }
void RewardedVideoAdz::rewadedadMonkeytoCarPlaychanged() { request_interstitial(true, &RewardedVideoAdz::rewadedadMonkeytoCarPlaychangedEvent); }
void RewardedVideoAdz::rewadedadShopDoorOpenfun() { request_interstitial(true, &RewardedVideoAdz::rewadedadShopDoorOpenfunEvent); }
void RewardedVideoAdz::rewadedadBikeControllerfun() { request_interstitial(true, &RewardedVideoAdz::rewadedadBikeControllerfunEvent); }
void RewardedVideoAdz::rewadedadRevivePanalFun() { request_interstitial(true, &RewardedVideoAdz::rewadedadRevivePanalFunEvent); }
// Has no entry in kRouteByCode, so no stored code leads here; it is started through its handler
// name.
void RewardedVideoAdz::GameReward() { request_interstitial(true, &RewardedVideoAdz::GiveGameReward); }

// The hooks differ only in what they log. The first five write the info line, the Monkey,
// BikeController and GiveGameReward hooks write the warning alone, and the others write the
// warning and then the info line.
void RewardedVideoAdz::Showrewarded() { log_tempfix(); }
void RewardedVideoAdz::SpinWheelRewardAd() { log_tempfix(); }
void RewardedVideoAdz::RewardAd2x() { log_tempfix(); }
void RewardedVideoAdz::RewardfreecoinEvent() { log_tempfix(); }
void RewardedVideoAdz::ShowrewardedIsthrownObjectEvent() { log_tempfix(); }
void RewardedVideoAdz::ShowrewardedIsthrownPoofnEvent() { log_reward_game(); log_tempfix(); }
void RewardedVideoAdz::ShowrewardedIsthrownPeefnfnEvent() { log_reward_game(); log_tempfix(); }
void RewardedVideoAdz::playerUnlockfunEvent() { log_reward_game(); log_tempfix(); }
void RewardedVideoAdz::rewadedad2XClaimGameplayEvent() { log_reward_game(); log_tempfix(); }
void RewardedVideoAdz::rewadedadHandtextureGameplayEvent() { log_reward_game(); log_tempfix(); }
void RewardedVideoAdz::rewadedadMonkeytoCarPlaychangedEvent() { log_reward_game(); }
void RewardedVideoAdz::rewadedadShopDoorOpenfunEvent() { log_reward_game(); log_tempfix(); }
void RewardedVideoAdz::rewadedadBikeControllerfunEvent() { log_reward_game(); }
void RewardedVideoAdz::rewadedadRevivePanalFunEvent() { log_reward_game(); log_tempfix(); }
void RewardedVideoAdz::GiveGameReward() { log_reward_game(); }

// Operations and hooks are both bound. An operation called by name goes through the ad request
// first, while a hook called by name just logs and asks for no ad.
void RewardedVideoAdz::bind(engine::TypeBinder<RewardedVideoAdz>& b) {
    b.handler("ShowrewardedAD", &RewardedVideoAdz::ShowrewardedAD)
        .handler("SpinWheelReward", &RewardedVideoAdz::SpinWheelReward)
        .handler("RewardClaim2x", &RewardedVideoAdz::RewardClaim2x)
        .handler("freecoinEvent", &RewardedVideoAdz::freecoinEvent)
        .handler("IsthrownObjectfn", &RewardedVideoAdz::IsthrownObjectfn)
        .handler("IsthrownPoofn", &RewardedVideoAdz::IsthrownPoofn)
        .handler("IsthrownPeefn", &RewardedVideoAdz::IsthrownPeefn)
        .handler("playerUnlockfun", &RewardedVideoAdz::playerUnlockfun)
        .handler("rewadedad2XClaimGameplay", &RewardedVideoAdz::rewadedad2XClaimGameplay)
        .handler("rewadedadHandtextureGameplay", &RewardedVideoAdz::rewadedadHandtextureGameplay)
        .handler("rewadedadMonkeytoCarPlaychanged", &RewardedVideoAdz::rewadedadMonkeytoCarPlaychanged)
        .handler("rewadedadShopDoorOpenfun", &RewardedVideoAdz::rewadedadShopDoorOpenfun)
        .handler("rewadedadBikeControllerfun", &RewardedVideoAdz::rewadedadBikeControllerfun)
        .handler("rewadedadRevivePanalFun", &RewardedVideoAdz::rewadedadRevivePanalFun)
        .handler("GameReward", &RewardedVideoAdz::GameReward)
        .handler("Showrewarded", &RewardedVideoAdz::Showrewarded)
        .handler("SpinWheelRewardAd", &RewardedVideoAdz::SpinWheelRewardAd)
        .handler("RewardAd2x", &RewardedVideoAdz::RewardAd2x)
        .handler("RewardfreecoinEvent", &RewardedVideoAdz::RewardfreecoinEvent)
        .handler("ShowrewardedIsthrownObjectEvent", &RewardedVideoAdz::ShowrewardedIsthrownObjectEvent)
        .handler("ShowrewardedIsthrownPoofnEvent", &RewardedVideoAdz::ShowrewardedIsthrownPoofnEvent)
        .handler("ShowrewardedIsthrownPeefnfnEvent", &RewardedVideoAdz::ShowrewardedIsthrownPeefnfnEvent)
        .handler("playerUnlockfunEvent", &RewardedVideoAdz::playerUnlockfunEvent)
        .handler("rewadedad2XClaimGameplayEvent", &RewardedVideoAdz::rewadedad2XClaimGameplayEvent)
        .handler("rewadedadHandtextureGameplayEvent", &RewardedVideoAdz::rewadedadHandtextureGameplayEvent)
        .handler("rewadedadMonkeytoCarPlaychangedEvent", &RewardedVideoAdz::rewadedadMonkeytoCarPlaychangedEvent)
        .handler("rewadedadShopDoorOpenfunEvent", &RewardedVideoAdz::rewadedadShopDoorOpenfunEvent)
        .handler("rewadedadBikeControllerfunEvent", &RewardedVideoAdz::rewadedadBikeControllerfunEvent)
        .handler("rewadedadRevivePanalFunEvent", &RewardedVideoAdz::rewadedadRevivePanalFunEvent)
        .handler("GiveGameReward", &RewardedVideoAdz::GiveGameReward);
}
