/*
 * Creates a uniquely named folder on construction and deletes the whole tree on destruction.
 */
#include "main/work_dir.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace brickyard {

WorkDir::WorkDir(const std::filesystem::path& parent, const std::string& prefix) {
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    // mkdtemp writes the real name over the six X's in this buffer, so the path can be taken only
    // afterwards.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a working folder in " + parent.string() + ": " + std::strerror(errno));
    path_ = pattern;
}

WorkDir::~WorkDir() {
    // With an error code remove_all reports failure without throwing, and a failed removal is
    // ignored.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace brickyard
