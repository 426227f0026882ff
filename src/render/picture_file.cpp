/*
 * Turns a file or a block of bytes into RGBA pixels, with the cheap checks first: file type and
 * size, then signature, then declared dimensions, and only then the full decode. The first check
 * to fail fills `why` with a phrase that reads on after "it".
 */
#include "render/picture_file.h"

#include <stb_image.h>

#include <fstream>
#include <iterator>
#include <system_error>

namespace render {

std::optional<PictureFile> decode_picture(std::string_view bytes, std::string& why) {
    if (bytes.size() > kMaxPictureBytes) {
        why = "is larger than " + std::to_string(kMaxPictureBytes) + " bytes";
        return std::nullopt;
    }
    // The game's pictures are PNG files; the picture library's other readers are never offered
    // outside bytes (its PNM reader reads past the end of a malformed header).
    static constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};
    if (!bytes.starts_with(kPngSignature)) {
        why = "is not a PNG file";
        return std::nullopt;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    // The size check above keeps the length at 16777216 or less, so it fits an int.
    const int length = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &w, &h, &channels)) {
        why = std::string("is not a picture (") + stbi_failure_reason() + ")";
        return std::nullopt;
    }
    // At the limit, 4096 x 4096 pixels of 4 bytes decode to 64 MiB.
    if (w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide) {
        why = "declares " + std::to_string(w) + " x " + std::to_string(h) + " pixels, more than " +
              std::to_string(kMaxPictureSide) + " a side";
        return std::nullopt;
    }
    // The final 4 asks for RGBA output whatever the file holds; `channels` still receives the
    // file's own count.
    stbi_uc* pixels = stbi_load_from_memory(data, length, &w, &h, &channels, 4);
    if (!pixels) {
        why = std::string("is not a picture (") + stbi_failure_reason() + ")";
        return std::nullopt;
    }
    PictureFile picture{w, h, std::vector<unsigned char>(pixels, pixels + static_cast<std::size_t>(w) * h * 4)};
    stbi_image_free(pixels);
    return picture;
}

std::optional<PictureFile> read_picture(const std::filesystem::path& file, std::string& why) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        why = std::filesystem::exists(file, ec) ? "is not a regular file" : "cannot be read (no such file)";
        return std::nullopt;
    }
    // On failure file_size returns the largest value and sets `ec`, so `ec` has to be looked at
    // first when choosing the message.
    if (std::filesystem::file_size(file, ec) > kMaxPictureBytes || ec) {
        why = ec ? "cannot be read (" + ec.message() + ")" : "is larger than " + std::to_string(kMaxPictureBytes) + " bytes";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened leaves failbit without eofbit, and is reported here instead of
    // as empty, non-PNG data.
    if (!in && !in.eof()) {
        why = "cannot be read";
        return std::nullopt;
    }
    return decode_picture(bytes, why);
}

}  // namespace render
