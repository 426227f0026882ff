// The engine log. Game code passes exact message texts; sinks add time and level.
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
};

class LogSink {
public:
    virtual ~LogSink() = default;
    // May be called from any thread; the log serialises calls.
    virtual void write(const LogEntry& entry) = 0;
};

void log_info(std::string_view message, const Object* context = nullptr);
void log_warning(std::string_view message, const Object* context = nullptr);
void log_error(std::string_view message, const Object* context = nullptr);

void add_log_sink(std::shared_ptr<LogSink> sink);
void remove_log_sink(const std::shared_ptr<LogSink>& sink);

std::string_view level_name(LogLevel level);

}  // namespace engine
