/*
 * Creates a node bound to one texture and vets each child offered to it; createWithTexture turns
 * null away, so acceptsChild can read m_texture unchecked.
 */
#include "platform/stage/SpriteBatch.h"

#include "platform/core/Log.h"
#include "platform/stage/TextureCache.h"

namespace qh {

RefPtr<SpriteBatch> SpriteBatch::create(std::string_view fileName, size_t capacity)
{
    return createWithTexture(TextureCache::instance().addImage(fileName), capacity);
}

RefPtr<SpriteBatch> SpriteBatch::createWithTexture(RefPtr<Texture> texture, size_t capacity)
{
    if (!texture)
        return nullptr;
    return RefPtr<SpriteBatch>(new SpriteBatch(std::move(texture), capacity));
}

SpriteBatch::SpriteBatch(RefPtr<Texture> texture, size_t capacity)
    : m_texture(std::move(texture))
    , m_capacity(capacity)
{
}

bool SpriteBatch::acceptsChild(Node& child)
{
    auto* sprite = dynamic_cast<Sprite*>(&child);
    // Textures are compared by pointer, not by key.
    if (!sprite || sprite->texture() != m_texture.get()) {
        logLine("SpriteBatch: refused a child that is not a sprite of %s", m_texture->key().c_str());
        return false;
    }
    // Growth refuses no child: 29 children at capacity 29 make it 58, and 0 becomes 1 because
    // doubling would leave it 0.
    if (children().size() >= m_capacity)
        m_capacity = m_capacity == 0 ? 1 : m_capacity * 2;
    return true;
}

} // namespace qh
