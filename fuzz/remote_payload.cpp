// A remote configuration payload, then the same bytes as the cache: the fetch completes with a
// warning or values, and never crashes.
#include <chrono>
#include <thread>

#include "sandbox/remote_config_service.h"
#include "scratch.h"

namespace {

void fetch(const std::string& source, const std::filesystem::path& cache_dir, bool unreachable) {
    auto queue = std::make_shared<engine::MainThreadQueue>();
    sandbox::RemoteConfigOptions options;
    options.source = source;
    options.cache_dir = cache_dir;
    options.deadline = std::chrono::milliseconds(100);
    sandbox::CloudRemoteConfig service(queue, options);
    service.set_unreachable(unreachable);
    bool done = false;
    auto subscription = service.on_fetch_completed([&](const remote_config::ConfigResponse&) { done = true; });
    service.fetch({}, {});
    while (!done) {
        std::this_thread::yield();
        queue->drain();
    }
    service.get_bool("AdInter", false);
    service.get_float("GamePlayAdTime", 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path payload = fuzz::scratch() / "payload.json";
    const std::filesystem::path cache_dir = fuzz::scratch() / "cache";
    std::error_code ec;
    std::filesystem::remove_all(cache_dir, ec);
    fuzz::write(payload, data, size);
    fuzz::write(cache_dir / "remote_config_cache.json", data, size);
    fetch(payload.string(), cache_dir, true);    // the bytes as the cache
    fetch(payload.string(), cache_dir, false);   // as the payload, written to the cache when good
    return 0;
}
