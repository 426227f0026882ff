// Log sinks: console (stderr), file, and an in-memory capture for tests and the script driver.
// The sinks add the time, level and category prefix; the message text is the caller's, unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/log.h"

namespace engine {

// Lines logged so far by the calling thread (from any game), to tell whether some work said anything.
std::uint64_t lines_logged_on_this_thread();

// "[  12.345] INFO  ads        message", with " [context]" appended when the entry names an
// object; the category column is padded so lines line up ("-" when the entry has none).
std::string format_log_line(const LogEntry& entry);

// Reads "info", "warning" or "error" (any case); nothing for any other text.
std::optional<LogLevel> parse_log_level(std::string_view text);

// Writes to stderr the entries at `min_level` or above.
class ConsoleSink : public LogSink {
public:
    explicit ConsoleSink(LogLevel min_level = LogLevel::Info) : min_level_(min_level) {}
    void write(const LogEntry& entry) override;

private:
    LogLevel min_level_;
};

// Appends one line per entry at `min_level` or above to a file, flushed at once so a crash
// keeps what was logged.
class FileSink : public LogSink {
public:
    // Throws std::runtime_error when the file cannot be opened for appending.
    explicit FileSink(const std::filesystem::path& path, LogLevel min_level = LogLevel::Info);
    void write(const LogEntry& entry) override;

private:
    std::ofstream out_;
    LogLevel min_level_;
};

// Keeps every entry in memory. All members are thread-safe.
class CaptureSink : public LogSink {
public:
    void write(const LogEntry& entry) override;

    std::vector<LogEntry> entries() const;
    std::vector<std::string> messages() const;
    std::size_t size() const;
    // Entries whose message equals `message` exactly.
    std::size_t count(std::string_view message) const;
    bool contains(std::string_view message) const { return count(message) > 0; }
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<LogEntry> entries_;
};

}  // namespace engine
