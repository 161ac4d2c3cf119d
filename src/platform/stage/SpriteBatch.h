#pragma once

#include "platform/stage/Sprite.h"

namespace qh {

// A group of sprites cut from one texture (a screen's frame parts). Children of another
// texture are refused with a log line. The capacity is a reservation, not a limit.
class SpriteBatch : public Node {
public:
    static RefPtr<SpriteBatch> create(std::string_view fileName, size_t capacity = 29);
    static RefPtr<SpriteBatch> createWithTexture(RefPtr<Texture> texture, size_t capacity = 29);

    Texture* texture() const { return m_texture.get(); }
    size_t capacity() const { return m_capacity; }
    // A sprite of the batch's texture (not yet added).
    RefPtr<Sprite> makeSprite(const Rect& rect) const { return Sprite::createWithTexture(m_texture, rect); }

protected:
    bool acceptsChild(Node& child) override;

private:
    SpriteBatch(RefPtr<Texture> texture, size_t capacity);
    RefPtr<Texture> m_texture;
    size_t m_capacity;
};

} // namespace qh
