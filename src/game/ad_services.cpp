/*
 * Builds the ad sandbox from the options and installation settings, installs it and drives it from
 * the runtime's frames, then sets up the Android bridge if asked. The callbacks hold the runtime
 * by reference and the frame hook holds a bare pointer to the sandbox, so the runtime must outlive
 * the services and the hook must go before the sandbox does.
 */
#include "game/ad_services.h"

#include "config/preempt_anrs.h"
#include "engine/installation.h"
#include "engine/runtime.h"
#include "platform/android.h"
#include "platform/engine/application.h"
#include "platform/engine/installation.h"
#include "sandbox/ads/ad_sandbox.h"
#include "sandbox/android/desktop_android_bridge.h"

namespace brickyard {

namespace {

std::filesystem::path profile_path(const AdServiceOptions& options) {
    if (!options.profile.empty()) return options.profile;
    const std::string configured = engine::installation_setting("ad_profile");
    // Only the configured path is resolved against the assets directory; one given in the options
    // is used as it stands.
    if (!configured.empty()) return engine::resolve_asset_path(configured, options.assets_dir);
    return options.assets_dir / "ads" / "default.json";
}

// Banner units tell which format they play; the ids themselves are account values and are
// never logged.
void name_units(sandbox::SandboxAppLovin& applovin) {
    const std::pair<const char*, sandbox::AdFormat> units[] = {
        {"LovinBanner", sandbox::AdFormat::Banner},
        {"LovinBanner2", sandbox::AdFormat::Banner2},
        {"LovinMRec", sandbox::AdFormat::Mrec},
    };
    for (auto& [key, format] : units) {
        const std::string id = engine::installation_setting(key);
        // An id that is not set is left out, so that no format is tied to an empty id.
        if (!id.empty()) applovin.set_unit_format(id, format);
    }
}

}  // namespace

AdServices::AdServices(engine::Runtime& runtime, const AdServiceOptions& options) {
    sandbox::AdSandboxOptions o;
    o.profile = sandbox::load_profile(profile_path(options));
    o.seed = options.seed;
    o.queue = runtime.queue();
    // Unscaled frame time: ads load and play in real time whatever the game's time scale, and
    // a headless run steps it exactly.
    o.now = [&runtime] { return runtime.unscaled_time(); };
    o.set_focus = [&runtime](bool focus) { runtime.set_focus(focus); };
    o.online = [] { return engine::internet_reachability() != engine::NetworkReachability::NotReachable; };
    o.data_dir = options.data_dir;
    ads_ = std::make_unique<sandbox::AdSandbox>(std::move(o));
    // An override, where one is set, wins over the caller's option.
    ads_->stage().self_close = sandbox::ad_overrides().self_close.value_or(options.self_close);
    name_units(ads_->applovin());
    ads_->install();
    frame_hook_ = runtime.add_frame_hook([ads = ads_.get()] { ads->frame(); });

    if (options.android_bridge) {
        sandbox::DesktopAndroidBridge::Options b;
        b.subscribe_frames = [&runtime](std::function<void()> beat) { return runtime.add_frame_hook(std::move(beat)); };
        b.watchdog.script_clock = options.script_clock;
        bridge_ = std::make_shared<sandbox::DesktopAndroidBridge>(std::move(b));
        android::set_bridge(bridge_);
    }
}

AdServices::~AdServices() {
    // The hook goes first, so no frame reaches the sandbox while the rest is taken down.
    frame_hook_.reset();
    if (bridge_) {
        bridge_->shut_down();
        // Uninstalls the bridge only if it is still the current one; a bridge installed since then
        // stays in place.
        if (platform::InstalledService<android::Bridge>::current() == bridge_) android::set_bridge(nullptr);
    }
}

std::shared_ptr<AdServices> start_ad_services(engine::Runtime& runtime, const AdServiceOptions& options) {
    return std::make_shared<AdServices>(runtime, options);
}

void register_ad_sandbox_types() {
    engine::register_type<PreemptANRs>("PreemptANRs");
}

}  // namespace brickyard
