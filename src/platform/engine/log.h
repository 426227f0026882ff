// The engine log. Game code passes exact message texts; sinks add time, level and category.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Object;

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level = LogLevel::Info;
    std::string message;
    std::string context;   // path of the context object, empty when none was given
    double time = 0;       // unscaled seconds since the engine started
    // The part of the game that wrote the line: the folder under src/ of the calling source
    // file (ads, world, engine, ...), so a reader can filter; empty when unknown.
    std::string category;
};

class LogSink {
public:
    virtual ~LogSink() = default;
    // May be called from any thread; the log serialises calls.
    virtual void write(const LogEntry& entry) = 0;
};

// `source_file` is the caller's file (filled in at the call), which names the line's category.
void log_info(std::string_view message, const Object* context = nullptr, const char* source_file = __builtin_FILE());
void log_warning(std::string_view message, const Object* context = nullptr, const char* source_file = __builtin_FILE());
void log_error(std::string_view message, const Object* context = nullptr, const char* source_file = __builtin_FILE());

void add_log_sink(std::shared_ptr<LogSink> sink);
void remove_log_sink(const std::shared_ptr<LogSink>& sink);

std::string_view level_name(LogLevel level);
// The category of a line written from `source_file`: the folder after the last "src/" (or, for
// a header reached through a layer's include tree, the folder under that tree), else the file's
// own folder.
std::string log_category(std::string_view source_file);

}  // namespace engine
