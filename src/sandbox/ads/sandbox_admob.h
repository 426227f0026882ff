// The AdMob SDK as a sandbox network: the adapter map and every fill, latency and paid value
// come from the behaviour profile and a seeded dice; every callback is posted to the
// main-thread queue.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/admob.h"
#include "sandbox/ads/ad_dice.h"
#include "sandbox/ads/ad_stage.h"
#include "sandbox/ads/behaviour_profile.h"

namespace sandbox {

class SandboxAdMob : public admob::MobileAds, public std::enable_shared_from_this<SandboxAdMob> {
public:
    SandboxAdMob(NetworkBehaviour behaviour, std::shared_ptr<AdStage> stage, std::uint64_t seed,
                 std::function<bool()> online);

    FormatBehaviour& behaviour(AdFormat format) { return behaviour_.format(format); }

    void initialize(std::function<void(const admob::InitializationStatus&)> done) override;
    std::shared_ptr<admob::BannerView> create_banner_view(const std::string& ad_unit_id, admob::AdSize size,
                                                          int anchor_code) override;
    void load_interstitial(const std::string& ad_unit_id, const admob::AdRequest& request,
                           admob::InterstitialLoadCallback done) override;
    void load_app_open(const std::string& ad_unit_id, const admob::AdRequest& request,
                       admob::AppOpenLoadCallback done) override;

    // Shared by the ads and views this SDK hands out.
    AdStage& stage() { return *stage_; }
    AdDice& dice(AdFormat format) { return dice_[format]; }
    bool online() const { return online_(); }
    const std::string& currency() const { return behaviour_.currency; }
    // A paid value in micros of the currency for a revenue drawn from the range.
    std::int64_t paid_micros(AdFormat format);
    std::string filler(AdFormat format);
    double latency(AdFormat format) { return dice_[format].in(behaviour_.format(format).latency); }

private:
    template <class Ad, class Callback>
    void load_full_screen(AdFormat format, const std::string& unit, Callback done);

    NetworkBehaviour behaviour_;
    std::shared_ptr<AdStage> stage_;
    FormatDice dice_;
    std::function<bool()> online_;
};

// Micros for an amount: rounded, clamped to the 64-bit range (the cast would be undefined
// beyond it), and 0 for NaN.
std::int64_t to_micros(double amount);

}  // namespace sandbox
