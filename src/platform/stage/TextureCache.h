#pragma once

#include "platform/core/RefPtr.h"
#include "platform/stage/Texture.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qh {

// Textures by key, decoded once. File names are looked up on the resource search path
// (FileUtils); the key is the name as asked for.
class TextureCache {
public:
    static TextureCache& instance();

    // The cached texture, or the decoded file; null (one log line) when it cannot be read.
    RefPtr<Texture> addImage(std::string_view fileName);
    // Decodes bytes under a key of the caller's choosing (downloads, adverts); a cached key wins.
    RefPtr<Texture> addImageData(std::string_view key, const uint8_t* data, size_t size);
    // Stores a texture made in code (generated artwork) under key, replacing any other.
    void addTexture(std::string_view key, RefPtr<Texture> texture);
    RefPtr<Texture> textureForKey(std::string_view key) const;
    void removeTextureForKey(std::string_view key);
    void removeAllTextures();
    size_t count() const { return m_textures.size(); }

private:
    TextureCache() = default;
    std::unordered_map<std::string, RefPtr<Texture>> m_textures;
};

} // namespace qh
