// The analytics service with a local sink: events go, one JSON object a line, to
// "analytics.jsonl" in the data directory: {"event": name, "params": {...}, "time": utc seconds},
// the parameters in the order they were given.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/analytics.h"
#include "platform/engine/dispatch.h"
#include "platform/engine/time.h"

namespace sandbox {

// Called on the main thread.
class LocalAnalytics : public analytics::AnalyticsService {
public:
    // `clock` stamps events (the system clock when null).
    LocalAnalytics(std::shared_ptr<engine::MainThreadQueue> queue, std::filesystem::path data_dir,
                   std::shared_ptr<engine::WallClock> clock = nullptr);

    // The check's one dependency is the event file: the data directory must exist and the file
    // open for appending; otherwise it reports UnavailablePermission and logs what failed.
    // Completes on the main thread at the next queue drain, never inside the call.
    void check_and_fix_dependencies(std::function<void(analytics::DependencyStatus)> done) override;
    // Makes every later check report `status` whatever it finds (tests of the other outcomes).
    void force_dependency_status(analytics::DependencyStatus status) { forced_status_ = status; }
    // Switching on writes the events held so far, in the order they were logged.
    void set_collection_enabled(bool enabled) override;
    void log_event(std::string_view name, std::vector<analytics::Parameter> parameters = {}) override;

    bool collection_enabled() const { return enabled_; }
    // Events written to the file so far, by name (held events are not counted until written).
    int written_count(std::string_view name) const;
    int written_total() const { return written_total_; }
    std::size_t held_count() const { return held_.size(); }
    const std::filesystem::path& file() const { return file_; }

private:
    void write_line(const std::string& line, const std::string& name);

    std::shared_ptr<engine::MainThreadQueue> queue_;
    std::filesystem::path file_;
    std::optional<analytics::DependencyStatus> forced_status_;
    std::shared_ptr<engine::WallClock> clock_;
    bool enabled_ = false;
    std::vector<std::pair<std::string, std::string>> held_;   // event name, its line
    std::ofstream out_;
    bool open_failed_ = false;
    std::map<std::string, int, std::less<>> written_;
    int written_total_ = 0;
};

}  // namespace sandbox
