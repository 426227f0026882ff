// The first screen: the consent notice on first start, else the user splash that moves on to
// the first loading screen after 5 s, its bar filling from the fill the scene gave it to full
// over those 5 s (the percentage follows). While the notice is up no full-screen ad is shown; the
// networks hear the consent the player gave ("ConsentAd"), and hear it again on OK.
#pragma once

#include <string>

#include "platform/engine/engine.h"

class AdsConsentFirstController : public engine::Component {
public:
    bool isIOS = false;
    engine::Ref<engine::GameObject> userSplash;
    engine::Ref<engine::GameObject> consentadPanel;
    // Empty in the scene: the installation's "privacy_url" is used.
    std::string PrivacyLink;
    engine::Ref<engine::Image> fillBar;
    engine::Ref<engine::Text> ProgressTxt;

    void LoadConsent();
    void UserSplashScreen();
    void MainMenu();
    void Okbutton();
    void PrivacyOpen();
    void MoreGamesOpen();

    static void bind(engine::TypeBinder<AdsConsentFirstController>& b);

protected:
    void awake() override;
    void start() override;
    void update() override;
    void on_destroy() override;

private:
    void show_progress();

    static constexpr float kSplashSeconds = 5;
    bool splash_running_ = false;
    float splash_elapsed_ = 0;
    float start_fill_ = 0;
};
