// The AppLovin ad SDK as the game uses it: consent, SDK key and initialisation; two banner
// units, the medium rectangle, interstitials, rewarded videos and app-open ads; their events,
// error codes and revenue information.
//
// Events are per format, not per ad unit: every handler subscribed to a format's event runs
// for an event of any unit of that format. Every event is delivered on the main thread through
// the engine's queue, never inside the call that caused it. Every call is made on the main
// thread.
#pragma once

#include "platform/ad_format.h"
#include "platform/installed_service.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace applovin {

// A multicast event: handlers run in subscription order; they are kept for the run.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    void subscribe(Handler handler) { handlers_.push_back(std::move(handler)); }
    // A handler subscribed while raising runs from the next raise on.
    void raise(const Args&... args) const {
        const auto snapshot = handlers_;
        for (const auto& handler : snapshot) handler(args...);
    }
    std::size_t size() const { return handlers_.size(); }
    void clear() { handlers_.clear(); }

private:
    std::vector<Handler> handlers_;
};

enum class ErrorCode : int {
    Unspecified = 0,
    NoFill = 1,
    NetworkError = 2,
    NetworkTimeout = 3,
    NoNetwork = 4,
    InvalidAdUnit = 5,
    AdNotReady = 6,
    AlreadyShowing = 7,
    InternalError = 8,
};

// The readable name of a code ("NoFill"); "Unknown" for a value outside the list.
constexpr std::string_view error_code_name(ErrorCode code) {
    switch (code) {
    case ErrorCode::Unspecified: return "Unspecified";
    case ErrorCode::NoFill: return "NoFill";
    case ErrorCode::NetworkError: return "NetworkError";
    case ErrorCode::NetworkTimeout: return "NetworkTimeout";
    case ErrorCode::NoNetwork: return "NoNetwork";
    case ErrorCode::InvalidAdUnit: return "InvalidAdUnit";
    case ErrorCode::AdNotReady: return "AdNotReady";
    case ErrorCode::AlreadyShowing: return "AlreadyShowing";
    case ErrorCode::InternalError: return "InternalError";
    }
    return "Unknown";
}

struct ErrorInfo {
    ErrorCode code = ErrorCode::Unspecified;
    std::string message;
};

// What the SDK tells about one ad: who filled it, for which unit and format, and what it earned.
struct AdInfo {
    std::string ad_unit_identifier;
    std::string ad_format;       // "BANNER", "MREC", "INTER", "REWARDED", "APPOPEN"
    std::string network_name;    // the mediated network that filled the impression
    std::string placement;
    double revenue = 0;          // US dollars; negative when unknown
};

struct Reward {
    std::string label;
    int amount = 0;
};

struct SdkConfiguration {
    bool is_successfully_initialized = true;
    std::string country_code;
};

// Ad view position codes, the same for banners and the medium rectangle.
enum class AdViewPosition : int {
    TopLeft = 0,
    TopCenter = 1,
    TopRight = 2,
    Centered = 3,
    CenterLeft = 4,
    CenterRight = 5,
    BottomLeft = 6,
    BottomCenter = 7,
    BottomRight = 8,
};
constexpr bool is_ad_view_position_code(int code) { return code >= 0 && code <= 8; }

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
};

using UnitInfoEvent = Event<std::string, AdInfo>;
using UnitErrorEvent = Event<std::string, ErrorInfo>;
using UnitDisplayErrorEvent = Event<std::string, ErrorInfo, AdInfo>;

struct AdViewEvents {
    UnitInfoEvent on_loaded;
    UnitErrorEvent on_load_failed;
    UnitInfoEvent on_clicked;
    UnitInfoEvent on_revenue_paid;
};

struct FullScreenEvents {
    UnitInfoEvent on_loaded;
    UnitErrorEvent on_load_failed;
    UnitDisplayErrorEvent on_display_failed;
    UnitInfoEvent on_displayed;
    UnitInfoEvent on_hidden;
    UnitInfoEvent on_clicked;
    UnitInfoEvent on_revenue_paid;
};

struct RewardedEvents : FullScreenEvents {
    Event<std::string, Reward, AdInfo> on_received_reward;
};

struct SdkEvents {
    Event<SdkConfiguration> on_sdk_initialized;
    AdViewEvents banner;
    AdViewEvents mrec;
    FullScreenEvents interstitial;
    RewardedEvents rewarded;
    FullScreenEvents app_open;
};

// The events of a format: both banner units share the banner events; a format that is not
// full-screen has none of its own and reads as the interstitial's (callers pass full-screen ones).
inline AdViewEvents& view_events(SdkEvents& events, platform::AdFormat format) {
    return format == platform::AdFormat::Mrec ? events.mrec : events.banner;
}
inline FullScreenEvents& full_screen_events(SdkEvents& events, platform::AdFormat format) {
    if (format == platform::AdFormat::Rewarded) return events.rewarded;
    if (format == platform::AdFormat::AppOpen) return events.app_open;
    return events.interstitial;
}

// The SDK's AdInfo::ad_format text of a format: "BANNER", "MREC", "INTER", "REWARDED", "APPOPEN".
constexpr std::string_view format_code(platform::AdFormat format) {
    switch (format) {
    case platform::AdFormat::Banner:
    case platform::AdFormat::Banner2: return "BANNER";
    case platform::AdFormat::Mrec: return "MREC";
    case platform::AdFormat::Interstitial: return "INTER";
    case platform::AdFormat::Rewarded: return "REWARDED";
    case platform::AdFormat::AppOpen: return "APPOPEN";
    }
    return "BANNER";
}

class Sdk {
public:
    static constexpr const char* kContractName = "the AppLovin SDK";
    virtual ~Sdk() = default;

    virtual SdkEvents& events() = 0;

    virtual void set_has_user_consent(bool consent) = 0;
    virtual void set_sdk_key(const std::string& key) = 0;
    // on_sdk_initialized follows.
    virtual void initialize_sdk() = 0;

    // Creating a banner or medium rectangle starts its loading; it stays hidden until shown.
    virtual void create_banner(const std::string& ad_unit_id, int position_code) = 0;
    virtual void set_banner_extra_parameter(const std::string& ad_unit_id, const std::string& key, const std::string& value) = 0;
    virtual void set_banner_background_color(const std::string& ad_unit_id, Color color) = 0;
    virtual void set_banner_width(const std::string& ad_unit_id, float width) = 0;
    virtual void show_banner(const std::string& ad_unit_id) = 0;
    virtual void hide_banner(const std::string& ad_unit_id) = 0;
    virtual void update_banner_position(const std::string& ad_unit_id, int position_code) = 0;

    virtual void create_mrec(const std::string& ad_unit_id, int position_code) = 0;
    virtual void show_mrec(const std::string& ad_unit_id) = 0;
    virtual void hide_mrec(const std::string& ad_unit_id) = 0;
    virtual void update_mrec_position(const std::string& ad_unit_id, int position_code) = 0;

    virtual void load_interstitial(const std::string& ad_unit_id) = 0;
    virtual bool is_interstitial_ready(const std::string& ad_unit_id) const = 0;
    virtual void show_interstitial(const std::string& ad_unit_id) = 0;

    virtual void load_rewarded_ad(const std::string& ad_unit_id) = 0;
    virtual bool is_rewarded_ad_ready(const std::string& ad_unit_id) const = 0;
    virtual void show_rewarded_ad(const std::string& ad_unit_id) = 0;

    virtual void load_app_open_ad(const std::string& ad_unit_id) = 0;
    virtual bool is_app_open_ad_ready(const std::string& ad_unit_id) const = 0;
    virtual void show_app_open_ad(const std::string& ad_unit_id) = 0;
};

inline Sdk& service() { return platform::InstalledService<Sdk>::get(); }
inline bool has_service() { return platform::InstalledService<Sdk>::has(); }
inline void set_service(std::shared_ptr<Sdk> service) { platform::InstalledService<Sdk>::set(std::move(service)); }

}  // namespace applovin
