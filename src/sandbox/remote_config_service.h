// The remote configuration service of the "Cloud" services platform. The configuration is a
// JSON object whose members are the remote keys ({"AdInter": true, "GamePlayAdTime": 45.0}),
// fetched from an http(s) address or read from a file; the last good one is cached in the data
// directory for runs that cannot reach the source.
#pragma once

#include <atomic>
#include <functional>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/engine/dispatch.h"
#include "platform/remote_config.h"

namespace sandbox {

struct RemoteConfigOptions {
    // An http:// or https:// address, or a file path; empty when none is configured.
    std::string source;
    // Holds "remote_config_cache.json"; empty for no cache.
    std::filesystem::path cache_dir;
    // One deadline for the whole fetch: connecting, sending and reading the reply.
    std::chrono::milliseconds deadline{10000};
    // Headless runs: the script's clock in seconds (read on the main thread only) and the time a
    // fetch takes on it. A completion is delivered no earlier than its fetch call plus the
    // latency, and the queue's in-flight mark carries that due time.
    std::function<double()> script_clock;
    double latency = 0;
};

class CloudRemoteConfig : public remote_config::RemoteConfigService {
public:
    CloudRemoteConfig(std::shared_ptr<engine::MainThreadQueue> queue, RemoteConfigOptions options);
    // Never waits for a fetch: running requests are cut off and their results dropped. Once it
    // returns no worker reads or writes the cache (it waits for a write in progress to end).
    ~CloudRemoteConfig() override;
    CloudRemoteConfig(const CloudRemoteConfig&) = delete;
    CloudRemoteConfig& operator=(const CloudRemoteConfig&) = delete;

    std::string platform_name() const override { return "Cloud"; }
    // Fails when no source is configured, the address is not a valid http(s) address, or it is
    // https and this build has no TLS support.
    void initialize_services(std::function<void(std::optional<std::string> error)> done) override;
    std::shared_ptr<void> on_fetch_completed(std::function<void(const remote_config::ConfigResponse&)> handler) override;
    void declare_keys(remote_config::KeyDefaults keys) override { declared_ = std::move(keys); }
    // Reads the source on a worker thread. Attributes go to an http source as query parameters
    // "user.<name>" and "app.<name>"; a file source ignores them. The values and the completion
    // arrive together at a later queue drain: origin 2 from the source, 1 from the cache when
    // the source failed, 0 (and no values) when both failed. A failure is logged as one warning;
    // the fetch deadline ends a source that hangs or trickles.
    void fetch(const remote_config::Attributes& user, const remote_config::Attributes& app) override;

    // Lookups in the values delivered last. Called on the main thread.
    bool get_bool(std::string_view key, bool fallback) const override;
    float get_float(std::string_view key, float fallback) const override;

    // While set, fetches fail as if the source could not be reached. Thread-safe.
    void set_unreachable(bool unreachable) { unreachable_ = unreachable; }

    std::filesystem::path cache_file() const;

    using Value = std::variant<std::monostate, bool, double, std::string>;
    using Values = std::map<std::string, Value, std::less<>>;

    // What worker threads share with the service; it outlives the service while they run.
    struct Shared;

private:
    using Handler = std::function<void(const remote_config::ConfigResponse&)>;
    // What the main thread owns; posted work holds it weakly so it may outlive the service.
    struct Delivered {
        Values values;
        std::vector<std::weak_ptr<Handler>> handlers;
    };

    // Runs `work` on a thread of its own, marked in flight with its due time on the script clock.
    void run_on_worker(std::function<void()> work, double due);
    // Now plus `latency` on the script clock; -infinity (due at once) without one.
    double due_time(double latency) const;

    std::shared_ptr<Shared> shared_;
    std::atomic<bool> unreachable_ = false;
    std::shared_ptr<Delivered> delivered_ = std::make_shared<Delivered>();
    remote_config::KeyDefaults declared_;
    std::vector<std::thread> workers_;
};

}  // namespace sandbox
