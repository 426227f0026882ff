// AppLovin banners 1 and 2 and the medium rectangle (the view slots' table), and the AdMob
// small banner.
#include "ads/ad_revenue.h"
#include "ads/ad_slots.h"
#include "ads/ads_manager.h"
#include "config/remote_configuration_setting.h"

using RCS = RemoteConfigurationSetting;

using Adaptive = ViewSlotSpec::Adaptive;
using MoveGuard = ViewSlotSpec::MoveGuard;

// Banner 1, banner 2 and the medium rectangle: one row each.
const ViewSlotSpec Ads_Manager::kViewSlots[3] = {
    {SlotId::AppLovinBanner, false, &Ads_Manager::LovinBanner, &Ads_Manager::_BannerPosition, &Ads_Manager::isBannerShowing,
     &RCS::AdBanner, Adaptive::Honoured, MoveGuard::NotAdaptive, true, true, false,
     "Initialized Banner", "Show Banner", "Hide Banner", "Show Banner on New Position", "Banner ad loaded",
     "Banner ad failed to load with error code: ", "Banner ad clicked"},
    {SlotId::AppLovinBanner2, false, &Ads_Manager::LovinBanner2, &Ads_Manager::_BannerPosition2, &Ads_Manager::isBanner2Showing,
     &RCS::AdBanner2, Adaptive::Refused, MoveGuard::Showable, false, true, false,
     "Initialized Banner2", "Show Banner2", "Hide Banner2", "Show Banner2 on New Position", "Banner ad loaded",
     "Banner ad failed to load with error code: ", "Banner ad clicked"},
    {SlotId::AppLovinMRec, true, &Ads_Manager::LovinMRec, &Ads_Manager::_MRecPosition, &Ads_Manager::isMRecShowing,
     &RCS::AdMrec, Adaptive::Ignored, MoveGuard::None, true, false, true,
     "Initial MRec AppLovin", "Show MRec AppLovin", "Hide MRec AppLovin", "Show MRec on New Position", "MRec ad loaded",
     "MRec ad failed to load with error code: ", "MRec ad clicked"},
};

// These forwarders each pass the call to one AppLovinViewSlot, and each slot is built over its own
// kViewSlots row: banner1_ on row 0, banner2_ on row 1, mrec_ on row 2. Differences between the
// formats belong in the rows, not here.
void Ads_Manager::InitializeSmallBanner() { banner1_.initialize(); }
void Ads_Manager::LoadSmallBanner() { banner1_.load(); }
void Ads_Manager::ShowSmallBanner() { banner1_.show(); }
void Ads_Manager::HideSmallBanner() { banner1_.hide(); }
void Ads_Manager::ResetBannerPos(applovin::AdViewPosition pos) { banner1_.move_to(pos); }
void Ads_Manager::InitializeSmallBanner2() { banner2_.initialize(); }
void Ads_Manager::LoadSmallBanner2() { banner2_.load(); }
void Ads_Manager::ShowSmallBanner2() { banner2_.show(); }
void Ads_Manager::HideSmallBanner2() { banner2_.hide(); }
void Ads_Manager::ResetBanner2Pos(applovin::AdViewPosition pos) { banner2_.move_to(pos); }
void Ads_Manager::InitializeMediumBanner() { mrec_.initialize(); }
void Ads_Manager::LoadMediumBanner() { mrec_.load(); }
void Ads_Manager::ShowMediumBanner() { mrec_.show(); }
void Ads_Manager::HideMediumBanner() { mrec_.hide(); }
void Ads_Manager::ResetMediumBannerPos(applovin::AdViewPosition pos) { mrec_.move_to(pos); }

// Failing the first test logs that no request was made, while being offline or having AdBanner off
// returns without a word.
void Ads_Manager::LoadAdmobSmallBanner() {
    // NoInventory passes this test, so after a failed load the next call may ask again; a load in
    // flight or a banner already loaded blocks it.
    if (isAdmobInitialized && !isSmallBannerLoaded && smallBannerStatus != AdLoadingStatus::Loading &&
        adsStatus == AdType::Ads) {
        if (admob_reachable() && flag(&RCS::AdBanner)) {
            engine::log_info("GG >> Admob:smallBanner:LoadRequest");
            // Set before the load so that a repeated call is turned away while the request is out,
            // and so that the handlers' later Loaded or NoInventory is never overwritten by it.
            smallBannerStatus = AdLoadingStatus::Loading;
            LoadAdmobBannerAd(ADMOB_ID.ADMOB_BANNER_AD_ID);
        }
        return;
    }
    engine::log_info("GG >> Admob:smallBanner: No Request Generated");
}

// Makes none of the checks of LoadAdmobSmallBanner: a direct caller gets a new view and a request
// whatever the status, the connection or the remote flag say.
void Ads_Manager::LoadAdmobBannerAd(const std::string& ID) {
    admob::MobileAds* sdk = mobile_ads();
    if (!sdk) return;
    // The manager holds one view at a time. The old one needs its destroy() call before the
    // pointer is replaced, since overwriting the pointer would only drop a reference.
    if (banner) DestroyBannerAd();
    // Size and anchor are read here, at creation. A later change of AdmobBannerPos reaches this
    // view only through set_position() in show_admob_banner.
    banner = sdk->create_banner_view(ID, bannerSize, AdmobBannerPos);
    if (!banner) return;
    // The handlers are attached before load() so that none of its events is missed. They capture
    // nothing and write only class-wide fields, so they stay valid whatever happens to the manager
    // or the view.
    banner->on_loaded = [] {
        engine::log_info("GG >> Admob:smallBanner:Loaded.");
        smallBannerStatus = AdLoadingStatus::Loaded;
        isSmallBannerLoaded = true;
    };
    banner->on_load_failed = [](const admob::AdError& error) {
        engine::log_info("GG >> Admob:smallBanner:NoInventory :: " + error.message);
        smallBannerStatus = AdLoadingStatus::NoInventory;
        isSmallBannerLoaded = false;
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
    banner->load(CreateAdRequest());
    // With isShowBanner off the view still loads, but stays hidden until show_admob_banner shows
    // it.
    if (!isShowBanner) banner->hide();
}

// `position` counts only when choose_anchor is true; otherwise the current AdmobBannerPos is kept.
void Ads_Manager::show_admob_banner(bool choose_anchor, BannerPos position) {
    if (!isAdmobBannerInitialized || !isAdmobInitialized || adsStatus != AdType::Ads) return;
    if (!admob_reachable() || !flag(&RCS::AdBanner)) return;
    // Chosen before the branch below, so the anchor is settled both for moving an existing view
    // and for creating one.
    if (choose_anchor) SetBannerPos(position);
    engine::log_info("GG >> Admob:smallBanner:ShowCall");
    // Tests that a view exists, not that its ad has arrived: a view still loading is shown too.
    if (banner) {
        engine::log_info("GG >> Admob:smallBanner:Hide Previous");
        banner->hide();
        engine::log_info("GG >> Admob:smallBanner:WillDisplay");
        banner->show();
        banner->set_position(AdmobBannerPos);
    } else {
        engine::log_info("GG >> Admob:smallBanner: No Ad Loaded");
        // Asks for a load under that method's own conditions and does not show anything itself;
        // whether the new view starts visible depends on isShowBanner.
        LoadAdmobSmallBanner();
    }
}

void Ads_Manager::ShowAdmobSmallBanner(BannerPos position) {
    show_admob_banner(true, position);
}

void Ads_Manager::ShowAdmobSmallBanner() {
    // Top is only a filler here, because false makes the shared method ignore it.
    show_admob_banner(false, BannerPos::Top);
}

// Keeps the view, so a later show can bring it back without a new request.
void Ads_Manager::HideAdmobSmallBanner() {
    if (!banner) return;
    engine::log_info("GG >> Admob:smallBanner:Hide");
    banner->hide();
}

void Ads_Manager::DestroyBannerAd() {
    if (!banner) return;
    engine::log_info("GG >> Admob:smallBanner : Destroyed");
    banner->destroy();
    banner.reset();
}
