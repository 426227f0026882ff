// A private folder for targets whose loader reads files: made with mkdtemp once per process and
// removed when the process ends. Making it also mutes the log, whose warnings about bad input
// would otherwise fill the fuzzer's output.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/engine/log.h"

namespace fuzz {

struct MutedLog : engine::LogSink {
    void write(const engine::LogEntry&) override {}
};

inline const std::filesystem::path& scratch() {
    static const std::filesystem::path dir = [] {
        // In memory where there is such a folder: the settings store syncs every write.
        std::error_code ec;
        const std::filesystem::path parent =
            std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string pattern = (parent / "brickyard-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) abort();
        engine::add_log_sink(std::make_shared<MutedLog>());
        static const std::string removed = pattern;
        atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(removed, ec);
        });
        return std::filesystem::path(pattern);
    }();
    return dir;
}

inline void write(const std::filesystem::path& file, const uint8_t* data, size_t size) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace fuzz
