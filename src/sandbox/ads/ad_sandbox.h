// Both sandbox networks with their shared scheduler and stage, and the attribution sink: what
// a run installs behind admob.h, applovin.h and attribution.h. Script commands and the
// simulator reach the installed one through current().
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "platform/engine/dispatch.h"
#include "sandbox/ads/ad_overlay.h"
#include "sandbox/ads/ad_scheduler.h"
#include "sandbox/ads/ad_stage.h"
#include "sandbox/ads/banner_views.h"
#include "sandbox/ads/behaviour_profile.h"
#include "sandbox/ads/file_attribution.h"
#include "sandbox/ads/sandbox_admob.h"
#include "sandbox/ads/sandbox_applovin.h"

namespace sandbox {

// Fill and latency set by script commands, kept for the sandbox a run starts later.
struct AdOverrides {
    std::array<std::array<std::optional<bool>, kAdFormatCount>, kAdNetworkCount> fill{};
    std::array<std::array<std::optional<double>, kAdFormatCount>, kAdNetworkCount> latency{};
    // Whether full-screen ads close themselves after their view time (`ads self-close`; a
    // recorded window session says no: its player closed them).
    std::optional<bool> self_close;
};

struct AdSandboxOptions {
    BehaviourProfile profile;
    std::uint64_t seed = 1;
    std::shared_ptr<engine::MainThreadQueue> queue;
    std::function<double()> now;               // seconds on the networks' clock
    std::function<void(bool)> set_focus;       // the app's focus (full-screen ads take it)
    std::function<bool()> online;              // the device's reachability
    std::filesystem::path data_dir;            // attribution.jsonl goes here; empty: memory only
};

class AdSandbox {
public:
    explicit AdSandbox(AdSandboxOptions options);
    ~AdSandbox();
    AdSandbox(const AdSandbox&) = delete;
    AdSandbox& operator=(const AdSandbox&) = delete;

    // The sandbox installed last and still alive, or nullptr.
    static AdSandbox* current();
    // Installs both SDKs and the attribution sink behind the platform headers (removed again
    // when this sandbox goes).
    void install();

    // Frame step, at the start of every frame on the main thread: closes ads whose time is up,
    // counts the overlay down and posts due callbacks.
    void frame();

    void set_fill(AdNetwork network, AdFormat format, bool fills);
    void set_latency(AdNetwork network, AdFormat format, double seconds);
    FormatBehaviour& behaviour(AdNetwork network, AdFormat format);

    AdScheduler& scheduler() { return *scheduler_; }
    AdStage& stage() { return *stage_; }
    SandboxAdMob& admob() { return *admob_; }
    SandboxAppLovin& applovin() { return *applovin_; }
    FileAttribution& attribution() { return *attribution_; }

private:
    std::shared_ptr<AdScheduler> scheduler_;
    std::shared_ptr<AdStage> stage_;
    std::shared_ptr<SandboxAdMob> admob_;
    std::shared_ptr<SandboxAppLovin> applovin_;
    std::shared_ptr<FileAttribution> attribution_;
    // What the stage shows, drawn as engine UI objects (see ad_overlay.h and banner_views.h).
    std::unique_ptr<AdOverlay> overlay_;
    std::unique_ptr<BannerViews> banners_;
    bool installed_ = false;
    AdSandbox* previous_ = nullptr;
};

// Script-set overrides applied to every sandbox the game creates afterwards (and to the live one
// by the commands themselves); a new game starts with none. Main thread.
AdOverrides& ad_overrides();

}  // namespace sandbox
