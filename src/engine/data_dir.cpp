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
// The directory itself is locked beside the file "lock": the file can be deleted or replaced while
// a game runs (a second game would then lock a new file), the directory it lives in cannot be
// while it is the same data directory. The file keeps the owner's process id for the message.
DataDirLock::DataDirLock(const std::filesystem::path& data_dir) {
    dir_fd_ = ::open(data_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::filesystem::path file = data_dir / "lock";
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const bool busy = (dir_fd_ >= 0 && ::flock(dir_fd_, LOCK_EX | LOCK_NB) != 0) || (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0);
    if (busy) {
        std::string pid;
        if (fd_ >= 0) {
            char owner[32] = {};
            ssize_t n = ::pread(fd_, owner, sizeof owner - 1, 0);
            if (n > 0) pid.assign(owner, static_cast<std::size_t>(n));
            pid.erase(pid.find_last_not_of(" \n") + 1);
        }
        release();
        throw DataDirBusy("another game is running on the data directory " + data_dir.string() +
                          (pid.empty() ? "" : " (process " + pid + ")") + "; close it first");
    }
    if (fd_ < 0) return;
    const std::string pid = std::to_string(::getpid()) + "\n";
    // The id is only for the message a second game prints; the lock holds without it.
    if (::ftruncate(fd_, 0) == 0) {
        [[maybe_unused]] ssize_t written = ::pwrite(fd_, pid.data(), pid.size(), 0);
    }
}

void DataDirLock::release() {
    if (fd_ >= 0) ::close(fd_);
    if (dir_fd_ >= 0) ::close(dir_fd_);
    fd_ = dir_fd_ = -1;
}

DataDirLock::~DataDirLock() { release(); }

}  // namespace engine
