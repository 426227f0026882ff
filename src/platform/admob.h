// The AdMob ad SDK as the game uses it: initialisation with the adapter status map, ad
// requests, banner views, interstitials and app-open ads with their events and paid values.
//
// Every completion and event is delivered on the main thread through the engine's queue, never
// inside the call that caused it. Every call is made on the main thread.
#pragma once

#include "platform/installed_service.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace admob {

enum class AdapterState { NotReady = 0, Ready = 1 };

struct AdapterStatus {
    AdapterState initializationState = AdapterState::NotReady;
    std::string description;
    int latency_ms = 0;
};

// Adapter name → status, in the order the SDK reports them.
struct InitializationStatus {
    std::vector<std::pair<std::string, AdapterStatus>> adapters;
};

// A request for one load. The game sends it empty.
struct AdRequest {
    std::vector<std::string> keywords;
};

struct AdError {
    int code = 0;
    std::string message;
};

// A paid event: value in micros of the currency, as the SDK reports it.
struct AdValue {
    enum class Precision { Unknown = 0, Estimated = 1, PublisherProvided = 2, Precise = 3 };
    std::string currency_code;
    std::int64_t value = 0;
    Precision precision = Precision::Unknown;
};

// Banner anchor codes.
enum class AdPosition : int { Top = 0, Bottom = 1, TopLeft = 2, TopRight = 3, BottomLeft = 4, BottomRight = 5 };
constexpr bool is_ad_position_code(int code) { return code >= 0 && code <= 5; }

// A banner size in density-independent pixels; width kFullWidth spans the screen.
struct AdSize {
    enum class Kind { Standard, Smart, Leaderboard, AnchoredAdaptive };
    static constexpr int kFullWidth = -1;
    Kind kind = Kind::Standard;
    int width = 320;
    int height = 50;

    static constexpr AdSize banner() { return {Kind::Standard, 320, 50}; }
    static constexpr AdSize smart_banner() { return {Kind::Smart, kFullWidth, 50}; }
    static constexpr AdSize leaderboard() { return {Kind::Leaderboard, 728, 90}; }
    // The height follows from the width and the screen's current orientation.
    static constexpr AdSize anchored_adaptive_current_orientation(int width) {
        return {Kind::AnchoredAdaptive, width, 0};
    }
    friend bool operator==(const AdSize&, const AdSize&) = default;
};

// Events of one full-screen ad. Set before show(); the SDK calls each at most once per show,
// except on_paid_event which follows each impression.
struct FullScreenCallbacks {
    std::function<void()> on_full_screen_opened;
    std::function<void()> on_full_screen_closed;
    std::function<void()> on_impression_recorded;
    std::function<void()> on_clicked;
    std::function<void(const AdError&)> on_full_screen_failed;
    std::function<void(const AdValue&)> on_paid_event;
};

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    FullScreenCallbacks callbacks;
    virtual bool can_show() const = 0;
    virtual void show() = 0;
    // After destroy() no callback of this ad runs.
    virtual void destroy() = 0;
};

class AppOpenAd {
public:
    virtual ~AppOpenAd() = default;
    FullScreenCallbacks callbacks;
    virtual bool can_show() const = 0;
    virtual void show() = 0;
    virtual void destroy() = 0;
};

class BannerView {
public:
    virtual ~BannerView() = default;

    std::function<void()> on_loaded;
    std::function<void(const AdError&)> on_load_failed;
    std::function<void()> on_impression_recorded;
    std::function<void()> on_clicked;
    std::function<void()> on_full_screen_opened;
    std::function<void()> on_full_screen_closed;
    std::function<void(const AdValue&)> on_paid_event;

    virtual void load(const AdRequest& request) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void set_position(int anchor_code) = 0;
    // After destroy() no callback of this view runs.
    virtual void destroy() = 0;
};

// A load completes with an ad, or with an error; an SDK may also report neither.
using InterstitialLoadCallback = std::function<void(std::shared_ptr<InterstitialAd>, std::optional<AdError>)>;
using AppOpenLoadCallback = std::function<void(std::shared_ptr<AppOpenAd>, std::optional<AdError>)>;

class MobileAds {
public:
    static constexpr const char* kContractName = "the AdMob SDK";
    virtual ~MobileAds() = default;

    virtual void initialize(std::function<void(const InitializationStatus&)> done) = 0;
    virtual std::shared_ptr<BannerView> create_banner_view(const std::string& ad_unit_id, AdSize size, int anchor_code) = 0;
    virtual void load_interstitial(const std::string& ad_unit_id, const AdRequest& request, InterstitialLoadCallback done) = 0;
    virtual void load_app_open(const std::string& ad_unit_id, const AdRequest& request, AppOpenLoadCallback done) = 0;
};

inline MobileAds& service() { return platform::InstalledService<MobileAds>::get(); }
inline bool has_service() { return platform::InstalledService<MobileAds>::has(); }
inline void set_service(std::shared_ptr<MobileAds> service) { platform::InstalledService<MobileAds>::set(std::move(service)); }

}  // namespace admob
