// Log lines of one level captured while a fixture lives.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/log_sinks.h"
#include "platform/engine/log.h"

// Registers a capture sink on construction and removes it on destruction; lines() copies out the
// messages of exactly the given level, in the order the sink holds them.
struct Captured {
    std::shared_ptr<engine::CaptureSink> sink = std::make_shared<engine::CaptureSink>();
    Captured() { engine::add_log_sink(sink); }
    ~Captured() { engine::remove_log_sink(sink); }
    std::vector<std::string> lines(engine::LogLevel level) const {
        std::vector<std::string> out;
        for (auto& e : sink->entries())
            if (e.level == level) out.push_back(e.message);
        return out;
    }
};
