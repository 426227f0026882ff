/*
 * Copies the back buffer into an RGB image and, as a separate step, encodes such an image as PNG.
 */
#include "render/screenshot.h"

#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <cstring>

#include "render/gl_check.h"

namespace render {

Pixels read_framebuffer(int width, int height) {
    Pixels p{width, height, std::vector<std::uint8_t>(static_cast<size_t>(width) * height * 3)};
    std::vector<std::uint8_t> bottom_up(p.rgb.size());
    // Rows of three-byte pixels need not end on GL's default four-byte boundary; 1 packs them
    // tightly, as the buffer size assumes.
    BY_GL(glPixelStorei(GL_PACK_ALIGNMENT, 1));
    BY_GL(glReadBuffer(GL_BACK));
    BY_GL(glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottom_up.data()));
    size_t row = static_cast<size_t>(width) * 3;
    // GL returns the bottom row first: at height 3, output row 0 copies input row 2.
    for (int y = 0; y < height; ++y)
        std::memcpy(p.rgb.data() + static_cast<size_t>(y) * row, bottom_up.data() + static_cast<size_t>(height - 1 - y) * row, row);
    return p;
}

std::string write_png(const std::filesystem::path& file, const Pixels& pixels) {
    if (pixels.width <= 0 || pixels.height <= 0) return "the frame is empty";
    if (!stbi_write_png(file.c_str(), pixels.width, pixels.height, 3, pixels.rgb.data(), pixels.width * 3))
        return "cannot write '" + file.string() + "'";
    return {};
}

}  // namespace render
