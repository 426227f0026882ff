/*
 * Formats log entries as text lines and delivers them to stderr, to a file or to memory. The
 * console and file sinks drop entries below their level and share format_log_line, while the
 * capture sink keeps whole entries at any level behind its own mutex.
 */
#include "engine/log_sinks.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace engine {

std::string format_log_line(const LogEntry& entry) {
    char prefix[64];
    // The category is cut to 32 characters so the prefix fits its buffer: it then takes 50
    // characters for times below 10000 seconds. The message is appended outside the buffer, so its
    // length is not limited.
    std::snprintf(prefix, sizeof prefix, "[%8.3f] %-5s %-10s ", entry.time, std::string(level_name(entry.level)).c_str(),
                  entry.category.empty() ? "-" : entry.category.substr(0, 32).c_str());
    std::string line = prefix + entry.message;
    if (!entry.context.empty()) line += " [" + entry.context + "]";
    return line;
}

std::optional<LogLevel> parse_log_level(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "info") return LogLevel::Info;
    if (lower == "warning") return LogLevel::Warning;
    if (lower == "error") return LogLevel::Error;
    return std::nullopt;
}

void ConsoleSink::write(const LogEntry& entry) {
    if (entry.level < min_level_) return;
    // The newline joins the text first, so the whole line goes out in one call.
    std::string line = format_log_line(entry) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

FileSink::FileSink(const std::filesystem::path& path, LogLevel min_level) : out_(path, std::ios::app), min_level_(min_level) {
    if (!out_) throw std::runtime_error("cannot open log file " + path.string() + " for appending");
}

void FileSink::write(const LogEntry& entry) {
    if (entry.level < min_level_) return;
    out_ << format_log_line(entry) << '\n';
    out_.flush();
}

void CaptureSink::write(const LogEntry& entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(entry);
}

std::vector<LogEntry> CaptureSink::entries() const {
    std::lock_guard lock(mutex_);
    // A copy, so the caller can walk it while other threads go on logging.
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
