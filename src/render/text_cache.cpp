/*
 * Renders a string through SDL2_ttf once and hands out the same texture while callers keep asking
 * for it. A request tries the text map, then the font map, and only then renders. One failure
 * flag, set when the library or a font will not open, stops new texts from being rendered. The
 * end-of-frame sweep frees textures, so pointers from earlier requests must not be used after it
 * unless asked for again.
 */
#include "render/text_cache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include "platform/engine/log.h"

namespace render {

TextCache::TextCache(std::filesystem::path font_file) : font_file_(std::move(font_file)) {
    if (TTF_Init() != 0) {
        engine::log_error(std::string("cannot start SDL2_ttf: ") + TTF_GetError());
        font_failed_ = true;
    }
}

TextCache::~TextCache() {
    for (auto& [key, entry] : texts_) release(entry.texture);
    for (auto& [size, f] : fonts_) TTF_CloseFont(f);
    if (TTF_WasInit()) TTF_Quit();
}

TTF_Font* TextCache::font(int pixel_size) {
    // Tested before the map, so one size that fails to open also ends the use of sizes already
    // open.
    if (font_failed_) return nullptr;
    auto it = fonts_.find(pixel_size);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(font_file_.c_str(), pixel_size);
    if (!f) {
        engine::log_error("cannot read font '" + font_file_.string() + "': " + TTF_GetError());
        font_failed_ = true;
        return nullptr;
    }
    fonts_.emplace(pixel_size, f);
    return f;
}

const GlTexture* TextCache::get(const std::string& text, int pixel_size, int wrap_width, TextHAlign align) {
    if (text.empty() || pixel_size <= 0) return nullptr;
    // The text comes last so that its own colons cannot be confused with the separators: "Play"
    // centred at 24 pixels with wrap 300 gives 24:300:1:Play.
    std::string key = std::to_string(pixel_size) + ':' + std::to_string(wrap_width) + ':' +
                      std::to_string(static_cast<int>(align)) + ':' + text;
    auto it = texts_.find(key);
    if (it != texts_.end()) {
        it->second.used = true;
        return &it->second.texture;
    }
    TTF_Font* f = font(pixel_size);
    if (!f) return nullptr;
    // Alignment is a setting of the font, which all texts of this size share, so it is set before
    // each render.
    TTF_SetFontWrappedAlign(f, align == TextHAlign::Left     ? TTF_WRAPPED_ALIGN_LEFT
                               : align == TextHAlign::Center ? TTF_WRAPPED_ALIGN_CENTER
                                                             : TTF_WRAPPED_ALIGN_RIGHT);
    SDL_Surface* rendered = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), SDL_Color{255, 255, 255, 255},
                                                           static_cast<Uint32>(wrap_width > 0 ? wrap_width : 0));
    if (!rendered) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (!rgba) return nullptr;
    // The pitch is in bytes and a pixel takes 4, so this is the row length in pixels, padding
    // included.
    GlTexture texture = upload_rgba(static_cast<const std::uint8_t*>(rgba->pixels), rgba->w, rgba->h, rgba->pitch / 4);
    SDL_FreeSurface(rgba);
    // Rehashing does not move map elements, so the pointer holds until the entry is erased.
    return &texts_.emplace(std::move(key), Entry{texture, true}).first->second.texture;
}

// Renders the text and discards the surface, so each call costs a full render; alignment does not
// change the size.
std::pair<int, int> TextCache::measure(const std::string& text, int pixel_size, int wrap_width) {
    if (text.empty() || pixel_size <= 0) return {0, 0};
    TTF_Font* f = font(pixel_size);
    if (!f) return {0, 0};
    SDL_Surface* rendered = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), SDL_Color{255, 255, 255, 255},
                                                           static_cast<Uint32>(wrap_width > 0 ? wrap_width : 0));
    if (!rendered) return {0, 0};
    std::pair<int, int> size{rendered->w, rendered->h};
    SDL_FreeSurface(rendered);
    return size;
}

void TextCache::end_frame() {
    // A text asked for in this frame survives with its mark cleared, and goes at the next sweep
    // unless get() marks it again.
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (!it->second.used) {
            release(it->second.texture);
            it = texts_.erase(it);
        } else {
            it->second.used = false;
            ++it;
        }
    }
}

}  // namespace render
