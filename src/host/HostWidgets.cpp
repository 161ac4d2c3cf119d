/*
 * Creates the text and buttons shared by the host's panels. A button is a coloured box with a
 * label as its child, so moving or removing the box takes the text along.
 */
#include "host/HostWidgets.h"

#include "platform/stage/ColorLayer.h"
#include "platform/stage/Label.h"

namespace qh::hostui {

RefPtr<ColorLayer> makeButton(const Rect& rect, std::string text, float fontSize)
{
    auto button = ColorLayer::create(kButton, rect.size);
    button->setPosition(rect.origin);
    // The child's rectangle starts at 0, 0 because it is relative to the button, not to the
    // screen.
    button->addChild(makeText(Rect(0, 0, rect.size.width, rect.size.height), std::move(text), fontSize, kWhite));
    return button;
}

RefPtr<Label> makeText(const Rect& rect, std::string text, float fontSize, Color3B colour)
{
    auto label = Label::create(std::move(text), kFont, fontSize, rect.size, TextAlignment::Center, VerticalAlignment::Center);
    label->setColor(colour);
    // The label is placed by its centre: a rectangle of (80, 440, 480, 175) gives (320, 527.5).
    label->setPosition(rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2);
    return label;
}

} // namespace qh::hostui
