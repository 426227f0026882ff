#include "engine/data_dir.h"

#include <cstdlib>
#include <stdexcept>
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
