#pragma once

#include "platform/stage/Layer.h"

namespace qh {

// A filled rectangle (backgrounds, dimmers, cards). Its colour and opacity are its fill's: they
// do not cascade to its children, so a transparent layer can hold visible content.
class ColorLayer : public Layer {
public:
    // Screen-sized when size is 0 x 0.
    static RefPtr<ColorLayer> create(Color4B color, Size size = {});

    void draw(Renderer& renderer, const DrawContext& context) override;

protected:
    ColorLayer(Color4B color, Size size);
};

} // namespace qh
