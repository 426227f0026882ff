// Texts rendered by SDL2_ttf into textures, white on transparent so the draw tints them, and
// kept while they are drawn. Main thread, context current.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include "render/gl_texture.h"

typedef struct _TTF_Font TTF_Font;

namespace render {

enum class TextHAlign : std::uint8_t { Left, Center, Right };

class TextCache {
public:
    // A font file that cannot be opened is reported once (an error line naming it) and every
    // text then draws as nothing.
    explicit TextCache(std::filesystem::path font_file);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // The text at this pixel size, wrapped at wrap_width pixels (0: only at line breaks), its
    // lines aligned; nullptr when there is nothing to draw.
    const GlTexture* get(const std::string& text, int pixel_size, int wrap_width, TextHAlign align);
    // Width and height in pixels that get() would draw (no GL needed); {0, 0} for nothing.
    std::pair<int, int> measure(const std::string& text, int pixel_size, int wrap_width);
    // Drops the textures not asked for since the previous call; once a frame.
    void end_frame();

private:
    TTF_Font* font(int pixel_size);

    struct Entry {
        GlTexture texture;
        bool used = true;
    };
    std::filesystem::path font_file_;
    bool font_failed_ = false;
    std::map<int, TTF_Font*> fonts_;
    std::unordered_map<std::string, Entry> texts_;
};

}  // namespace render
