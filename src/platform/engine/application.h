// Application services: reachability, memory size, screen sleep, quit, opening addresses.
// Each sits behind a seam so headless runs drive them from a script.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

// Screen sleep timeout values with a meaning of their own.
constexpr int kSleepNever = -1;
constexpr int kSleepSystemSetting = -2;

class ApplicationBackend {
public:
    virtual ~ApplicationBackend() = default;
    virtual NetworkReachability internet_reachability() = 0;
    virtual int system_memory_mb() = 0;
    virtual void set_sleep_timeout(int timeout) = 0;
    virtual void quit() = 0;
    // Opens an address already checked to be http or https. Must not involve a shell.
    virtual void open_address(const std::string& address) = 0;
};

NetworkReachability internet_reachability();
int system_memory_size();   // MB
void set_sleep_timeout(int timeout);
int sleep_timeout();
void quit_application();
// Opens an http or https address in the system browser; anything else is refused with a log
// line. Returns whether it was handed to the browser.
bool open_url(std::string_view address);

void set_application_backend(std::shared_ptr<ApplicationBackend> backend);

// A data file of the game: `relative` under the assets folder ("voxels", "sounds/click.wav").
std::filesystem::path asset_path(std::string_view relative);
// A file of the player's own in the per-user data directory; empty when the run keeps nothing
// on disk.
std::filesystem::path data_path(std::string_view relative);

}  // namespace engine
