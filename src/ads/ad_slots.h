// The broker's ad slots. Each kind of slot is one type whose differences are rows of a table
// (format, switches, log lines): the AppLovin views (banner 1, banner 2, medium rectangle), the
// AppLovin full-screen slots (interstitial, rewarded, app-open) and the AdMob full-screen slots
// (interstitial, app-open 1, 2 and 3). A slot reaches the broker only through AdSlotHost; the
// broker's format files hold the rows and the steps that are a format's own. Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ads/ads_types.h"
#include "platform/ad_format.h"
#include "platform/admob.h"
#include "platform/applovin.h"

class RemoteConfigurationSetting;

using RemoteKey = bool RemoteConfigurationSetting::*;

// Which slot an ad is in: what tests and the log use to tell slots apart.
enum class SlotId {
    AppLovinBanner,
    AppLovinBanner2,
    AppLovinMRec,
    AppLovinInterstitial,
    AppLovinRewarded,
    AppLovinAppOpen,
    AdmobInterstitial,
    AdmobAppOpen1,
    AdmobAppOpen2,
    AdmobAppOpen3,
};

// "AppLovin banner 2", "AdMob app-open 3", ...
std::string_view slot_name(SlotId slot);

// What a slot asks of the broker that holds it; the slot's only way to the broker's state.
class AdSlotHost {
public:
    // Expires with the broker: a network event that arrives after it is dropped.
    virtual std::weak_ptr<void> lifetime() const = 0;
    virtual applovin::Sdk* applovin_sdk() const = 0;
    virtual admob::MobileAds* admob_sdk() const = 0;
    virtual bool applovin_reachable() const = 0;
    virtual bool admob_reachable() const = 0;
    // AdMob has reported its own adapter ready and the memory gate lets AdMob ads through.
    virtual bool admob_ready() const = 0;
    // The broker's remote switch; false for no key.
    virtual bool remote_flag(RemoteKey key) const = 0;
    // Banners are shown as soon as they have loaded (the broker's isShowBanner).
    virtual bool shows_banners_on_load() const = 0;
    virtual admob::AdRequest ad_request() const = 0;

    // A full-screen ad of the slot starts (returns the show's number) or has gone.
    virtual std::uint64_t begin_full_screen(SlotId slot) = 0;
    virtual void end_full_screen(SlotId slot) = 0;
    // The next focus return follows an ad, on behalf of show `show` (0: no show of the broker's).
    virtual void mark_focus_return(std::uint64_t show) = 0;
    // Calls the broker's handler of that name after `seconds` (the timed load retry).
    virtual void retry_later(std::string_view handler, float seconds) = 0;
    virtual void revenue_paid(const std::string& unit, const applovin::AdInfo& info) = 0;
    // Shows the slot as a request from outside would (an AdMob app-open's first load).
    virtual void show_slot(SlotId slot) = 0;
    // The format's own steps after a full-screen load and after its ad was hidden.
    virtual void slot_loaded(SlotId slot) = 0;
    virtual void slot_dismissed(SlotId slot) = 0;

protected:
    ~AdSlotHost() = default;
};

// An AppLovin banner unit or the medium rectangle.
struct ViewSlotSpec {
    // How the slot takes the holder's adaptive-banner switch: the rectangle ignores it, banner 1
    // is then created adaptive at top centre and never moved, banner 2 is then not used at all.
    enum class Adaptive { Ignored, Honoured, Refused };
    // What a move to a new position requires: nothing, the switch off, or everything a show does.
    enum class MoveGuard { None, NotAdaptive, Showable };

    SlotId id;
    platform::AdFormat format;   // Banner, Banner2 or Mrec: its SDK events and calls
    RemoteKey on;
    Adaptive adaptive;
    MoveGuard move_guard;
    bool reports_revenue;     // only banner 1 subscribes the revenue report of the banner events
    bool shows_when_loaded;   // shown at once on its load when the broker shows banners on load
    bool shows_by_moving;     // shown by moving it to its own position
    const char* load_line;
    const char* show_line;
    const char* hide_line;
    const char* move_line;
    const char* loaded_line;
    const char* load_failed_line;
    const char* clicked_line;
};

class AppLovinViewSlot {
public:
    // `unit` and `position` are the broker's settings, read at each use.
    AppLovinViewSlot(AdSlotHost& host, const ViewSlotSpec& row, const std::string& unit,
                     const applovin::AdViewPosition& position)
        : host_(host), s_(row), unit_(unit), position_(position) {}

    void initialize();
    void load();
    void show();
    void hide();
    void move_to(applovin::AdViewPosition position);
    // Has loaded and may be shown.
    bool loaded() const { return loaded_; }

private:
    bool mrec() const { return s_.format == platform::AdFormat::Mrec; }
    bool adaptive() const;
    bool refused() const { return s_.adaptive == ViewSlotSpec::Adaptive::Refused && adaptive(); }
    bool showable() const;
    void on_loaded();
    void on_load_failed(const applovin::ErrorInfo& error);
    void on_clicked();

    AdSlotHost& host_;
    const ViewSlotSpec& s_;
    const std::string& unit_;
    const applovin::AdViewPosition& position_;
    bool loaded_ = false;
};

// An AppLovin interstitial, rewarded or app-open slot.
struct AppLovinFullScreenSpec {
    SlotId id;
    platform::AdFormat format;   // Interstitial, Rewarded or AppOpen: its SDK events
    void (applovin::Sdk::*load)(const std::string&);
    bool (applovin::Sdk::*ready)(const std::string&) const;
    void (applovin::Sdk::*show)(const std::string&);
    RemoteKey on;                    // nullptr: no switch
    const char* retry_handler;       // the load, by name, for the timed retry; nullptr: load failures are not handled
    const char* initialize_line;
    const char* load_line;
    const char* loaded_line;         // nullptr: none
    const char* load_failed_line;
    const char* display_failed_line; // nullptr: display failures are not handled
    const char* clicked_line;
    bool click_sets_not_shown;
};

class AppLovinFullScreenSlot {
public:
    AppLovinFullScreenSlot(AdSlotHost& host, const AppLovinFullScreenSpec& row, const std::string& unit)
        : host_(host), s_(row), unit_(unit) {}

    void initialize();
    void load();
    bool ready() const;
    // Marks the ad on screen (and the next focus return as following it), logs, and shows it.
    void show(const char* will_display_line);
    // The broker's number of the last show of this slot.
    std::uint64_t last_show() const { return last_show_; }
    // Consecutive load failures (slots that retry).
    std::int32_t retry_attempt() const { return retry_attempt_; }

private:
    void on_loaded();
    void on_load_failed(const applovin::ErrorInfo& error);
    void on_display_failed(const applovin::ErrorInfo& error);
    void on_clicked();
    void on_hidden();

    AdSlotHost& host_;
    const AppLovinFullScreenSpec& s_;
    const std::string& unit_;
    std::uint64_t last_show_ = 0;
    std::int32_t retry_attempt_ = 0;
};

// An AdMob interstitial or app-open slot.
struct AdmobFullScreenSpec {
    SlotId id;
    platform::AdFormat format;   // Interstitial or AppOpen
    // The slot's load state, or nullptr when it keeps none. Reached through a function: the
    // state is the running game's, not one address for the process.
    AdLoadingStatus& (*status)();
    RemoteKey on;
    bool expires;              // a loaded ad is usable for kAppOpenValidity only
    bool& (*first_load)();     // true until the slot's first load, or nullptr (as status)
    RemoteKey first_open_key;  // shows that first load at once
    bool events_set_not_shown; // opening, closing and clicking mark the next focus return
    const char* load_request_line;
    const char* destroyed_line;   // nullptr: destroyed without a line
    const char* load_error_line;
    const char* load_empty_line;
    const char* loaded_line;
    const char* opened_line;
    const char* closed_line;
    const char* impression_line;
    const char* clicked_line;
    const char* show_failed_line;
    const char* paid_text;
};

inline constexpr std::chrono::seconds kAppOpenValidity = std::chrono::hours(4);

template <class Ad>
class AdmobFullScreenSlot {
public:
    AdmobFullScreenSlot(AdSlotHost& host, const AdmobFullScreenSpec& row, const std::string& unit)
        : host_(host), s_(row), unit_(unit) {}

    // The guarded request: nothing while an ad waits, a load is in flight, or the gates are shut.
    void request_load();
    void load(const std::string& unit);
    void destroy();
    bool available() const;
    void show(const char* will_display_line);
    engine::WallTime expiry() const { return expiry_; }

private:
    void loaded(std::shared_ptr<Ad> ad);

    AdSlotHost& host_;
    const AdmobFullScreenSpec& s_;
    const std::string& unit_;
    std::shared_ptr<Ad> ad_;
    engine::WallTime expiry_{};
    std::uint64_t last_show_ = 0;
};
