/*
 * Maps names to shared textures so that each picture is loaded once while its entry lasts. Files
 * and byte buffers are looked up by key first and stored only when loading succeeds, so a failed
 * load is tried again on the next request. Entries are counted references: removing one leaves the
 * texture alive for sprites that still hold it.
 */
#include "platform/stage/TextureCache.h"

#include "platform/stage/PngDecoder.h"
#include "platform/storage/FileUtils.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace qh {

TextureCache& TextureCache::instance()
{
    static auto* cache = new TextureCache;
    return *cache;
}

RefPtr<Texture> TextureCache::addImage(std::string_view fileName)
{
    if (fileName.empty())
        return nullptr;
    std::string key(fileName);
    if (auto it = m_textures.find(key); it != m_textures.end())
        return it->second;
    const std::string path = FileUtils::instance().fullPathForFilename(key);
    RefPtr<Texture> texture;
    // The artwork's kind of PNG waits to be decoded until it is drawn; anything else now.
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    int width = 0, height = 0;
    // The stream iterators do not set the stream's state flags, so file is false here only if
    // opening failed. Both that case and other formats go to decodeFile.
    if (file && readSimplePngSize(bytes.data(), bytes.size(), width, height))
        texture = Texture::createDeferred(std::move(bytes), width, height, key);
    else
        texture = Texture::create(ImageDecoder::decodeFile(path), key);
    if (texture)
        m_textures.emplace(key, texture);
    return texture;
}

RefPtr<Texture> TextureCache::addImageData(std::string_view key, const uint8_t* data, size_t size)
{
    std::string name(key);
    if (auto it = m_textures.find(name); it != m_textures.end())
        return it->second;
    auto texture = Texture::create(ImageDecoder::decodeBytes(data, size, name.c_str()), name);
    // An empty key is decoded but not stored; otherwise unrelated unnamed pictures would share one
    // entry.
    if (texture && !name.empty())
        m_textures.emplace(name, texture);
    return texture;
}

void TextureCache::addTexture(std::string_view key, RefPtr<Texture> texture)
{
    // Assignment replaces an existing entry, where emplace would keep the old one.
    if (texture)
        m_textures[std::string(key)] = std::move(texture);
}

RefPtr<Texture> TextureCache::textureForKey(std::string_view key) const
{
    auto it = m_textures.find(std::string(key));
    return it == m_textures.end() ? nullptr : it->second;
}

void TextureCache::removeTextureForKey(std::string_view key)
{
    m_textures.erase(std::string(key));
}

void TextureCache::removeAllTextures()
{
    m_textures.clear();
}

} // namespace qh
