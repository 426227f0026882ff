// A small tmpfs of its own, for faults of the disk under a store: full, or read-only.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

// Mounted when the test runs as root; otherwise skipped() says why.
class SmallDisk {
public:
    explicit SmallDisk(const char* size) {
        if (::geteuid() != 0) {
            skipped_ = "needs root to mount a small tmpfs";
            return;
        }
        if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) != 0) {
            skipped_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
    }
    const std::string& skipped() const { return skipped_; }
    const std::filesystem::path& path() const { return dir_.path(); }
    bool make_read_only() { return ::mount(nullptr, dir_.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }
    bool make_writable() { return ::mount(nullptr, dir_.path().c_str(), nullptr, MS_REMOUNT, nullptr) == 0; }

    // Fills the file system with one file, so that the next page any store asks for fails.
    void fill() {
        std::ofstream filler(dir_.path() / "filler", std::ios::binary);
        std::string block(4096, 'f');
        while (filler.write(block.data(), block.size())) filler.flush();
    }
    void free() { std::filesystem::remove(dir_.path() / "filler"); }

private:
    TempDir dir_;
    bool mounted_ = false;
    std::string skipped_;
};
