// The slot types: what every banner view, AppLovin full-screen slot and AdMob full-screen slot
// does alike, read from its table row; the rest they ask of their host.
#include "ads/ad_slots.h"

#include "ads/ad_revenue.h"
#include "config/remote_configuration_setting.h"
#include "platform/engine/engine.h"

namespace {

int code(applovin::AdViewPosition pos) { return static_cast<int>(pos); }

std::string error_line(const char* prefix, const applovin::ErrorInfo& error) {
    return std::string(prefix) + std::string(applovin::error_code_name(error.code));
}

}  // namespace

// The switch has no default, which lets a compiler warn when a new SlotId lacks a name; the last
// return answers for a value outside the enumerators.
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

bool AppLovinViewSlot::adaptive() const { return host_.remote_flag(&RemoteConfigurationSetting::AdBannerAdaptive); }

// Every condition is asked afresh at each call except loaded_, which the load events set. A true
// result also means applovin_sdk() was not null, and show() relies on that.
bool AppLovinViewSlot::showable() const {
    return host_.applovin_sdk() && host_.applovin_reachable() && host_.remote_flag(s_.on) && !refused() && loaded_;
}

// Subscribes before the first load so that its result finds the handlers in place. The handlers
// hold a raw slot pointer, so each one checks the host's lifetime token before touching it. Each
// call adds another set of subscriptions, so call it once per slot.
void AppLovinViewSlot::initialize() {
    applovin::Sdk* sdk = host_.applovin_sdk();
    if (!sdk) return;
    applovin::AdViewEvents& events = applovin::view_events(sdk->events(), s_.format);
    // Banner events are per format: both banners' handlers run for an event of either unit.
    events.on_loaded.subscribe([alive = host_.lifetime(), slot = this](const std::string&, const applovin::AdInfo&) {
        if (!alive.expired()) slot->on_loaded();
    });
    events.on_load_failed.subscribe(
        [alive = host_.lifetime(), slot = this](const std::string&, const applovin::ErrorInfo& error) {
            if (!alive.expired()) slot->on_load_failed(error);
        });
    events.on_clicked.subscribe([alive = host_.lifetime(), slot = this](const std::string&, const applovin::AdInfo&) {
        if (!alive.expired()) slot->on_clicked();
    });
    // Since a banner event reaches the handlers of both banners, a second banner subscribing here
    // would report the same revenue twice.
    if (s_.reports_revenue)
        events.on_revenue_paid.subscribe(
            [alive = host_.lifetime(), host = &host_](const std::string& unit, const applovin::AdInfo& info) {
                if (!alive.expired()) host->revenue_paid(unit, info);
            });
    load();
}

// Creates the view rather than showing it; showing waits for on_loaded() or a call to show(). A
// refused slot stops here, so the adaptive switch keeps it from being created at all.
void AppLovinViewSlot::load() {
    applovin::Sdk* sdk = host_.applovin_sdk();
    if (!sdk || !host_.remote_flag(s_.on) || refused()) return;
    engine::log_info(s_.load_line);
    const std::string& unit = unit_;
    if (mrec()) {
        sdk->create_mrec(unit, code(position_));
    } else if (s_.adaptive == ViewSlotSpec::Adaptive::Honoured && adaptive()) {
        // An adaptive banner ignores the position setting and gets no fixed width.
        sdk->create_banner(unit, code(applovin::AdViewPosition::TopCenter));
        sdk->set_banner_extra_parameter(unit, "adaptive_banner", "true");
        sdk->set_banner_background_color(unit, applovin::Color{0, 0, 0, 1});
    } else {
        sdk->create_banner(unit, code(position_));
        sdk->set_banner_extra_parameter(unit, "adaptive_banner", "false");
        sdk->set_banner_width(unit, 300);
    }
}

void AppLovinViewSlot::show() {
    if (!showable()) return;
    // move_to() hides, repositions and shows the view, so no separate show call is needed. It can
    // still decline through its own guard, after the show line has been logged.
    if (s_.shows_by_moving) {
        engine::log_info(s_.show_line);
        move_to(position_);
        return;
    }
    host_.applovin_sdk()->show_banner(unit_);
    engine::log_info(s_.show_line);
}

// Leaves loaded_ alone, so a later show() can bring the view back without another load.
void AppLovinViewSlot::hide() {
    if (applovin::Sdk* sdk = host_.applovin_sdk()) {
        if (mrec()) sdk->hide_mrec(unit_);
        else sdk->hide_banner(unit_);
    }
    engine::log_info(s_.hide_line);
}

// A move ends by showing the view, so moving a hidden one makes it visible unless the guard stops
// it. The new position is not stored: a slot that shows by moving goes back to its position
// setting at its next show().
void AppLovinViewSlot::move_to(applovin::AdViewPosition position) {
    if (s_.move_guard == ViewSlotSpec::MoveGuard::NotAdaptive && adaptive()) return;
    if (s_.move_guard == ViewSlotSpec::MoveGuard::Showable && !showable()) return;
    if (applovin::Sdk* sdk = host_.applovin_sdk()) {
        const std::string& unit = unit_;
        if (mrec()) {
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
    // Must be set before show(), because showable() reads it.
    loaded_ = true;
    if (s_.shows_when_loaded && host_.shows_banners_on_load()) show();
}

void AppLovinViewSlot::on_load_failed(const applovin::ErrorInfo& error) {
    engine::log_info(error_line(s_.load_failed_line, error));
    loaded_ = false;
}

void AppLovinViewSlot::on_clicked() {
    engine::log_info(s_.clicked_line);
    host_.mark_focus_return(0);
}

void AppLovinFullScreenSlot::initialize() {
    applovin::Sdk* sdk = host_.applovin_sdk();
    if (!sdk) return;
    engine::log_info(s_.initialize_line);
    applovin::FullScreenEvents& events = applovin::full_screen_events(sdk->events(), s_.format);
    events.on_loaded.subscribe([alive = host_.lifetime(), slot = this](const std::string&, const applovin::AdInfo&) {
        if (!alive.expired()) slot->on_loaded();
    });
    if (s_.retry_handler)
        events.on_load_failed.subscribe(
            [alive = host_.lifetime(), slot = this](const std::string&, const applovin::ErrorInfo& error) {
                if (!alive.expired()) slot->on_load_failed(error);
            });
    // Subscribed for slots without a failure line too, because the full-screen mark set by show()
    // has to be removed either way.
    events.on_display_failed.subscribe(
        [alive = host_.lifetime(), slot = this](const std::string&, const applovin::ErrorInfo& error,
                                                const applovin::AdInfo&) {
            if (!alive.expired()) slot->on_display_failed(error);
        });
    events.on_hidden.subscribe([alive = host_.lifetime(), slot = this](const std::string&, const applovin::AdInfo&) {
        if (!alive.expired()) slot->on_hidden();
    });
    events.on_revenue_paid.subscribe(
        [alive = host_.lifetime(), host = &host_](const std::string& unit, const applovin::AdInfo& info) {
            if (!alive.expired()) host->revenue_paid(unit, info);
        });
    events.on_clicked.subscribe([alive = host_.lifetime(), slot = this](const std::string&, const applovin::AdInfo&) {
        if (!alive.expired()) slot->on_clicked();
    });
    load();
}

// The null test on the key comes first because remote_flag() answers false for no key, which would
// keep a slot without a switch from ever loading.
void AppLovinFullScreenSlot::load() {
    applovin::Sdk* sdk = host_.applovin_sdk();
    if (!sdk || (s_.on && !host_.remote_flag(s_.on)) || !host_.applovin_reachable()) return;
    engine::log_info(s_.load_line);
    (sdk->*s_.load)(unit_);
}

bool AppLovinFullScreenSlot::ready() const {
    const applovin::Sdk* sdk = host_.applovin_sdk();
    return sdk && (sdk->*s_.ready)(unit_);
}

// Does not test ready() or the SDK pointer, so the caller must have done both. The show is
// numbered and the focus return marked before the SDK call, so events raised by that call already
// find last_show_ up to date.
void AppLovinFullScreenSlot::show(const char* will_display_line) {
    last_show_ = host_.begin_full_screen(s_.id);
    host_.mark_focus_return(last_show_);
    engine::log_info(will_display_line);
    (host_.applovin_sdk()->*s_.show)(unit_);
}

void AppLovinFullScreenSlot::on_loaded() {
    if (s_.loaded_line) engine::log_info(s_.loaded_line);
    // A successful load ends the run of failures, so the next failure backs off from the first
    // step again.
    if (s_.retry_handler) retry_attempt_ = 0;
    host_.slot_loaded(s_.id);
}

// The attempt is advanced first and the delay is worked out from the new count. The retry goes
// through the broker's handler by name, not through load() directly.
void AppLovinFullScreenSlot::on_load_failed(const applovin::ErrorInfo& error) {
    retry_attempt_ = ads_retry::next_attempt(retry_attempt_);
    const float delay = ads_retry::back_off_seconds(retry_attempt_);
    engine::log_info(error_line(s_.load_failed_line, error));
    host_.retry_later(s_.retry_handler, delay);
}

// The mark is removed before the early return, so it never depends on the row. Only rows with a
// failure line go on to load a replacement.
void AppLovinFullScreenSlot::on_display_failed(const applovin::ErrorInfo& error) {
    host_.end_full_screen(s_.id);
    if (!s_.display_failed_line) return;
    engine::log_info(error_line(s_.display_failed_line, error));
    load();
}

void AppLovinFullScreenSlot::on_clicked() {
    engine::log_info(s_.clicked_line);
    if (s_.click_sets_not_shown) host_.mark_focus_return(last_show_);
}

// The ad is reported gone before the format's own steps run, so those steps no longer find this
// show marked as on screen.
void AppLovinFullScreenSlot::on_hidden() {
    host_.end_full_screen(s_.id);
    host_.slot_dismissed(s_.id);
}

template <class Ad>
void AdmobFullScreenSlot<Ad>::request_load() {
    // An ad that has expired or can no longer be shown does not count as available, so it does not
    // block a new request.
    if (!host_.admob_ready() || available()) return;
    if (s_.status && s_.status() == AdLoadingStatus::Loading) return;
    if (!host_.admob_reachable() || !host_.remote_flag(s_.on)) return;
    engine::log_info(s_.load_request_line);
    // Set before the call, so that a result delivered during load() is not overwritten with
    // Loading.
    if (s_.status) s_.status() = AdLoadingStatus::Loading;
    load(unit_);
}

template <class Ad>
void AdmobFullScreenSlot<Ad>::load(const std::string& unit) {
    // Skips the guards of request_load() and gives up the held ad before asking for another, so
    // available() is false until the new one arrives.
    admob::MobileAds* sdk = host_.admob_sdk();
    if (!sdk) return;
    if (ad_) destroy();
    auto done = [alive = host_.lifetime(), slot = this](std::shared_ptr<Ad> ad, std::optional<admob::AdError> error) {
        if (alive.expired()) return;
        const AdmobFullScreenSpec& s = slot->s_;
        // An error and a missing ad end alike, as NoInventory; only the log line differs. No retry
        // is scheduled here.
        if (error || !ad) {
            if (s.status) s.status() = AdLoadingStatus::NoInventory;
            engine::log_info(error ? s.load_error_line + error->message : std::string(s.load_empty_line));
            return;
        }
        slot->loaded(std::move(ad));
    };
    // Chosen at compile time, since each SDK call accepts a callback for its own ad type only.
    if constexpr (std::is_same_v<Ad, admob::InterstitialAd>)
        sdk->load_interstitial(unit, host_.ad_request(), std::move(done));
    else
        sdk->load_app_open(unit, host_.ad_request(), std::move(done));
}

template <class Ad>
void AdmobFullScreenSlot<Ad>::loaded(std::shared_ptr<Ad> ad) {
    if (s_.status) s_.status() = AdLoadingStatus::Loaded;
    engine::log_info(s_.loaded_line);
    ad_ = ad;
    // An ad loaded at 10:00 is available until just before 14:00; at 14:00 exactly the comparison
    // in available() already fails.
    if (s_.expires) expiry_ = engine::local_now() + kAppOpenValidity;
    const bool marks = s_.events_set_not_shown;
    auto& cb = ad->callbacks;
    // The ad object holds these callbacks and may outlive the slot, so those that use the slot
    // check the lifetime token first. The status returns to NotLoaded on opening because the ad is
    // now used up.
    cb.on_full_screen_opened = [this, alive = host_.lifetime(), marks] {
        if (alive.expired()) return;
        if (s_.status) s_.status() = AdLoadingStatus::NotLoaded;
        if (marks) host_.mark_focus_return(last_show_);
        engine::log_info(s_.opened_line);
    };
    // The show is ended before the next ad is requested. request_load() applies its usual guards,
    // so closing an ad does not guarantee a new load.
    cb.on_full_screen_closed = [this, alive = host_.lifetime(), marks] {
        if (alive.expired()) return;
        host_.end_full_screen(s_.id);
        if (s_.status) s_.status() = AdLoadingStatus::NotLoaded;
        if (marks) host_.mark_focus_return(last_show_);
        engine::log_info(s_.closed_line);
        request_load();
    };
    // Captures only the line and not the slot, so it needs no lifetime check.
    cb.on_impression_recorded = [line = s_.impression_line] { engine::log_info(line); };
    cb.on_clicked = [this, alive = host_.lifetime(), marks] {
        if (alive.expired()) return;
        engine::log_info(s_.clicked_line);
        if (marks) host_.mark_focus_return(last_show_);
    };
    cb.on_full_screen_failed = [this, alive = host_.lifetime()](const admob::AdError& e) {
        if (alive.expired()) return;
        host_.end_full_screen(s_.id);
        engine::log_info(s_.show_failed_line + e.message);
    };
    cb.on_paid_event = [text = s_.paid_text](const admob::AdValue& value) {
        engine::log_info(ad_revenue::paid_event_line(text, value));
    };
    // Comes last because show_slot() may show this ad at once, which needs the ad, its expiry and
    // its callbacks in place. The flag is cleared before the remote key is read, so a first load
    // with that key off still uses up the one chance.
    if (s_.first_load && s_.first_load()) {
        s_.first_load() = false;
        engine::log_info("FirstOpen AppOpen Ad");
        if (host_.remote_flag(s_.first_open_key)) host_.show_slot(s_.id);
    }
}

template <class Ad>
void AdmobFullScreenSlot<Ad>::destroy() {
    if (!ad_) return;
    if (s_.destroyed_line) engine::log_info(s_.destroyed_line);
    ad_->destroy();
    ad_.reset();
}

// Expiry counts only for rows that set `expires`; other ads stay available as long as the SDK says
// they can be shown.
template <class Ad>
bool AdmobFullScreenSlot<Ad>::available() const {
    return ad_ && ad_->can_show() && (!s_.expires || engine::local_now() < expiry_);
}

// Needs a held ad, so callers check available() first. last_show_ is set before the ad opens
// because its callbacks pass that number on.
template <class Ad>
void AdmobFullScreenSlot<Ad>::show(const char* will_display_line) {
    engine::log_info(will_display_line);
    last_show_ = host_.begin_full_screen(s_.id);
    host_.mark_focus_return(last_show_);
    ad_->show();
}

// The member templates are defined in this source file, so other files can link only against the
// ad types instantiated here; a new ad type needs its own line.
template class AdmobFullScreenSlot<admob::InterstitialAd>;
template class AdmobFullScreenSlot<admob::AppOpenAd>;
