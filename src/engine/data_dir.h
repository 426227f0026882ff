// The per-user data directory: stored settings, the remote configuration cache, analytics.
#pragma once

#include <filesystem>

namespace engine {

// $XDG_DATA_HOME/brickyard when XDG_DATA_HOME is an absolute path, else
// $HOME/.local/share/brickyard. Throws std::runtime_error when neither variable is usable.
std::filesystem::path default_data_dir();

// The given directory (the command line's --data-dir), or the default when empty; created with
// its parents if missing. Throws std::runtime_error when it cannot be created.
std::filesystem::path prepare_data_dir(const std::filesystem::path& override_dir = {});

}  // namespace engine
