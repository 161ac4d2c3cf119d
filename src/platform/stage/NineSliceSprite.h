#pragma once

#include "platform/stage/Node.h"
#include "platform/stage/Texture.h"

#include <string_view>

namespace qh {

// A texture rectangle stretched to any size by its centre: the corners keep their size, the
// edges stretch along one axis. The inset rectangle is the centre, relative to the rectangle.
class NineSliceSprite : public Node {
public:
    static RefPtr<NineSliceSprite> create(std::string_view fileName, const Rect& rect, const Rect& insets);
    static RefPtr<NineSliceSprite> createWithTexture(RefPtr<Texture> texture, const Rect& rect, const Rect& insets);

    // The drawn size (the content size); starts as the rectangle's size.
    void setPreferredSize(Size size) { setContentSize(size); }
    Size preferredSize() const { return contentSize(); }
    const Rect& insets() const { return m_insets; }
    Texture* texture() const { return m_texture.get(); }

    void draw(Renderer& renderer, const DrawContext& context) override;

private:
    NineSliceSprite(RefPtr<Texture> texture, const Rect& rect, const Rect& insets);
    RefPtr<Texture> m_texture;
    Rect m_rect;
    Rect m_insets;
};

} // namespace qh
