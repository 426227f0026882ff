// The per-user data directory: stored settings, the remote configuration cache, analytics.
#pragma once

#include <filesystem>
#include <stdexcept>

namespace engine {

// $XDG_DATA_HOME/brickyard when XDG_DATA_HOME is an absolute path, else
// $HOME/.local/share/brickyard. Throws std::runtime_error when neither variable is usable.
std::filesystem::path default_data_dir();

// The given directory (the command line's --data-dir), or the default when empty; created with
// its parents if missing. Throws std::runtime_error when it cannot be created.
std::filesystem::path prepare_data_dir(const std::filesystem::path& override_dir = {});

}  // namespace engine

namespace engine {

// Thrown when another game holds the data directory.
struct DataDirBusy : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An exclusive lock on a data directory (the directory itself, and its file "lock", holding the
// owner's process id), held while the object lives, so that two games never write one store and
// lose each other's updates; deleting the file while a game runs does not let a second one in.
// A second game on the same directory, in this process or another, gets DataDirBusy. In a
// folder where the lock file cannot be made nothing can be saved either, so no lock is needed.
class DataDirLock {
public:
    explicit DataDirLock(const std::filesystem::path& data_dir);
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

private:
    void release();
    int fd_ = -1;
    int dir_fd_ = -1;
};

}  // namespace engine
