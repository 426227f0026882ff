/*
 * Looks pictures up by sprite name, reading and uploading each on its first request and answering
 * later requests from the map.
 */
#include "render/picture_cache.h"

#include "platform/engine/log.h"
#include "render/picture_file.h"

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
        std::string why;
        std::optional<GlTexture> picture;
        if (std::optional<PictureFile> file = read_picture(path, why))
            picture = upload_rgba(file->rgba.data(), file->width, file->height, file->width);
        else
            engine::log_error("cannot read picture '" + path.string() + "': it " + why);
        // A failure is stored too, as an empty optional, so it is not retried. Map nodes stay put,
        // so pointers handed out hold until the cache is destroyed.
        it = pictures_.emplace(sprite, picture).first;
    }
    return it->second ? &*it->second : nullptr;
}

}  // namespace render
