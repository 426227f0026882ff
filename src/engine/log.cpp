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

void write(LogLevel level, std::string_view message, const Object* context, const char* source_file) {
    ++lines_on_thread;
    LogEntry entry{level, std::string(message), context_path(context), 0, log_category(source_file ? source_file : "")};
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

void log_info(std::string_view message, const Object* context, const char* source_file) {
    write(LogLevel::Info, message, context, source_file);
}
void log_warning(std::string_view message, const Object* context, const char* source_file) {
    write(LogLevel::Warning, message, context, source_file);
}
void log_error(std::string_view message, const Object* context, const char* source_file) {
    write(LogLevel::Error, message, context, source_file);
}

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

std::string log_category(std::string_view source_file) {
    std::string_view rest;
    if (const std::size_t tree = source_file.rfind("/layers/"); tree != std::string_view::npos) {
        // build/.../layers/RULE/FOLDER/header.h: the header's own folder is FOLDER.
        rest = source_file.substr(tree + 8);
        const std::size_t slash = rest.find('/');
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    } else if (const std::size_t src = source_file.rfind("src/"); src != std::string_view::npos &&
                                                                 (src == 0 || source_file[src - 1] == '/')) {
        rest = source_file.substr(src + 4);
    } else {
        // Outside src/ (a program built on the engine): the file's own folder.
        const std::size_t file = source_file.rfind('/');
        if (file == std::string_view::npos || file == 0) return {};
        const std::size_t folder = source_file.rfind('/', file - 1);
        const std::size_t begin = folder == std::string_view::npos ? 0 : folder + 1;
        return std::string(source_file.substr(begin, file - begin));
    }
    const std::size_t end = rest.find('/');
    return end == std::string_view::npos ? std::string() : std::string(rest.substr(0, end));
}

}  // namespace engine
