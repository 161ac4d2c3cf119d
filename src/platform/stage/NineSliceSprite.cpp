/*
 * Draws a rectangle of a texture as a grid of three by three pieces, so that it can be resized
 * without stretching the corners. The constructor settles the source rectangle and the centre
 * inside it. draw cuts the source along the edges of that centre, derives the column widths and
 * row heights from the content size, and draws the pieces that have an area.
 */
#include "platform/stage/NineSliceSprite.h"

#include "platform/core/Log.h"
#include "platform/stage/Renderer.h"
#include "platform/stage/TextureCache.h"

#include <algorithm>

namespace qh {

RefPtr<NineSliceSprite> NineSliceSprite::create(std::string_view fileName, const Rect& rect, const Rect& insets)
{
    // A null texture from the cache becomes a null sprite in createWithTexture.
    return createWithTexture(TextureCache::instance().addImage(fileName), rect, insets);
}

RefPtr<NineSliceSprite> NineSliceSprite::createWithTexture(RefPtr<Texture> texture, const Rect& rect, const Rect& insets)
{
    if (!texture)
        return nullptr;
    return RefPtr<NineSliceSprite>(new NineSliceSprite(std::move(texture), rect, insets));
}

NineSliceSprite::NineSliceSprite(RefPtr<Texture> texture, const Rect& rect, const Rect& insets)
    : m_texture(std::move(texture))
{
    setAnchorPoint(Vec2(0.5f, 0.5f));
    Rect bounds(Vec2(), m_texture->size());
    // An empty rectangle stands for the whole texture; any other is cut to the texture's bounds.
    m_rect = rect.isEmpty() ? bounds : rect.intersection(bounds);
    // Insets that do not fit inside the rectangle fall back to a centre of one pixel.
    Rect inside(0, 0, m_rect.size.width, m_rect.size.height);
    if (insets.minX() < 0 || insets.minY() < 0 || insets.maxX() > inside.maxX() || insets.maxY() > inside.maxY()) {
        logLine("NineSliceSprite: insets outside the rectangle of %s; using the middle", m_texture->key().c_str());
        // A rectangle of 30 x 20 gets a centre at (14.5, 9.5).
        m_insets = Rect(inside.midX() - 0.5f, inside.midY() - 0.5f, 1, 1);
    } else {
        m_insets = insets;
    }
    setContentSize(m_rect.size);
}

void NineSliceSprite::draw(Renderer& renderer, const DrawContext& context)
{
    Size size = contentSize();
    if (size.width <= 0 || size.height <= 0)
        return;
    // Source columns and rows (texture space, y down) and their drawn lengths (y up).
    float sx[4] = { m_rect.minX(), m_rect.minX() + m_insets.minX(), m_rect.minX() + m_insets.maxX(), m_rect.maxX() };
    float sy[4] = { m_rect.minY(), m_rect.minY() + m_insets.minY(), m_rect.minY() + m_insets.maxY(), m_rect.maxY() };
    // With a rectangle from x 10 to 40 and insets from 8 to 22, the cuts are at 10, 18, 32 and 40,
    // so left and right are 8 each.
    float left = sx[1] - sx[0];
    float right = sx[3] - sx[2];
    float top = sy[1] - sy[0];
    float bottom = sy[3] - sy[2];
    // Too small for the corners: shrink them in proportion.
    float kx = left + right > size.width ? size.width / (left + right) : 1;
    float ky = top + bottom > size.height ? size.height / (top + bottom) : 1;
    // With left and right 8 each and a width of 12, kx is 0.75 and the columns are 6, 0 and 6. At
    // a width of 50 they are 8, 34 and 8.
    float dw[3] = { left * kx, std::max(0.0f, size.width - (left + right) * kx), right * kx };
    float dh[3] = { top * ky, std::max(0.0f, size.height - (top + bottom) * ky), bottom * ky };
    Color4B modulate { context.color.r, context.color.g, context.color.b, context.opacity };
    // Source rows run downwards while node space has y up, so y starts at the top edge and is
    // lowered by the row's height before the row is drawn.
    float y = size.height;
    for (int row = 0; row < 3; ++row) {
        y -= dh[row];
        float x = 0;
        for (int col = 0; col < 3; ++col) {
            Rect source(sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]);
            if (dw[col] > 0 && dh[row] > 0 && !source.isEmpty())
                renderer.drawTexture(*m_texture, source, context.world, Rect(x, y, dw[col], dh[row]), modulate);
            x += dw[col];
        }
    }
}

} // namespace qh
