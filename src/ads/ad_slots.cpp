// The slot types: what every banner view, AppLovin full-screen slot and AdMob full-screen slot
// does alike, read from its table row.
#include "ads/ad_slots.h"

#include "ads/ad_revenue.h"
#include "ads/ads_manager.h"
#include "config/remote_configuration_setting.h"

namespace {

int code(applovin::AdViewPosition pos) { return static_cast<int>(pos); }

std::string error_line(const char* prefix, const applovin::ErrorInfo& error) {
    return std::string(prefix) + std::string(applovin::error_code_name(error.code));
}

}  // namespace

// Has no default case, so a compiler that checks enum switches can point out a new SlotId without
// a name; the last return covers values outside the enum.
std::string_view slot_name(SlotId slot) {
    switch (slot) {
        case SlotId::AppLovinBanner: return "AppLovin banner 1";
        case SlotId::AppLovinBanner2: return "AppLovin banner 2";
        case SlotId::AppLovinMRec: return "AppLovin medium rectangle";
        case SlotId::AppLovinInterstitial: return "AppLovin interstitial";
        case SlotId::AppLovinRewarded: return "AppLovin rewarded";
        case SlotId::AppLovinAppOpen: return "AppLovin app-open";
        case SlotId::AdmobInterstitial: return "AdMob interstitial";
        case SlotId::AdmobAppOpen1: return "AdMob app-open 1";
        case SlotId::AdmobAppOpen2: return "AdMob app-open 2";
        case SlotId::AdmobAppOpen3: return "AdMob app-open 3";
    }
    return "ad slot";
}

bool AppLovinViewSlot::adaptive() const { return m_.flag(&RemoteConfigurationSetting::AdBannerAdaptive); }

bool AppLovinViewSlot::showable() const {
    return m_.lovin() && Ads_Manager::applovin_reachable() && m_.flag(s_.on) && !refused() && m_.*s_.loaded;
}

// Subscribes first and loads last, so no event of the first load can be missed. The handlers hold
// a raw slot pointer and test self before using it, so the slot has to live as long as the
// manager.
void AppLovinViewSlot::initialize() {
    applovin::Sdk* sdk = m_.lovin();
    if (!sdk) return;
    applovin::AdViewEvents& events = s_.mrec ? sdk->events().mrec : sdk->events().banner;
    // Banner events are per format: both banners' handlers run for an event of either unit.
    events.on_loaded.subscribe([self = m_.self(), slot = this](const std::string&, const applovin::AdInfo&) {
        if (self) slot->on_loaded();
    });
    events.on_load_failed.subscribe([self = m_.self(), slot = this](const std::string&, const applovin::ErrorInfo& error) {
        if (self) slot->on_load_failed(error);
    });
    events.on_clicked.subscribe([self = m_.self(), slot = this](const std::string&, const applovin::AdInfo&) {
        if (self) slot->on_clicked();
    });
    // A banner handler runs for both banner units, so if both banner rows reported revenue, each
    // impression would be counted twice.
    if (s_.reports_revenue)
        events.on_revenue_paid.subscribe([self = m_.self()](const std::string& unit, const applovin::AdInfo& info) {
            if (self) self->OnAdRevenuePaidEvent(unit, info);
        });
    load();
}

void AppLovinViewSlot::load() {
    applovin::Sdk* sdk = m_.lovin();
    if (!sdk || !m_.flag(s_.on) || refused()) return;
    engine::log_info(s_.load_line);
    const std::string& unit = m_.*s_.unit;
    // An adaptive banner ignores the row's position and sits at the top centre; other banners use
    // that position and a fixed width of 300.
    if (s_.mrec) {
        sdk->create_mrec(unit, code(m_.*s_.position));
    } else if (s_.adaptive == ViewSlotSpec::Adaptive::Honoured && adaptive()) {
        sdk->create_banner(unit, code(applovin::AdViewPosition::TopCenter));
        sdk->set_banner_extra_parameter(unit, "adaptive_banner", "true");
        sdk->set_banner_background_color(unit, applovin::Color{0, 0, 0, 1});
    } else {
        sdk->create_banner(unit, code(m_.*s_.position));
        sdk->set_banner_extra_parameter(unit, "adaptive_banner", "false");
        sdk->set_banner_width(unit, 300);
    }
}

void AppLovinViewSlot::show() {
    if (!showable()) return;
    if (s_.shows_by_moving) {
        engine::log_info(s_.show_line);
        move_to(m_.*s_.position);
        return;
    }
    m_.lovin()->show_banner(m_.*s_.unit);
    engine::log_info(s_.show_line);
}

void AppLovinViewSlot::hide() {
    if (applovin::Sdk* sdk = m_.lovin()) {
        if (s_.mrec) sdk->hide_mrec(m_.*s_.unit);
        else sdk->hide_banner(m_.*s_.unit);
    }
    engine::log_info(s_.hide_line);
}

// Hides the view, changes its position and shows it again, so a call also brings up a hidden view.
// The row's guard decides when to do nothing: adaptive banners under NotAdaptive, and views that
// fail showable() under Showable.
void AppLovinViewSlot::move_to(applovin::AdViewPosition position) {
    if (s_.move_guard == ViewSlotSpec::MoveGuard::NotAdaptive && adaptive()) return;
    if (s_.move_guard == ViewSlotSpec::MoveGuard::Showable && !showable()) return;
    if (applovin::Sdk* sdk = m_.lovin()) {
        const std::string& unit = m_.*s_.unit;
        if (s_.mrec) {
            sdk->hide_mrec(unit);
            sdk->update_mrec_position(unit, code(position));
            sdk->show_mrec(unit);
        } else {
            sdk->hide_banner(unit);
            sdk->update_banner_position(unit, code(position));
            sdk->show_banner(unit);
        }
    }
    engine::log_info(s_.move_line);
}

void AppLovinViewSlot::on_loaded() {
    engine::log_info(s_.loaded_line);
    // Set before show(), which goes through showable() and would return early on a false flag.
    m_.*s_.loaded = true;
    if (s_.shows_when_loaded && m_.isShowBanner) show();
}

void AppLovinViewSlot::on_load_failed(const applovin::ErrorInfo& error) {
    engine::log_info(error_line(s_.load_failed_line, error));
    m_.*s_.loaded = false;
}

void AppLovinViewSlot::on_clicked() {
    engine::log_info(s_.clicked_line);
    Ads_Manager::set_not_shown(0);
}

// Hooks the row's event set to this slot and then starts the first load. As with the views, the
// handlers test the manager before they touch the slot.
void AppLovinFullScreenSlot::initialize() {
    applovin::Sdk* sdk = m_.lovin();
    if (!sdk) return;
    engine::log_info(s_.initialize_line);
    applovin::FullScreenEvents& events = s_.events(sdk->events());
    events.on_loaded.subscribe([self = m_.self(), slot = this](const std::string&, const applovin::AdInfo&) {
        if (self) slot->on_loaded();
    });
    // on_load_failed() dereferences the retry counter, so a row without one must not subscribe to
    // it.
    if (s_.retry_attempt)
        events.on_load_failed.subscribe([self = m_.self(), slot = this](const std::string&, const applovin::ErrorInfo& error) {
            if (self) slot->on_load_failed(error);
        });
    events.on_display_failed.subscribe(
        [self = m_.self(), slot = this](const std::string&, const applovin::ErrorInfo& error, const applovin::AdInfo&) {
            if (self) slot->on_display_failed(error);
        });
    events.on_hidden.subscribe([self = m_.self(), slot = this](const std::string&, const applovin::AdInfo&) {
        if (self) slot->on_hidden();
    });
    events.on_revenue_paid.subscribe([self = m_.self()](const std::string& unit, const applovin::AdInfo& info) {
        if (self) self->OnAdRevenuePaidEvent(unit, info);
    });
    events.on_clicked.subscribe([self = m_.self(), slot = this](const std::string&, const applovin::AdInfo&) {
        if (self) slot->on_clicked();
    });
    load();
}

void AppLovinFullScreenSlot::load() {
    applovin::Sdk* sdk = m_.lovin();
    if (!sdk || (s_.on && !m_.flag(s_.on)) || !Ads_Manager::applovin_reachable()) return;
    engine::log_info(s_.load_line);
    (sdk->*s_.load)(m_.*s_.unit);
}

bool AppLovinFullScreenSlot::ready() const {
    const applovin::Sdk* sdk = m_.lovin();
    return sdk && (sdk->*s_.ready)(m_.*s_.unit);
}

// Call only after ready() returned true: the SDK pointer is used unchecked. The value from
// begin_full_screen() is kept in last_show_ for on_clicked(), and on_hidden() or
// on_display_failed() ends what begins here.
void AppLovinFullScreenSlot::show(const char* will_display_line) {
    last_show_ = m_.begin_full_screen(s_.id);
    Ads_Manager::set_not_shown(last_show_);
    engine::log_info(will_display_line);
    (m_.lovin()->*s_.show)(m_.*s_.unit);
}

void AppLovinFullScreenSlot::on_loaded() {
    if (s_.loaded_line) engine::log_info(s_.loaded_line);
    // A success clears the count, so the next failure starts the back-off from its beginning.
    if (s_.retry_attempt) m_.*s_.retry_attempt = 0;
    if (s_.after_load) (m_.*s_.after_load)();
}

// Raises the counter first and takes the delay from the new value, then has the manager run the
// row's retry handler after that delay.
void AppLovinFullScreenSlot::on_load_failed(const applovin::ErrorInfo& error) {
    std::int32_t& attempt = m_.*s_.retry_attempt;
    attempt = ads_retry::next_attempt(attempt);
    const float delay = ads_retry::back_off_seconds(attempt);
    engine::log_info(error_line(s_.load_failed_line, error));
    m_.invoke(s_.retry_handler, delay);
}

void AppLovinFullScreenSlot::on_display_failed(const applovin::ErrorInfo& error) {
    // Comes before the early return, so the show is ended for every row; rows without a failure
    // line then neither log nor reload.
    m_.end_full_screen(s_.id);
    if (!s_.display_failed_line) return;
    engine::log_info(error_line(s_.display_failed_line, error));
    load();
}

void AppLovinFullScreenSlot::on_clicked() {
    engine::log_info(s_.clicked_line);
    if (s_.click_sets_not_shown) Ads_Manager::set_not_shown(last_show_);
}

void AppLovinFullScreenSlot::on_hidden() {
    m_.end_full_screen(s_.id);
    (m_.*s_.dismissed)();
}

// Starts a load only when one is useful and allowed: AdMob is initialised and reachable, no usable
// ad is held, the status isn't Loading, adsStatus isn't NoAds and the row's switch is on.
template <class Ad>
void AdmobFullScreenSlot<Ad>::request_load() {
    if (!m_.isAdmobInitialized || available()) return;
    if ((s_.status && s_.status() == AdLoadingStatus::Loading) || Ads_Manager::adsStatus == AdType::NoAds) return;
    if (!Ads_Manager::admob_reachable() || !m_.flag(s_.on)) return;
    engine::log_info(s_.load_request_line);
    // Set before the request, so a second call returns early while this one is pending, and so the
    // callback's result isn't overwritten if it arrives at once.
    if (s_.status) s_.status() = AdLoadingStatus::Loading;
    load(m_.ADMOB_ID.*s_.unit);
}

template <class Ad>
void AdmobFullScreenSlot<Ad>::load(const std::string& unit) {
    admob::MobileAds* sdk = m_.mobile_ads();
    if (!sdk) return;
    // request_load() comes here only when available() is false, so an ad still held is spent or
    // expired.
    if (ad_) destroy();
    auto done = [self = m_.self(), slot = this](std::shared_ptr<Ad> ad, std::optional<admob::AdError> error) {
        if (!self) return;
        const AdmobFullScreenSpec& s = slot->s_;
        if (error || !ad) {
            if (s.status) s.status() = AdLoadingStatus::NoInventory;
            engine::log_info(error ? s.load_error_line + error->message : std::string(s.load_empty_line));
            return;
        }
        slot->loaded(std::move(ad));
    };
    // The callback takes a pointer to Ad, so the branch for the other ad type must be dropped at
    // compile time.
    if constexpr (std::is_same_v<Ad, admob::InterstitialAd>) sdk->load_interstitial(unit, m_.CreateAdRequest(), std::move(done));
    else sdk->load_app_open(unit, m_.CreateAdRequest(), std::move(done));
}

// Stores the ad, wires its callbacks and, on a first load, may show it at once. Showing comes
// last, as the callbacks must be in place by then. The callbacks that use the slot test self
// first; the impression and paid ones capture only their text and need no owner.
template <class Ad>
void AdmobFullScreenSlot<Ad>::loaded(std::shared_ptr<Ad> ad) {
    if (s_.status) s_.status() = AdLoadingStatus::Loaded;
    engine::log_info(s_.loaded_line);
    ad_ = ad;
    if (s_.expires) expiry_ = engine::local_now() + kAppOpenValidity;
    const bool marks = s_.events_set_not_shown;
    auto& cb = ad->callbacks;
    cb.on_full_screen_opened = [this, self = m_.self(), marks] {
        if (!self) return;
        if (s_.status) s_.status() = AdLoadingStatus::NotLoaded;
        if (marks) Ads_Manager::set_not_shown(last_show_);
        engine::log_info(s_.opened_line);
    };
    cb.on_full_screen_closed = [this, self = m_.self(), marks] {
        if (!self) return;
        m_.end_full_screen(s_.id);
        if (s_.status) s_.status() = AdLoadingStatus::NotLoaded;
        if (marks) Ads_Manager::set_not_shown(last_show_);
        engine::log_info(s_.closed_line);
        // Loads the next ad, provided available() now reports the shown one as used up.
        request_load();
    };
    cb.on_impression_recorded = [line = s_.impression_line] { engine::log_info(line); };
    cb.on_clicked = [this, self = m_.self(), marks] {
        if (!self) return;
        engine::log_info(s_.clicked_line);
        if (marks) Ads_Manager::set_not_shown(last_show_);
    };
    cb.on_full_screen_failed = [this, self = m_.self()](const admob::AdError& e) {
        if (!self) return;
        m_.end_full_screen(s_.id);
        engine::log_info(s_.show_failed_line + e.message);
    };
    cb.on_paid_event = [text = s_.paid_text](const admob::AdValue& value) {
        engine::log_info(ad_revenue::paid_event_line(text, value));
    };
    if (s_.first_load && s_.first_load()) {
        // Cleared before anything is shown, so a later load doesn't show itself too; with the key
        // off, the chance is used up without a show.
        s_.first_load() = false;
        engine::log_info("FirstOpen AppOpen Ad");
        // Only the app-open rows have a first-load flag; their ids run 1, 2, 3 in order.
        const int slot = static_cast<int>(s_.id) - static_cast<int>(SlotId::AdmobAppOpen1) + 1;
        // For AdmobAppOpen3 the slot is 2 + 1 = 3.
        if (m_.flag(s_.first_open_key)) m_.show_admob_app_open(slot);
    }
}

template <class Ad>
void AdmobFullScreenSlot<Ad>::destroy() {
    if (!ad_) return;
    if (s_.destroyed_line) engine::log_info(s_.destroyed_line);
    ad_->destroy();
    ad_.reset();
}

// An ad at exactly its expiry time is already stale; rows that don't expire skip the clock.
template <class Ad>
bool AdmobFullScreenSlot<Ad>::available() const {
    return ad_ && ad_->can_show() && (!s_.expires || engine::local_now() < expiry_);
}

// Needs a held ad, so check available() first. last_show_ is set before the SDK call because the
// opened callback reads it.
template <class Ad>
void AdmobFullScreenSlot<Ad>::show(const char* will_display_line) {
    engine::log_info(will_display_line);
    last_show_ = m_.begin_full_screen(s_.id);
    Ads_Manager::set_not_shown(last_show_);
    ad_->show();
}

// The member templates are defined in this source file, so a further ad type needs its own line
// here to link.
template class AdmobFullScreenSlot<admob::InterstitialAd>;
template class AdmobFullScreenSlot<admob::AppOpenAd>;
