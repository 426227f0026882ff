// AppLovin banners 1 and 2, the medium rectangle, and the AdMob small banner.
#include "ads/ad_revenue.h"
#include "ads/ads_manager.h"
#include "config/remote_configuration_setting.h"

using RCS = RemoteConfigurationSetting;

namespace {

int code(applovin::AdViewPosition pos) {
    return static_cast<int>(pos);
}

std::string error_line(std::string_view prefix, const applovin::ErrorInfo& error) {
    return std::string(prefix) + std::string(applovin::error_code_name(error.code));
}

}  // namespace

void Ads_Manager::InitializeSmallBanner() {
    applovin::Sdk* sdk = lovin();
    if (!sdk) return;
    auto& events = sdk->events().banner;
    events.on_loaded.subscribe([self = self()](const std::string&, const applovin::AdInfo&) {
        if (self) self->OnBannerAdLoadedEvent();
    });
    events.on_load_failed.subscribe([self = self()](const std::string&, const applovin::ErrorInfo& error) {
        if (self) self->OnBannerAdFailedEvent(error);
    });
    events.on_clicked.subscribe([self = self()](const std::string&, const applovin::AdInfo&) {
        if (self) self->OnBannerAdClickedEvent();
    });
    events.on_revenue_paid.subscribe([self = self()](const std::string& unit, const applovin::AdInfo& info) {
        if (self) self->OnAdRevenuePaidEvent(unit, info);
    });
    LoadSmallBanner();
}

void Ads_Manager::LoadSmallBanner() {
    applovin::Sdk* sdk = lovin();
    if (!sdk || !flag(&RCS::AdBanner)) return;
    engine::log_info("Initialized Banner");
    if (flag(&RCS::AdBannerAdaptive)) {
        sdk->create_banner(LovinBanner, code(applovin::AdViewPosition::TopCenter));
        sdk->set_banner_extra_parameter(LovinBanner, "adaptive_banner", "true");
        sdk->set_banner_background_color(LovinBanner, applovin::Color{0, 0, 0, 1});
    } else {
        sdk->create_banner(LovinBanner, code(_BannerPosition));
        sdk->set_banner_extra_parameter(LovinBanner, "adaptive_banner", "false");
        sdk->set_banner_width(LovinBanner, 300);
    }
}

void Ads_Manager::ShowSmallBanner() {
    applovin::Sdk* sdk = lovin();
    if (!sdk || !applovin_reachable() || !flag(&RCS::AdBanner) || !isBannerShowing) return;
    sdk->show_banner(LovinBanner);
    engine::log_info("Show Banner");
}

void Ads_Manager::HideSmallBanner() {
    if (applovin::Sdk* sdk = lovin()) sdk->hide_banner(LovinBanner);
    engine::log_info("Hide Banner");
}

void Ads_Manager::ResetBannerPos(applovin::AdViewPosition pos) {
    if (flag(&RCS::AdBannerAdaptive)) return;
    engine::log_info("Show Banner on New Position");
    applovin::Sdk* sdk = lovin();
    if (!sdk) return;
    sdk->hide_banner(LovinBanner);
    sdk->update_banner_position(LovinBanner, code(pos));
    sdk->show_banner(LovinBanner);
}

void Ads_Manager::OnBannerAdLoadedEvent() {
    engine::log_info("Banner ad loaded");
    isBannerShowing = true;
    if (isShowBanner) ShowSmallBanner();
}

void Ads_Manager::OnBannerAdFailedEvent(const applovin::ErrorInfo& error) {
    engine::log_info(error_line("Banner ad failed to load with error code: ", error));
    isBannerShowing = false;
}

void Ads_Manager::OnBannerAdClickedEvent() {
    engine::log_info("Banner ad clicked");
    OppenApp_Not_Shown = true;
}

void Ads_Manager::InitializeSmallBanner2() {
    applovin::Sdk* sdk = lovin();
    if (!sdk) return;
    auto& events = sdk->events().banner;
    events.on_loaded.subscribe([self = self()](const std::string&, const applovin::AdInfo&) {
        if (self) self->OnBannerAdLoadedEvent2();
    });
    events.on_load_failed.subscribe([self = self()](const std::string&, const applovin::ErrorInfo& error) {
        if (self) self->OnBannerAdFailedEvent2(error);
    });
    events.on_clicked.subscribe([self = self()](const std::string&, const applovin::AdInfo&) {
        if (self) self->OnBannerAdClickedEvent2();
    });
    LoadSmallBanner2();
}

void Ads_Manager::LoadSmallBanner2() {
    applovin::Sdk* sdk = lovin();
    if (!sdk || !flag(&RCS::AdBanner2) || flag(&RCS::AdBannerAdaptive)) return;
    engine::log_info("Initialized Banner2");
    sdk->create_banner(LovinBanner2, code(_BannerPosition2));
    sdk->set_banner_extra_parameter(LovinBanner2, "adaptive_banner", "false");
    sdk->set_banner_width(LovinBanner2, 300);
}

void Ads_Manager::ShowSmallBanner2() {
    applovin::Sdk* sdk = lovin();
    if (!sdk || !applovin_reachable() || !isBanner2Showing || !flag(&RCS::AdBanner2) || flag(&RCS::AdBannerAdaptive)) return;
    sdk->show_banner(LovinBanner2);
    engine::log_info("Show Banner2");
}

void Ads_Manager::HideSmallBanner2() {
    if (applovin::Sdk* sdk = lovin()) sdk->hide_banner(LovinBanner2);
    engine::log_info("Hide Banner2");
}

void Ads_Manager::ResetBanner2Pos(applovin::AdViewPosition pos) {
    applovin::Sdk* sdk = lovin();
    if (!sdk || !applovin_reachable() || !isBanner2Showing || !flag(&RCS::AdBanner2) || flag(&RCS::AdBannerAdaptive)) return;
    sdk->hide_banner(LovinBanner2);
    sdk->update_banner_position(LovinBanner2, code(pos));
    sdk->show_banner(LovinBanner2);
    engine::log_info("Show Banner2 on New Position");
}

void Ads_Manager::OnBannerAdLoadedEvent2() {
    engine::log_info("Banner ad loaded");
    isBanner2Showing = true;
    if (isShowBanner) ShowSmallBanner2();
}

void Ads_Manager::OnBannerAdFailedEvent2(const applovin::ErrorInfo& error) {
    engine::log_info(error_line("Banner ad failed to load with error code: ", error));
    isBanner2Showing = false;
}

void Ads_Manager::OnBannerAdClickedEvent2() {
    engine::log_info("Banner ad clicked");
    OppenApp_Not_Shown = true;
}

void Ads_Manager::InitializeMediumBanner() {
    applovin::Sdk* sdk = lovin();
    if (!sdk) return;
    auto& events = sdk->events().mrec;
    events.on_loaded.subscribe([self = self()](const std::string&, const applovin::AdInfo&) {
        if (self) self->OnMRecAdLoadedEvent();
    });
    events.on_load_failed.subscribe([self = self()](const std::string&, const applovin::ErrorInfo& error) {
        if (self) self->OnMRecAdFailedEvent(error);
    });
    events.on_clicked.subscribe([self = self()](const std::string&, const applovin::AdInfo&) {
        if (self) self->OnMRecAdClickedEvent();
    });
    events.on_revenue_paid.subscribe([self = self()](const std::string& unit, const applovin::AdInfo& info) {
        if (self) self->OnAdRevenuePaidEvent(unit, info);
    });
    LoadMediumBanner();
}

void Ads_Manager::LoadMediumBanner() {
    applovin::Sdk* sdk = lovin();
    if (!sdk || !flag(&RCS::AdMrec)) return;
    engine::log_info("Initial MRec AppLovin");
    sdk->create_mrec(LovinMRec, code(_MRecPosition));
}

void Ads_Manager::ShowMediumBanner() {
    if (!applovin_reachable() || !flag(&RCS::AdMrec) || !isMRecShowing) return;
    engine::log_info("Show MRec AppLovin");
    ResetMediumBannerPos(_MRecPosition);
}

void Ads_Manager::ResetMediumBannerPos(applovin::AdViewPosition pos) {
    if (applovin::Sdk* sdk = lovin()) {
        sdk->hide_mrec(LovinMRec);
        sdk->update_mrec_position(LovinMRec, code(pos));
        sdk->show_mrec(LovinMRec);
    }
    engine::log_info("Show MRec on New Position");
}

void Ads_Manager::HideMediumBanner() {
    engine::log_info("Hide MRec AppLovin");
    if (applovin::Sdk* sdk = lovin()) sdk->hide_mrec(LovinMRec);
}

void Ads_Manager::OnMRecAdLoadedEvent() {
    engine::log_info("MRec ad loaded");
    isMRecShowing = true;
}

void Ads_Manager::OnMRecAdFailedEvent(const applovin::ErrorInfo& error) {
    engine::log_info(error_line("MRec ad failed to load with error code: ", error));
    isMRecShowing = false;
}

void Ads_Manager::OnMRecAdClickedEvent() {
    engine::log_info("MRec ad clicked");
    OppenApp_Not_Shown = true;
}

void Ads_Manager::LoadAdmobSmallBanner() {
    if (isAdmobInitialized && !isSmallBannerLoaded && smallBannerStatus != AdLoadingStatus::Loading &&
        adsStatus == AdType::Ads) {
        if (admob_reachable() && flag(&RCS::AdBanner)) {
            engine::log_info("GG >> Admob:smallBanner:LoadRequest");
            smallBannerStatus = AdLoadingStatus::Loading;
            LoadAdmobBannerAd(ADMOB_ID.ADMOB_BANNER_AD_ID);
        }
        return;
    }
    engine::log_info("GG >> Admob:smallBanner: No Request Generated");
}

void Ads_Manager::LoadAdmobBannerAd(const std::string& ID) {
    admob::MobileAds* sdk = mobile_ads();
    if (!sdk) return;
    if (banner) DestroyBannerAd();
    banner = sdk->create_banner_view(ID, bannerSize, AdmobBannerPos);
    if (!banner) return;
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
    if (!isShowBanner) banner->hide();
}

void Ads_Manager::show_admob_banner(bool choose_anchor, BannerPos position) {
    if (!isAdmobBannerInitialized || !isAdmobInitialized || adsStatus != AdType::Ads) return;
    if (!admob_reachable() || !flag(&RCS::AdBanner)) return;
    if (choose_anchor) SetBannerPos(position);
    engine::log_info("GG >> Admob:smallBanner:ShowCall");
    if (banner) {
        engine::log_info("GG >> Admob:smallBanner:Hide Previous");
        banner->hide();
        engine::log_info("GG >> Admob:smallBanner:WillDisplay");
        banner->show();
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
    show_admob_banner(false, BannerPos::Top);
}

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
