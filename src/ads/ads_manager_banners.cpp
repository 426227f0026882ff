// AppLovin banners 1 and 2 and the medium rectangle (the view slots' rows), and the AdMob small
// banner.
#include "ads/ad_revenue.h"
#include "ads/ad_slots.h"
#include "ads/ads_manager.h"
#include "config/remote_configuration_setting.h"

using RCS = RemoteConfigurationSetting;

using Adaptive = ViewSlotSpec::Adaptive;
using MoveGuard = ViewSlotSpec::MoveGuard;

// Banner 1, banner 2 and the medium rectangle: one row each.
const ViewSlotSpec Ads_Manager::kBannerSpec = {
    .id = SlotId::AppLovinBanner,
    .format = platform::AdFormat::Banner,
    .on = &RCS::AdBanner,
    .adaptive = Adaptive::Honoured,
    .move_guard = MoveGuard::NotAdaptive,
    .reports_revenue = true,
    .shows_when_loaded = true,
    .shows_by_moving = false,
    .load_line = "Initialized Banner",
    .show_line = "Show Banner",
    .hide_line = "Hide Banner",
    .move_line = "Show Banner on New Position",
    .loaded_line = "Banner ad loaded",
    .load_failed_line = "Banner ad failed to load with error code: ",
    .clicked_line = "Banner ad clicked",
};

// Unlike banner 1, this row refuses adaptive sizing, guards moves with Showable and reports no
// revenue. The loaded, failed and clicked texts are the same as banner 1's, so those log lines
// alone do not tell which of the two banners they concern.
const ViewSlotSpec Ads_Manager::kBanner2Spec = {
    .id = SlotId::AppLovinBanner2,
    .format = platform::AdFormat::Banner2,
    .on = &RCS::AdBanner2,
    .adaptive = Adaptive::Refused,
    .move_guard = MoveGuard::Showable,
    .reports_revenue = false,
    .shows_when_loaded = true,
    .shows_by_moving = false,
    .load_line = "Initialized Banner2",
    .show_line = "Show Banner2",
    .hide_line = "Hide Banner2",
    .move_line = "Show Banner2 on New Position",
    .loaded_line = "Banner ad loaded",
    .load_failed_line = "Banner ad failed to load with error code: ",
    .clicked_line = "Banner ad clicked",
};

// The two display flags are the reverse of the banners': a finished load does not put the
// rectangle up, while a move does. Of the three rows, only this one has no move guard.
const ViewSlotSpec Ads_Manager::kMRecSpec = {
    .id = SlotId::AppLovinMRec,
    .format = platform::AdFormat::Mrec,
    .on = &RCS::AdMrec,
    .adaptive = Adaptive::Ignored,
    .move_guard = MoveGuard::None,
    .reports_revenue = true,
    .shows_when_loaded = false,
    .shows_by_moving = true,
    .load_line = "Initial MRec AppLovin",
    .show_line = "Show MRec AppLovin",
    .hide_line = "Hide MRec AppLovin",
    .move_line = "Show MRec on New Position",
    .loaded_line = "MRec ad loaded",
    .load_failed_line = "MRec ad failed to load with error code: ",
    .clicked_line = "MRec ad clicked",
};

// What the trigger components call; bind() binds the handler names straight to the slots.
void Ads_Manager::ShowSmallBanner() { banner1_.show(); }
void Ads_Manager::ShowSmallBanner2() { banner2_.show(); }
void Ads_Manager::ShowMediumBanner() { mrec_.show(); }
void Ads_Manager::HideMediumBanner() { mrec_.hide(); }

// Asks for a banner only when none is loaded or on its way. NoInventory does not block, so after a
// failed load the next call may ask again.
void Ads_Manager::LoadAdmobSmallBanner() {
    ClassWide& state = class_wide();
    if (isAdmobInitialized && !state.isSmallBannerLoaded && state.smallBannerStatus != AdLoadingStatus::Loading &&
        state.adsStatus == AdType::Ads) {
        // A refusal here returns without the "No Request Generated" line and leaves the status as
        // it was, so a later call can still make the request.
        if (admob_reachable() && flag(&RCS::AdBanner)) {
            engine::log_info("GG >> Admob:smallBanner:LoadRequest");
            // Set before the request, because the load callbacks overwrite it with Loaded or
            // NoInventory; setting it afterwards could wipe out a result already delivered.
            state.smallBannerStatus = AdLoadingStatus::Loading;
            LoadAdmobBannerAd(ADMOB_ID.ADMOB_BANNER_AD_ID);
        }
        return;
    }
    engine::log_info("GG >> Admob:smallBanner: No Request Generated");
}

// Keeps at most one AdMob banner view: an existing one is destroyed before its replacement is
// created. Size and position are read from the members at creation.
void Ads_Manager::LoadAdmobBannerAd(const std::string& ID) {
    admob::MobileAds* sdk = mobile_ads();
    if (!sdk) return;
    if (banner) DestroyBannerAd();
    banner = sdk->create_banner_view(ID, bannerSize, AdmobBannerPos);
    if (!banner) return;
    // The handlers capture nothing and write the class-wide state through static accessors, so
    // they do not depend on this object still being alive.
    banner->on_loaded = [] {
        engine::log_info("GG >> Admob:smallBanner:Loaded.");
        smallBannerStatus() = AdLoadingStatus::Loaded;
        isSmallBannerLoaded() = true;
    };
    banner->on_load_failed = [](const admob::AdError& error) {
        engine::log_info("GG >> Admob:smallBanner:NoInventory :: " + error.message);
        smallBannerStatus() = AdLoadingStatus::NoInventory;
        isSmallBannerLoaded() = false;
    };
    banner->on_impression_recorded = [] {
        engine::log_info("GG >> Admob:smallBanner:Displayed");
        engine::log_info("GG >> Admob:smallBanner:Displayed recorded an impression");
    };
    banner->on_clicked = [] { engine::log_info("GG >> Admob:smallBanner : Click."); };
    banner->on_full_screen_opened = [] { engine::log_info("GG >> Admob:smallBanner : Opening."); };
    banner->on_full_screen_closed = [] { engine::log_info("GG >> Admob:smallBanner : Closed."); };
    banner->on_paid_event = [](const admob::AdValue& value) {
        engine::log_info(ad_revenue::paid_event_line("Banner ad received a paid event.", value));
    };
    // Comes after all the handlers are attached, so that no event of this load can arrive unheard.
    banner->load(CreateAdRequest());
    // With isShowBanner false the new view starts hidden; show_admob_banner shows it later without
    // consulting that flag.
    if (!isShowBanner) banner->hide();
}

// Common path of both ShowAdmobSmallBanner overloads. The gates come first, so a refused call
// never reaches SetBannerPos. For example, a call with Bottom while no view exists passes Bottom
// to SetBannerPos, then requests a load instead of showing.
void Ads_Manager::show_admob_banner(bool choose_anchor, BannerPos position) {
    if (!isAdmobBannerInitialized || !isAdmobInitialized || adsStatus() != AdType::Ads) return;
    if (!admob_reachable() || !flag(&RCS::AdBanner)) return;
    if (choose_anchor) SetBannerPos(position);
    engine::log_info("GG >> Admob:smallBanner:ShowCall");
    // Tests that a view exists, not that its ad has finished loading.
    if (banner) {
        engine::log_info("GG >> Admob:smallBanner:Hide Previous");
        banner->hide();
        engine::log_info("GG >> Admob:smallBanner:WillDisplay");
        banner->show();
        // An existing view was placed when it was created, so the current position has to be
        // applied to it again.
        banner->set_position(AdmobBannerPos);
    } else {
        engine::log_info("GG >> Admob:smallBanner: No Ad Loaded");
        LoadAdmobSmallBanner();
    }
}

void Ads_Manager::ShowAdmobSmallBanner(BannerPos position) {
    show_admob_banner(true, position);
}

void Ads_Manager::ShowAdmobSmallBanner() {
    // Top is only a filler: with choose_anchor false the argument is not read and the current
    // position stays.
    show_admob_banner(false, BannerPos::Top);
}

// The view is kept, so a later show reuses it without a new request.
void Ads_Manager::HideAdmobSmallBanner() {
    if (!banner) return;
    engine::log_info("GG >> Admob:smallBanner:Hide");
    banner->hide();
}

void Ads_Manager::DestroyBannerAd() {
    if (!banner) return;
    engine::log_info("GG >> Admob:smallBanner : Destroyed");
    // Must precede reset(), which empties the pointer needed for this call. Once it is empty, a
    // repeated destroy or hide does nothing.
    banner->destroy();
    banner.reset();
}
