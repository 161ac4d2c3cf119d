/*
 * Builds a sprite from an image path, first through the texture cache and then, if that yields no
 * texture, from the file's raw bytes, which go back to the cache for decoding.
 */
#include "platform/stage/ImageSprite.h"

#include "platform/core/Log.h"
#include "platform/stage/TextureCache.h"
#include "platform/storage/FileUtils.h"

namespace qh {

RefPtr<Sprite> createImageSprite(std::string_view path)
{
    if (path.empty())
        return nullptr;
    auto& cache = TextureCache::instance();
    if (auto texture = cache.addImage(path))
        return Sprite::createWithTexture(std::move(texture));
    auto bytes = FileUtils::instance().getDataFromFile(path);
    if (!bytes || bytes->empty()) {
        // A string_view need not end in a zero byte, so its length is passed as the precision.
        logLine("createImageSprite: no image %.*s", static_cast<int>(path.size()), path.data());
        return nullptr;
    }
    auto texture = cache.addImageData(path, bytes->data(), bytes->size());
    if (!texture)
        return nullptr;
    return Sprite::createWithTexture(std::move(texture));
}

} // namespace qh
