#pragma once

#include "platform/stage/Node.h"
#include "platform/stage/Texture.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace qh {

// A rectangle of a texture, drawn with the node's tint and opacity. Source rectangles are in
// texture pixels from the top left, as in the artwork's cut-out tables. Anchored at its centre.
class Sprite : public Node {
public:
    // Null (one log line) when the image cannot be read.
    static RefPtr<Sprite> create(std::string_view fileName);
    static RefPtr<Sprite> create(std::string_view fileName, const Rect& rect);
    // The whole texture when rect is absent; null for a null texture.
    static RefPtr<Sprite> createWithTexture(RefPtr<Texture> texture, std::optional<Rect> rect = std::nullopt);
    // Encoded PNG or JPEG bytes, the format read from the data; not cached.
    static RefPtr<Sprite> createWithImageData(const uint8_t* data, size_t size);

    Texture* texture() const { return m_texture.get(); }
    const Rect& textureRect() const { return m_rect; }
    // Also resets the content size to the rectangle's.
    void setTexture(RefPtr<Texture> texture, std::optional<Rect> rect = std::nullopt);
    void setTextureRect(const Rect& rect);

    void draw(Renderer& renderer, const DrawContext& context) override;

protected:
    Sprite() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

private:
    RefPtr<Texture> m_texture;
    Rect m_rect;
};

} // namespace qh
