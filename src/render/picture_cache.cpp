/*
 * Loads a picture on its first request and remembers the outcome by sprite name, a failure as an
 * empty optional. The destructor deletes the textures, so the cache has to go before the GL
 * context does.
 */
#include "render/picture_cache.h"

#include <stb_image.h>

#include "platform/engine/log.h"

namespace render {

PictureCache::~PictureCache() {
    for (auto& [name, picture] : pictures_)
        if (picture) release(*picture);
}

std::filesystem::path PictureCache::path_of(const std::string& sprite) const {
    std::filesystem::path path = assets_dir_ / sprite;
    if (!path.has_extension()) path += ".png";
    return path;
}

const GlTexture* PictureCache::get(const std::string& sprite) {
    auto it = pictures_.find(sprite);
    if (it == pictures_.end()) {
        std::filesystem::path path = path_of(sprite);
        int w = 0, h = 0, channels = 0;
        // Asking for 4 channels makes stb_image convert to RGBA, the layout upload_rgba takes.
        stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
        std::optional<GlTexture> picture;
        if (pixels) {
            picture = upload_rgba(pixels, w, h, w);
            stbi_image_free(pixels);
        } else {
            engine::log_error("cannot read picture '" + path.string() + "': " + stbi_failure_reason());
        }
        it = pictures_.emplace(sprite, picture).first;
    }
    // Map entries do not move and none is erased, so the pointer stays valid as long as the cache.
    return it->second ? &*it->second : nullptr;
}

}  // namespace render
