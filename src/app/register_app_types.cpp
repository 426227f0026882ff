#include "app/register_app_types.h"

#include "app/ads_consent_first_controller.h"
#include "app/splash.h"

void register_app_types() {
    engine::register_type<AdsConsentFirstController>("AdsConsentFirstController");
    engine::register_type<Splash>("Splash");
    engine::register_type<Splashscene>("Splashscene");
}
