// The broker's ad slots. Each kind of slot is one type whose differences are rows of a table
// (unit, switches, log lines): the AppLovin views (banner 1, banner 2, medium rectangle), the
// AppLovin full-screen slots (interstitial, rewarded, app-open) and the AdMob full-screen slots
// (interstitial, app-open 1, 2 and 3). The format files of the manager hold the tables and the
// steps that are a format's own. Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ads/ads_types.h"
#include "platform/admob.h"
#include "platform/applovin.h"

class Ads_Manager;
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

// An AppLovin banner unit or the medium rectangle.
struct ViewSlotSpec {
    // How the slot takes the holder's adaptive-banner switch: the rectangle ignores it, banner 1
    // is then created adaptive at top centre and never moved, banner 2 is then not used at all.
    enum class Adaptive { Ignored, Honoured, Refused };
    // What a move to a new position requires: nothing, the switch off, or everything a show does.
    enum class MoveGuard { None, NotAdaptive, Showable };

    SlotId id;
    bool mrec;
    std::string Ads_Manager::*unit;
    applovin::AdViewPosition Ads_Manager::*position;
    bool Ads_Manager::*loaded;
    RemoteKey on;
    Adaptive adaptive;
    MoveGuard move_guard;
    bool reports_revenue;     // only banner 1 subscribes the revenue report of the banner events
    bool shows_when_loaded;   // shown at once on its load when the manager's isShowBanner is on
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
    AppLovinViewSlot(Ads_Manager& manager, const ViewSlotSpec& row) : m_(manager), s_(row) {}

    void initialize();
    void load();
    void show();
    void hide();
    void move_to(applovin::AdViewPosition position);

private:
    bool adaptive() const;
    bool refused() const { return s_.adaptive == ViewSlotSpec::Adaptive::Refused && adaptive(); }
    bool showable() const;
    void on_loaded();
    void on_load_failed(const applovin::ErrorInfo& error);
    void on_clicked();

    Ads_Manager& m_;
    const ViewSlotSpec& s_;
};

// An AppLovin interstitial, rewarded or app-open slot.
struct AppLovinFullScreenSpec {
    SlotId id;
    applovin::FullScreenEvents& (*events)(applovin::SdkEvents&);
    void (applovin::Sdk::*load)(const std::string&);
    bool (applovin::Sdk::*ready)(const std::string&) const;
    void (applovin::Sdk::*show)(const std::string&);
    std::string Ads_Manager::*unit;
    RemoteKey on;                               // nullptr: no switch
    std::int32_t Ads_Manager::*retry_attempt;   // nullptr: load failures are not handled
    const char* retry_handler;                  // the load, by name, for the timed retry
    const char* initialize_line;
    const char* load_line;
    const char* loaded_line;                    // nullptr: none
    const char* load_failed_line;
    const char* display_failed_line;            // nullptr: display failures are not handled
    const char* clicked_line;
    bool click_sets_not_shown;
    void (Ads_Manager::*after_load)();          // the format's own step after a load, or nullptr
    void (Ads_Manager::*dismissed)();           // the format's steps when the ad is hidden
};

class AppLovinFullScreenSlot {
public:
    AppLovinFullScreenSlot(Ads_Manager& manager, const AppLovinFullScreenSpec& row) : m_(manager), s_(row) {}

    void initialize();
    void load();
    bool ready() const;
    // Marks the ad on screen (and the next focus return as following it), logs, and shows it.
    void show(const char* will_display_line);
    // The broker's number of the last show of this slot.
    std::uint64_t last_show() const { return last_show_; }

private:
    void on_loaded();
    void on_load_failed(const applovin::ErrorInfo& error);
    void on_display_failed(const applovin::ErrorInfo& error);
    void on_clicked();
    void on_hidden();

    Ads_Manager& m_;
    const AppLovinFullScreenSpec& s_;
    std::uint64_t last_show_ = 0;
};

// An AdMob interstitial or app-open slot.
struct AdmobFullScreenSpec {
    SlotId id;
    std::string AdmobId::*unit;
    // The slot's load state, or nullptr when it keeps none. Reached through a function: the
    // state is a class-wide field of the running game's thread, not one address for the process.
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
    AdmobFullScreenSlot(Ads_Manager& manager, const AdmobFullScreenSpec& row) : m_(manager), s_(row) {}

    // The guarded request: nothing while an ad waits, a load is in flight, or the gates are shut.
    void request_load();
    void load(const std::string& unit);
    void destroy();
    bool available() const;
    void show(const char* will_display_line);
    engine::WallTime expiry() const { return expiry_; }

private:
    void loaded(std::shared_ptr<Ad> ad);

    Ads_Manager& m_;
    const AdmobFullScreenSpec& s_;
    std::shared_ptr<Ad> ad_;
    engine::WallTime expiry_{};
    std::uint64_t last_show_ = 0;
};
