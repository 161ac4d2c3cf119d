/*
 * Builds a dimmed notice that takes itself off the stage at the first touch; create() runs
 * build(), which makes the label that setText() and text() rely on.
 */
#include "scenes/TapNoticeLayer.h"

#include "platform/stage/ColorLayer.h"
#include "platform/stage/Director.h"
#include "platform/stage/Label.h"

namespace qh {

RefPtr<TapNoticeLayer> TapNoticeLayer::create()
{
    RefPtr<TapNoticeLayer> layer(new TapNoticeLayer);
    layer->build();
    return layer;
}

void TapNoticeLayer::build()
{
    setContentSize(Director::instance().visibleSize());
    addChild(ColorLayer::create(Color4B { 0, 0, 0, 180 }));
    m_label = Label::create("", "sans-serif", 36);
    m_label->setColor(Color3B::white());
    m_label->setAnchorPoint(Vec2(0.5f, 0.5f));
    m_label->setPosition(320, 480);
    addChild(m_label);
    setTouchPriority(kTouchPriority);
    setSwallowTouches(SwallowTouches::Yes);
    setTouchEnabled(true);
    setScreenDialog(true);
}

void TapNoticeLayer::setText(const std::string& text)
{
    m_label->setString(text);
}

const std::string& TapNoticeLayer::text() const
{
    return m_label->string();
}

bool TapNoticeLayer::onTouchBegan(Touch&)
{
    // The parent may hold the last reference, so nothing of the layer is used after this call.
    removeFromParent();
    return true;
}

} // namespace qh
