#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/log_sinks.h"
#include "engine/runtime.h"
#include "platform/engine/component.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/game_local.h"

namespace engine {
namespace {

// One per game: a game's sinks see its own lines only, from its main thread and its workers.
struct LogState {
    std::mutex mutex;   // held while a line goes through the sinks, so lines never interleave
    std::vector<std::shared_ptr<LogSink>> sinks;
    // The frame time of the main thread's latest line: other threads stamp their lines with it,
    // since reading the runtime's clock while the main thread advances it would be a data race.
    const Runtime* stamped_by = nullptr;
    double stamped_time = 0;
};

LogState& log_state() { return platform::game_local<LogState>(); }

std::string context_path(const Object* context) {
    if (!context) return {};
    if (auto* object = dynamic_cast<const GameObject*>(context)) return object->path();
    if (auto* component = dynamic_cast<const Component*>(context)) return component->game_object().path();
    return {};
}

// Read only as a difference around one call on this thread (did the call log?), so it is the
// thread's count, not the game's.
thread_local std::uint64_t lines_on_thread = 0;

void write(LogLevel level, std::string_view message, const Object* context) {
    ++lines_on_thread;
    LogEntry entry{level, std::string(message), context_path(context), 0};
    LogState& state = log_state();
    std::lock_guard lock(state.mutex);
    if (Runtime::exists()) {
        const Runtime& runtime = Runtime::current();
        if (runtime.on_main_thread()) {
            state.stamped_by = &runtime;
            state.stamped_time = runtime.unscaled_time();
        }
        if (state.stamped_by == &runtime) entry.time = state.stamped_time;
    }
    if (state.sinks.empty()) {
        // Until a sink is added, lines go to stderr so that nothing said at start-up is lost.
        ConsoleSink().write(entry);
        return;
    }
    for (auto& sink : state.sinks) sink->write(entry);
}

}  // namespace

void log_info(std::string_view message, const Object* context) { write(LogLevel::Info, message, context); }
void log_warning(std::string_view message, const Object* context) { write(LogLevel::Warning, message, context); }
void log_error(std::string_view message, const Object* context) { write(LogLevel::Error, message, context); }

void add_log_sink(std::shared_ptr<LogSink> sink) {
    if (!sink) return;
    LogState& state = log_state();
    std::lock_guard lock(state.mutex);
    state.sinks.push_back(std::move(sink));
}

void remove_log_sink(const std::shared_ptr<LogSink>& sink) {
    LogState& state = log_state();
    std::lock_guard lock(state.mutex);
    std::erase(state.sinks, sink);
}

std::uint64_t lines_logged_on_this_thread() { return lines_on_thread; }

std::string_view level_name(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "INFO";
        case LogLevel::Warning: return "WARN";
        case LogLevel::Error: return "ERROR";
    }
    return "?";
}

}  // namespace engine
