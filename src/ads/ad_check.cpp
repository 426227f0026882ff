/*
 * Counts down to an interstitial break, shows a short notice, then asks the ads manager for the
 * ad. update() runs the timer only while `work` is set and no break is pending; at zero it sets
 * isAd and calls OnTimeComplete(), which starts forAd() if AppLovin is reachable. If it is not,
 * isAd stays set and AdCheck() can try the same break again. Reset() rearms the timer and clears
 * isAd, so the countdown resumes only after it.
 */
#include "ads/ad_triggers.h"
#include "config/remote_configuration_setting.h"

namespace {

constexpr float kOfflineFirstBreak = 60.0f;
constexpr float kOfflineNextBreak = 50.0f;
constexpr float kNoticeSeconds = 2.2f;

void set_active(const engine::Ref<engine::GameObject>& object, bool active) {
    if (engine::GameObject* o = object.get()) o->set_active(active);
}

}  // namespace

// Gives 0 without a settings holder, so a timer armed from it runs out at the next counted update.
float adCheck::game_play_ad_time() {
    const RemoteConfigurationSetting* holder = RemoteConfigurationSetting::instance().get();
    return holder ? holder->GamePlayAdTime : 0.0f;
}

void adCheck::awake() {
    mediation = engine::find_first_of_type<Ads_Manager>();
    isAd = false;
    timer = Ads_Manager::applovin_reachable() ? game_play_ad_time() : kOfflineFirstBreak;
}

void adCheck::update() {
    if (!work || isAd) return;
    timer -= engine::delta_time();
    if (timer <= 0) {
        isAd = true;
        OnTimeComplete();
    }
}

void adCheck::OnTimeComplete() {
    if (Ads_Manager::applovin_reachable()) start_routine(forAd());
}

void adCheck::AdCheck() {
    if (isAd) OnTimeComplete();
}

engine::Routine adCheck::forAd() {
    // One visible panel from the list cancels the break, and Reset() starts a whole new interval
    // instead of retrying when that panel closes.
    for (const auto& blocking : checkPanel) {
        if (blocking && blocking->active_in_hierarchy()) {
            Reset();
            co_return;
        }
    }
    co_await engine::NextFrame{};
    set_active(panel, true);
    co_await engine::WaitForSeconds{kNoticeSeconds};
    // No interstitial over a full-screen ad still on screen: this break is dropped and the next
    // one comes after a full "GamePlayAdTime".
    if (Ads_Manager* manager = mediation.get(); manager && manager->full_screen_ad_on_screen()) {
        engine::log_warning("Ad break dropped: a full-screen ad is on screen", this);
    } else {
        instertitialAd();
    }
    Reset();
}

void adCheck::instertitialAd() {
    // Reachability is asked again because the connection may have gone during the notice.
    if (mediation && Ads_Manager::applovin_reachable()) mediation->ShowInterstitial();
}

void adCheck::Reset() {
    timer = Ads_Manager::applovin_reachable() ? game_play_ad_time() : kOfflineNextBreak;
    isAd = false;
    set_active(panel, false);
}

void adCheck::bind(engine::TypeBinder<adCheck>& b) {
    b.setting("panel", &adCheck::panel)
        .setting("checkPanel", &adCheck::checkPanel)
        .setting("timer", &adCheck::timer)
        .setting("work", &adCheck::work);
    b.handler("AdCheck", &adCheck::AdCheck)
        .handler("OnTimeComplete", &adCheck::OnTimeComplete)
        .handler("Reset", &adCheck::Reset)
        .handler("instertitialAd", &adCheck::instertitialAd);
}
