// Pictures for images, loaded once from PNG (or any format stb_image reads) under assets/,
// within the bounds of render/picture_file.h.
// Main thread, context current.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "render/gl_texture.h"

namespace render {

class PictureCache {
public:
    explicit PictureCache(std::filesystem::path assets_dir) : assets_dir_(std::move(assets_dir)) {}
    ~PictureCache();
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // The picture of a sprite name ("ui/panel" or "ui/panel.png" under assets/), or nullptr when
    // it cannot be read; that is reported once, as an error line naming the file.
    const GlTexture* get(const std::string& sprite);
    std::filesystem::path path_of(const std::string& sprite) const;

private:
    std::filesystem::path assets_dir_;
    std::map<std::string, std::optional<GlTexture>> pictures_;
};

}  // namespace render
