// A fresh directory of our own under the system's temporary folder (mode 0700, a name nobody
// else holds), removed with everything in it when the object goes.
#pragma once

#include <filesystem>
#include <string>

namespace brickyard {

class TempDir {
public:
    // Throws std::runtime_error when the directory cannot be made.
    explicit TempDir(const std::string& prefix);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace brickyard
