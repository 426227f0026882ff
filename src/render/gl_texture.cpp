/*
 * Copies RGBA bytes into a new GL texture and later deletes it; the handle is a plain value, so
 * copies of it name the same GL object.
 */
#include "render/gl_texture.h"

#include "render/gl_check.h"

namespace render {

GlTexture upload_rgba(const std::uint8_t* pixels, int width, int height, int row_pixels) {
    GlTexture t{0, width, height};
    BY_GL(glGenTextures(1, &t.id));
    BY_GL(glBindTexture(GL_TEXTURE_2D, t.id));
    BY_GL(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
    // Counted in pixels, not bytes, so part of a wider image can be uploaded; the setting is
    // context-wide, hence the reset to 0 after the upload.
    BY_GL(glPixelStorei(GL_UNPACK_ROW_LENGTH, row_pixels));
    BY_GL(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels));
    BY_GL(glPixelStorei(GL_UNPACK_ROW_LENGTH, 0));
    BY_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
    BY_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
    BY_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
    BY_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
    return t;
}

void release(GlTexture& texture) {
    if (texture.id) glDeleteTextures(1, &texture.id);
    // Clearing the handle makes a second release do nothing.
    texture = {};
}

}  // namespace render
