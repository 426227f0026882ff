// Picture files decoded within bounds: a PNG file (the picture library's other readers never see
// outside bytes) of at most kMaxPictureBytes whose header declares at most kMaxPictureSide
// pixels a side, checked before anything is decoded, so a small file that declares a huge
// picture costs nothing. Needs no GL.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace render {

// The largest shipped picture is a few hundred kilobytes and 1024 pixels a side.
constexpr std::size_t kMaxPictureBytes = 16u << 20;
constexpr int kMaxPictureSide = 4096;

struct PictureFile {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;   // width * height * 4 bytes, rows top down
};

// The pixels, or nullopt with why ("is not a picture (...)", "declares 8000 x 8000 pixels, ...").
std::optional<PictureFile> decode_picture(std::string_view bytes, std::string& why);
// Reads a regular file within kMaxPictureBytes, then decodes it; else nullopt with why.
std::optional<PictureFile> read_picture(const std::filesystem::path& file, std::string& why);

}  // namespace render
