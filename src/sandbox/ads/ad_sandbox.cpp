/*
 * Builds the two ad networks, the stage and scheduler they share, the attribution sink and the
 * engine views, and hands the networks and the sink to the platform headers. Stage changes reach
 * the views through on_screen_changed, while frame() moves the stage and scheduler forward in
 * time. A per-game slot remembers the sandbox built last, and the values in ad_overrides() outlive
 * single sandboxes.
 */
#include "sandbox/ads/ad_sandbox.h"

#include <utility>

#include "platform/game_local.h"

namespace sandbox {

namespace {
// The game's live sandbox.
struct CurrentSandbox {
    AdSandbox* sandbox = nullptr;
};

AdSandbox*& current_slot() { return platform::game_local<CurrentSandbox>().sandbox; }
}  // namespace

AdOverrides& ad_overrides() { return platform::game_local<AdOverrides>(); }

AdSandbox::AdSandbox(AdSandboxOptions options) {
    // Built in dependency order: the stage needs the scheduler, and the networks and views need
    // the stage. `online` is passed without a move because both networks take it.
    scheduler_ = std::make_shared<AdScheduler>(options.queue, std::move(options.now));
    stage_ = std::make_shared<AdStage>(scheduler_, std::move(options.set_focus));
    admob_ = std::make_shared<SandboxAdMob>(options.profile.network(AdNetwork::Admob), stage_,
                                            network_seed(options.seed, AdNetwork::Admob), options.online);
    applovin_ = std::make_shared<SandboxAppLovin>(options.profile.network(AdNetwork::Applovin), stage_,
                                                  network_seed(options.seed, AdNetwork::Applovin), options.online);
    attribution_ = std::make_shared<FileAttribution>(options.data_dir);
    overlay_ = std::make_unique<AdOverlay>(stage_);
    banners_ = std::make_unique<BannerViews>(stage_);
    stage_->on_screen_changed = [this] {
        overlay_->draw();
        banners_->draw();
    };
    const AdOverrides& o = ad_overrides();
    for (std::size_t n = 0; n < kAdNetworkCount; ++n)
        for (std::size_t f = 0; f < kAdFormatCount; ++f) {
            // An empty optional leaves the profile's own value in place.
            if (o.fill[n][f]) set_fill(static_cast<AdNetwork>(n), static_cast<AdFormat>(f), *o.fill[n][f]);
            if (o.latency[n][f]) set_latency(static_cast<AdNetwork>(n), static_cast<AdFormat>(f), *o.latency[n][f]);
        }
    // Kept so that destroying the newer of two nested sandboxes makes the older one current again.
    previous_ = current_slot();
    current_slot() = this;
}

AdSandbox::~AdSandbox() {
    // Banner views the game still holds may outlive the sandbox and report to the stage.
    stage_->on_screen_changed = nullptr;
    if (installed_) {
        // Only what this sandbox installed, in case another was installed since.
        if (platform::InstalledService<admob::MobileAds>::current() == admob_) admob::set_service(nullptr);
        if (platform::InstalledService<applovin::Sdk>::current() == applovin_) applovin::set_service(nullptr);
        if (platform::InstalledService<attribution::AttributionService>::current() == attribution_)
            attribution::set_service(nullptr);
    }
    if (current_slot() == this) current_slot() = previous_;
}

AdSandbox* AdSandbox::current() { return current_slot(); }

void AdSandbox::install() {
    admob::set_service(admob_);
    applovin::set_service(applovin_);
    attribution::set_service(attribution_);
    installed_ = true;
}

void AdSandbox::frame() {
    stage_->tick();
    // The countdown changes with time alone, without a stage change, so the overlay is drawn here
    // as well. pump() comes last, so work that tick() schedules without a delay is posted in this
    // same frame.
    overlay_->draw();
    scheduler_->pump();
}

FormatBehaviour& AdSandbox::behaviour(AdNetwork network, AdFormat format) {
    return network == AdNetwork::Admob ? admob_->behaviour(format) : applovin_->behaviour(format);
}

void AdSandbox::set_fill(AdNetwork network, AdFormat format, bool fills) { behaviour(network, format).fill_rate = fills ? 1 : 0; }

void AdSandbox::set_latency(AdNetwork network, AdFormat format, double seconds) {
    // Equal ends leave AdDice::in nothing to spread: for 2.5 it gives 2.5 + 0 * unit() = 2.5.
    behaviour(network, format).latency = {seconds, seconds};
}

}  // namespace sandbox
