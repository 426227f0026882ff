// Wiring of the sandbox ad networks, the attribution sink and the desktop Android bridge into a
// running game: the behaviour profile, the seed, and the ad unit ids of the installation.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

namespace engine {
class Runtime;
}

namespace sandbox {
class AdSandbox;
class DesktopAndroidBridge;
}  // namespace sandbox

namespace brickyard {

struct AdServiceOptions {
    std::filesystem::path assets_dir;
    std::filesystem::path data_dir;
    // The behaviour profile; empty: the installation's "ad_profile", else assets/ads/default.json.
    std::filesystem::path profile;
    std::uint64_t seed = 1;
    // Full-screen ads close themselves after their view time (headless runs and the simulator).
    bool self_close = true;
    // The desktop Android bridge with its not-responding watchdog.
    bool android_bridge = true;
    // Headless runs: the script clock (seconds, main thread) that the watchdog measures on.
    std::function<double()> script_clock;
};

class AdServices {
public:
    // Throws sandbox::ProfileError for a missing or malformed profile. Main thread; the
    // services stay installed while this lives, and must go after the runtime's components.
    AdServices(engine::Runtime& runtime, const AdServiceOptions& options);
    ~AdServices();
    AdServices(const AdServices&) = delete;
    AdServices& operator=(const AdServices&) = delete;

    sandbox::AdSandbox& ads() { return *ads_; }
    sandbox::DesktopAndroidBridge* bridge() { return bridge_.get(); }

private:
    std::unique_ptr<sandbox::AdSandbox> ads_;
    std::shared_ptr<sandbox::DesktopAndroidBridge> bridge_;
    std::shared_ptr<void> frame_hook_;
};

std::shared_ptr<AdServices> start_ad_services(engine::Runtime& runtime, const AdServiceOptions& options);

// Registers PreemptANRs; once per process.
void register_ad_sandbox_types();

}  // namespace brickyard
