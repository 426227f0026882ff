// A private working folder for one run: made by mkdtemp (mode 0700, a name nobody can guess or
// plant in advance) and removed with everything in it when the object goes, on every way out of
// the scope that holds it (an interrupt unwinds too, see interrupt.h); a link planted inside is
// removed, never followed.
#pragma once

#include <filesystem>
#include <string>

namespace brickyard {

class WorkDir {
public:
    // Throws std::runtime_error when the folder cannot be made.
    WorkDir(const std::filesystem::path& parent, const std::string& prefix);
    ~WorkDir();
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace brickyard
