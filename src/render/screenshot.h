// Writes what the current framebuffer shows as a PNG. Main thread, context current.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace render {

struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;   // rows top to bottom
};

// Reads the back buffer (before the swap) of width x height pixels.
Pixels read_framebuffer(int width, int height);
// Empty on success, else why the file could not be written.
std::string write_png(const std::filesystem::path& file, const Pixels& pixels);

}  // namespace render
