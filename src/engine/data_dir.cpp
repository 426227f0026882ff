#include "engine/data_dir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace engine {

std::filesystem::path default_data_dir() {
    // Relative values are ignored, as the XDG base directory rules ask.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return std::filesystem::path(xdg) / "brickyard";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "brickyard";
    throw std::runtime_error("no data directory: neither XDG_DATA_HOME nor HOME is set (use --data-dir)");
}

std::filesystem::path prepare_data_dir(const std::filesystem::path& override_dir) {
    std::filesystem::path dir = override_dir.empty() ? default_data_dir() : override_dir;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir))
        throw std::runtime_error("cannot create the data directory " + dir.string() + ": " +
                                 (ec ? ec.message() : "not a directory"));
    return dir;
}

}  // namespace engine

namespace engine {

// flock() locks belong to the open file, so a second lock in the same process is refused as well.
DataDirLock::DataDirLock(const std::filesystem::path& data_dir) {
    const std::filesystem::path file = data_dir / "lock";
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        char owner[32] = {};
        ssize_t n = ::pread(fd_, owner, sizeof owner - 1, 0);
        std::string pid = n > 0 ? std::string(owner, static_cast<std::size_t>(n)) : std::string();
        pid.erase(pid.find_last_not_of(" \n") + 1);
        ::close(fd_);
        fd_ = -1;
        throw DataDirBusy("another game is running on the data directory " + data_dir.string() +
                          (pid.empty() ? "" : " (process " + pid + ")") + "; close it first");
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // The id is only for the message a second game prints; the lock holds without it.
    if (::ftruncate(fd_, 0) == 0) {
        [[maybe_unused]] ssize_t written = ::pwrite(fd_, pid.data(), pid.size(), 0);
    }
}

DataDirLock::~DataDirLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace engine
