/*
 * Turns each logged event into one line of JSON and appends it to a file, or keeps the line in
 * memory while collection is off. Collection starts off, so early events wait in held_ until
 * set_collection_enabled(true) passes them to write_line, which opens the stream on first use. The
 * dependency check probes the same file through its own stream and answers through the queue.
 */
#include "sandbox/analytics_local.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/engine/log.h"

namespace sandbox {

LocalAnalytics::LocalAnalytics(std::shared_ptr<engine::MainThreadQueue> queue, std::filesystem::path data_dir,
                               std::shared_ptr<engine::WallClock> clock)
    : queue_(std::move(queue)), file_(std::move(data_dir) / "analytics.jsonl"), clock_(std::move(clock)) {}

void LocalAnalytics::check_and_fix_dependencies(std::function<void(analytics::DependencyStatus)> done) {
    analytics::DependencyStatus status = analytics::DependencyStatus::Available;
    // A forced status skips the probe, so the check then neither creates the file nor logs a
    // warning.
    if (forced_status_) {
        status = *forced_status_;
    } else {
        // Opening for appending creates nothing but the file, and keeps an earlier run's events.
        std::ofstream probe(file_, std::ios::app);
        if (!probe) {
            status = analytics::DependencyStatus::UnavailablePermission;
            engine::log_warning("Analytics events cannot be written to " + file_.string() + ": " + std::strerror(errno));
        }
    }
    queue_->post([done = std::move(done), status] { done(status); });
}

void LocalAnalytics::set_collection_enabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled_) return;
    auto held = std::move(held_);
    // A moved-from vector has no guaranteed content; clearing it makes held_count() zero and keeps
    // old lines from being written twice.
    held_.clear();
    for (auto& [name, line] : held) write_line(line, name);
}

void LocalAnalytics::log_event(std::string_view name, std::vector<analytics::Parameter> parameters) {
    // Stamped here rather than in write_line, so a held event keeps the time it was logged.
    auto now = clock_ ? clock_->utc_now() : std::chrono::system_clock::now();
    double seconds = std::chrono::duration<double>(now.time_since_epoch()).count();
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    // A repeated parameter name overwrites the earlier value and keeps its first position.
    for (auto& p : parameters) std::visit([&](auto& v) { params[p.name] = v; }, p.value);
    nlohmann::ordered_json event = {{"event", name}, {"params", std::move(params)}, {"time", seconds}};
    // Replaces invalid UTF-8 rather than throwing: an event name is never worth a crash.
    std::string line = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (enabled_) write_line(line, std::string(name));
    else held_.emplace_back(std::string(name), std::move(line));
}

void LocalAnalytics::write_line(const std::string& line, const std::string& name) {
    // open_failed_ makes a failed open final for this object, so the warning appears once instead
    // of at each event.
    if (!out_.is_open() && !open_failed_) {
        out_.open(file_, std::ios::app);
        if (!out_) {
            open_failed_ = true;
            engine::log_warning("Analytics events cannot be written to " + file_.string());
        }
    }
    if (out_.is_open()) {
        out_ << line << '\n';
        out_.flush();
    }
    ++written_[name];
    ++written_total_;
}

int LocalAnalytics::written_count(std::string_view name) const {
    auto it = written_.find(name);
    return it == written_.end() ? 0 : it->second;
}

}  // namespace sandbox
