// A 2D RGBA texture owned by the renderer that made it. Main thread, context current.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>

namespace render {

struct GlTexture {
    GLuint id = 0;
    int width = 0, height = 0;
};

// Uploads rows of RGBA bytes, top row first, `row_pixels` apart; linear filtering, clamped.
GlTexture upload_rgba(const std::uint8_t* pixels, int width, int height, int row_pixels);
void release(GlTexture& texture);

}  // namespace render
