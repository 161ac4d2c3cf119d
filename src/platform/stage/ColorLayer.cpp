/*
 * Fills the layer's own rectangle with the colour and opacity the visit has worked out for it.
 */
#include "platform/stage/ColorLayer.h"

#include "platform/stage/Renderer.h"

namespace qh {

RefPtr<ColorLayer> ColorLayer::create(Color4B color, Size size)
{
    return RefPtr<ColorLayer>(new ColorLayer(color, size));
}

ColorLayer::ColorLayer(Color4B color, Size size)
{
    setColor(color.rgb());
    setOpacity(color.a);
    setCascadeColor(Cascade::Off);
    setCascadeOpacity(Cascade::Off);
    // A size of 0 x 0 leaves the content size that Layer set.
    if (size.width > 0 || size.height > 0)
        setContentSize(size);
}

void ColorLayer::draw(Renderer& renderer, const DrawContext& context)
{
    // The rectangle starts at the local origin; context.world places it on screen.
    renderer.fillRect(context.world, Rect(Vec2(), contentSize()),
        Color4B { context.color.r, context.color.g, context.color.b, context.opacity });
}

} // namespace qh
