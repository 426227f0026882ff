// The AppLovin SDK as a sandbox network: fills, latencies, fillers and revenues come from the
// behaviour profile and a seeded dice; every event is posted to the main-thread queue.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/applovin.h"
#include "sandbox/ads/ad_dice.h"
#include "sandbox/ads/ad_stage.h"
#include "sandbox/ads/behaviour_profile.h"

namespace sandbox {

class SandboxAppLovin : public applovin::Sdk, public std::enable_shared_from_this<SandboxAppLovin> {
public:
    // `online` reads the device's reachability when a load is requested.
    SandboxAppLovin(NetworkBehaviour behaviour, std::shared_ptr<AdStage> stage, std::uint64_t seed,
                    std::function<bool()> online);

    // Which format a banner unit plays (banner 2 is a second banner unit); others are Banner.
    void set_unit_format(const std::string& ad_unit_id, AdFormat format);
    // The live behaviour; script commands change fill and latency through it.
    FormatBehaviour& behaviour(AdFormat format) { return behaviour_.format(format); }

    applovin::SdkEvents& events() override { return events_; }
    void set_has_user_consent(bool consent) override { consent_ = consent; }
    void set_sdk_key(const std::string& key) override { sdk_key_ = key; }
    void initialize_sdk() override;

    void create_banner(const std::string& ad_unit_id, int position_code) override;
    void set_banner_extra_parameter(const std::string& ad_unit_id, const std::string& key, const std::string& value) override;
    void set_banner_background_color(const std::string& ad_unit_id, applovin::Color color) override;
    void set_banner_width(const std::string& ad_unit_id, float width) override;
    void show_banner(const std::string& ad_unit_id) override;
    void hide_banner(const std::string& ad_unit_id) override;
    void update_banner_position(const std::string& ad_unit_id, int position_code) override;

    void create_mrec(const std::string& ad_unit_id, int position_code) override;
    void show_mrec(const std::string& ad_unit_id) override { show_view(ad_unit_id, true); }
    void hide_mrec(const std::string& ad_unit_id) override { show_view(ad_unit_id, false); }
    void update_mrec_position(const std::string& ad_unit_id, int position_code) override;

    void load_interstitial(const std::string& ad_unit_id) override { load(AdFormat::Interstitial, ad_unit_id); }
    bool is_interstitial_ready(const std::string& ad_unit_id) const override { return ready(AdFormat::Interstitial, ad_unit_id); }
    void show_interstitial(const std::string& ad_unit_id) override { show(AdFormat::Interstitial, ad_unit_id); }
    void load_rewarded_ad(const std::string& ad_unit_id) override { load(AdFormat::Rewarded, ad_unit_id); }
    bool is_rewarded_ad_ready(const std::string& ad_unit_id) const override { return ready(AdFormat::Rewarded, ad_unit_id); }
    void show_rewarded_ad(const std::string& ad_unit_id) override { show(AdFormat::Rewarded, ad_unit_id); }
    void load_app_open_ad(const std::string& ad_unit_id) override { load(AdFormat::AppOpen, ad_unit_id); }
    bool is_app_open_ad_ready(const std::string& ad_unit_id) const override { return ready(AdFormat::AppOpen, ad_unit_id); }
    void show_app_open_ad(const std::string& ad_unit_id) override { show(AdFormat::AppOpen, ad_unit_id); }

    // Where a banner or rectangle is placed (position code), for drawing; -1 when none.
    int view_position(const std::string& ad_unit_id) const;
    bool initialized() const { return initialized_; }

private:
    struct FullScreenUnit {
        enum class State { Idle, Loading, Ready } state = State::Idle;
        std::uint64_t generation = 0;
        applovin::AdInfo info;
    };
    struct ViewUnit {
        AdFormat format = AdFormat::Banner;
        int position = 0;
        bool visible = false;
        bool loaded = false;
        bool loading = false;
        bool fresh = false;          // the loaded creative has not made an impression yet
        bool refresh_due = false;    // the refresh time passed while hidden
        bool adaptive = false;       // "adaptive_banner": spans the screen, height from the width
        float width = 0;             // dp set by the app; 0: the format's own
        std::optional<applovin::Color> background;
        std::uint64_t generation = 0;
        applovin::AdInfo info;
    };

    applovin::FullScreenEvents& full_screen_events(AdFormat format) {
        return applovin::full_screen_events(events_, format);
    }
    applovin::AdViewEvents& view_events(AdFormat format) { return applovin::view_events(events_, format); }
    std::map<std::string, FullScreenUnit>& full_screen_units(AdFormat format) {
        return full_screen_units_[static_cast<std::size_t>(format)];
    }
    const std::map<std::string, FullScreenUnit>& full_screen_units(AdFormat format) const {
        return full_screen_units_[static_cast<std::size_t>(format)];
    }
    void load(AdFormat format, const std::string& unit);
    bool ready(AdFormat format, const std::string& unit) const;
    void show(AdFormat format, const std::string& unit);
    void create_view(AdFormat format, const std::string& unit, int position_code);
    void load_view(const std::string& unit);
    void show_view(const std::string& unit, bool visible);
    void view_impression(const std::string& unit, ViewUnit& view);
    void update_stage(const std::string& unit, const ViewUnit& view);
    applovin::AdInfo draw_info(AdFormat format, const std::string& unit);
    double latency(AdFormat format) { return dice_[format].in(behaviour_.format(format).latency); }
    // Posts work that runs only while this SDK is alive.
    void post(std::function<void(SandboxAppLovin&)> work);
    void after(double delay, std::function<void(SandboxAppLovin&)> work);

    NetworkBehaviour behaviour_;
    std::shared_ptr<AdStage> stage_;
    FormatDice dice_;
    std::function<bool()> online_;
    applovin::SdkEvents events_;
    bool consent_ = false;
    bool initialized_ = false;
    std::string sdk_key_;
    std::map<std::string, AdFormat> unit_formats_;
    // Per format (the full-screen ones are used), unit → its state.
    std::array<std::map<std::string, FullScreenUnit>, kAdFormatCount> full_screen_units_;
    std::map<std::string, ViewUnit> views_;
};

}  // namespace sandbox
