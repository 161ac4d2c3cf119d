/*
 * Builds sprites from cached files, existing textures or encoded bytes, all by way of
 * createWithTexture, which passes a failed load on as null. setTexture hands over to
 * setTextureRect, which keeps the source rectangle and the content size in step. Drawing maps that
 * rectangle onto the content size the node has at that moment.
 */
#include "platform/stage/Sprite.h"

#include "platform/core/Log.h"
#include "platform/stage/Renderer.h"
#include "platform/stage/TextureCache.h"

#include <algorithm>

namespace qh {

RefPtr<Sprite> Sprite::create(std::string_view fileName)
{
    return createWithTexture(TextureCache::instance().addImage(fileName));
}

RefPtr<Sprite> Sprite::create(std::string_view fileName, const Rect& rect)
{
    return createWithTexture(TextureCache::instance().addImage(fileName), rect);
}

RefPtr<Sprite> Sprite::createWithTexture(RefPtr<Texture> texture, std::optional<Rect> rect)
{
    if (!texture)
        return nullptr;
    RefPtr<Sprite> sprite(new Sprite);
    sprite->setTexture(std::move(texture), rect);
    return sprite;
}

RefPtr<Sprite> Sprite::createWithImageData(const uint8_t* data, size_t size)
{
    return createWithTexture(Texture::create(ImageDecoder::decodeBytes(data, size, "image data")));
}

void Sprite::setTexture(RefPtr<Texture> texture, std::optional<Rect> rect)
{
    m_texture = std::move(texture);
    changed();
    if (!m_texture) {
        m_rect = {};
        setContentSize({});
        return;
    }
    // Without a rectangle the whole texture is used: a 64x32 texture gives (0, 0, 64, 32).
    setTextureRect(rect.value_or(Rect(Vec2(), m_texture->size())));
}

void Sprite::setTextureRect(const Rect& rect)
{
    Rect clamped = rect;
    if (m_texture) {
        Rect bounds(Vec2(), m_texture->size());
        // On a 100x50 texture, (80, 10, 40, 20) becomes (80, 10, 20, 20), and the content size
        // below shrinks with it to 20x20.
        clamped = rect.intersection(bounds);
        if (clamped != rect)
            logLine("Sprite: rectangle (%g, %g, %g, %g) reaches outside %s; cut to the texture", rect.minX(), rect.minY(),
                rect.size.width, rect.size.height, m_texture->key().c_str());
    }
    m_rect = clamped;
    changed();
    setContentSize(clamped.size);
}

void Sprite::draw(Renderer& renderer, const DrawContext& context)
{
    if (!m_texture || m_rect.isEmpty())
        return;
    // Alpha comes from the context's opacity; the colour supplies only red, green and blue.
    Color4B modulate { context.color.r, context.color.g, context.color.b, context.opacity };
    renderer.drawTexture(*m_texture, m_rect, context.world, Rect(Vec2(), contentSize()), modulate);
}

} // namespace qh
