/*
 * Runs the first screen as a choice between two panels. start picks the consent notice or the
 * splash, and Okbutton stores the answer and then joins the splash path. UserSplashScreen resets
 * the clock that update advances for the bar and schedules MainMenu for the moment that clock
 * reaches its end. LoadConsent and UserSplashScreen switch the notice flag together with the
 * panels, and on_destroy clears it.
 */
#include "app/ads_consent_first_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/preference_keys.h"
#include "platform/ad_consent.h"
#include "platform/analytics.h"
#include "platform/applovin.h"
#include "platform/engine/installation.h"

void AdsConsentFirstController::bind(engine::TypeBinder<AdsConsentFirstController>& b) {
    b.setting("isIOS", &AdsConsentFirstController::isIOS)
        .setting("userSplash", &AdsConsentFirstController::userSplash)
        .setting("consentadPanel", &AdsConsentFirstController::consentadPanel)
        .setting("PrivacyLink", &AdsConsentFirstController::PrivacyLink)
        .setting("fillBar", &AdsConsentFirstController::fillBar)
        .setting("ProgressTxt", &AdsConsentFirstController::ProgressTxt)
        .handler("LoadConsent", &AdsConsentFirstController::LoadConsent)
        .handler("UserSplashScreen", &AdsConsentFirstController::UserSplashScreen)
        .handler("MainMenu", &AdsConsentFirstController::MainMenu)
        .handler("Okbutton", &AdsConsentFirstController::Okbutton)
        .handler("PrivacyOpen", &AdsConsentFirstController::PrivacyOpen)
        .handler("MoreGamesOpen", &AdsConsentFirstController::MoreGamesOpen);
}

void AdsConsentFirstController::awake() {
    if (PrivacyLink.empty()) PrivacyLink = engine::installation_setting("privacy_url");
}

void AdsConsentFirstController::start() {
    if (analytics::has_service()) analytics::service().log_event("Game_Start");
    // The splash clock and the scheduled MainMenu run on scaled time, so a scale of 0 left by an
    // earlier scene would hold the splash for good.
    engine::set_time_scale(1);
    ad_consent::set_question_not_asked(isIOS);
    if (!isIOS && engine::settings().get_int(StoredKeys::ConsentAd) == 0)
        LoadConsent();
    else
        UserSplashScreen();
}

void AdsConsentFirstController::LoadConsent() {
    if (userSplash) userSplash->set_active(false);
    if (consentadPanel) consentadPanel->set_active(true);
    ad_consent::set_notice_showing(true);
}

void AdsConsentFirstController::UserSplashScreen() {
    if (userSplash) userSplash->set_active(true);
    if (consentadPanel) consentadPanel->set_active(false);
    ad_consent::set_notice_showing(false);
    // Only the first run reads the fill from the scene. On a later call the bar has already moved,
    // and its moved value would become the new starting point.
    if (fillBar && !splash_running_) start_fill_ = fillBar->fillAmount;
    splash_running_ = true;
    splash_elapsed_ = 0;
    show_progress();
    invoke("MainMenu", kSplashSeconds);
}

void AdsConsentFirstController::show_progress() {
    if (!fillBar) return;
    // Covers the part of the bar that the scene left open: from a start fill of 0.2, 2.5 s of 5 s
    // gives 0.2 + 0.8 × 0.5 = 0.6. The min keeps a frame that ends past 5 s from overfilling it.
    fillBar->fillAmount = start_fill_ + (1 - start_fill_) * std::min(1.0f, splash_elapsed_ / kSplashSeconds);
    if (ProgressTxt) {
        char text[16];
        // lround returns a long, hence %ld. At least two digits are written, so a fill of 0.05
        // reads 05% and a full bar 100%.
        std::snprintf(text, sizeof text, "%02ld%%", std::lround(fillBar->fillAmount * 100.0f));
        ProgressTxt->text = text;
    }
}

// Scaled time, as the scheduled move to the loading screen: the bar is full when it comes.
void AdsConsentFirstController::update() {
    if (!splash_running_) return;
    splash_elapsed_ += engine::delta_time();
    show_progress();
}

void AdsConsentFirstController::MainMenu() { engine::load_scene(1); }

void AdsConsentFirstController::Okbutton() {
    // Stored before the splash starts, so the next launch finds 1 in start and skips the notice.
    engine::settings().set_int(StoredKeys::ConsentAd, 1);
    // The networks started with the consent stored at their start; the answer reaches them now.
    if (applovin::has_service()) applovin::service().set_has_user_consent(true);
    UserSplashScreen();
}

// If the scene goes away while the notice is up, the flag would otherwise stay set and go on
// holding back full-screen ads.
void AdsConsentFirstController::on_destroy() { ad_consent::set_notice_showing(false); }

void AdsConsentFirstController::PrivacyOpen() { engine::open_url(PrivacyLink); }

// What "more games" should show is not settled; with no address configured the request is
// refused and logged, which changes nothing on screen.
void AdsConsentFirstController::MoreGamesOpen() { engine::open_url(engine::installation_setting("more_games_url")); }
