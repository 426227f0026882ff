/*
 * Turns log entries into text lines for stderr or a file, or keeps them in memory. The console and
 * file sinks share format_log_line, while the capture sink stores entries unformatted behind its
 * own mutex. The logger calls write with its own non-recursive mutex held, so a sink must not log
 * from inside write.
 */
#include "engine/log_sinks.h"

#include <cstdio>
#include <stdexcept>

namespace engine {

std::string format_log_line(const LogEntry& entry) {
    char prefix[32];
    // level_name returns a string_view, so it is copied into a std::string to give %s a terminated
    // string.
    std::snprintf(prefix, sizeof prefix, "[%8.3f] %-5s ", entry.time, std::string(level_name(entry.level)).c_str());
    std::string line = prefix + entry.message;
    if (!entry.context.empty()) line += " [" + entry.context + "]";
    return line;
}

void ConsoleSink::write(const LogEntry& entry) {
    std::string line = format_log_line(entry) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

FileSink::FileSink(const std::filesystem::path& path) : out_(path, std::ios::app) {
    if (!out_) throw std::runtime_error("cannot open log file " + path.string() + " for appending");
}

void FileSink::write(const LogEntry& entry) {
    out_ << format_log_line(entry) << '\n';
    out_.flush();
}

void CaptureSink::write(const LogEntry& entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(entry);
}

std::vector<LogEntry> CaptureSink::entries() const {
    std::lock_guard lock(mutex_);
    // Returned as a copy, so the caller can read it while other threads go on writing.
    return entries_;
}

std::vector<std::string> CaptureSink::messages() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.message);
    return out;
}

std::size_t CaptureSink::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::size_t CaptureSink::count(std::string_view message) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& e : entries_) n += e.message == message;
    return n;
}

void CaptureSink::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

}  // namespace engine
