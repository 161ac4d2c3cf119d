/*
 * Shows a white disclaimer on black and moves on to the login screen at the first touch. If the
 * scenario reports a reset, a dialog says so once the screen has finished entering. The touch
 * handler and the transition share m_leaving, which lets the change of screen happen once per
 * instance.
 */
#include "scenes/CoutionScene.h"

#include "app/DeviceAccess.h"
#include "engine/LmSenario.h"
#include "platform/stage/ColorLayer.h"
#include "platform/stage/Director.h"
#include "platform/stage/Label.h"
#include "scenes/LoginScene.h"
#include "scenes/SceneArt.h"
#include "foundation/UiText.h"

namespace qh {

RefPtr<Scene> CoutionScene::scene()
{
    return sceneWithLayer(create(), kTag);
}

RefPtr<CoutionScene> CoutionScene::create()
{
    RefPtr<CoutionScene> layer(new CoutionScene);
    layer->init();
    return layer;
}

bool CoutionScene::init()
{
    const Size visible = Director::instance().visibleSize();
    setContentSize(visible);
    addChild(ColorLayer::create(Color4B { 0, 0, 0, 255 }));
    auto text = Label::create(uiText(kDisclaimer), "Courier New", 26, Size(visible.width - 32, 0), TextAlignment::Left);
    text->setColor(Color3B::white());
    text->setAnchorPoint(Vec2(0, 0.5f));
    text->setPosition(16, visible.height / 2);
    addChild(text, kTextZ);
    setTouchEnabled(true);
    return true;
}

void CoutionScene::onEnterTransitionFinished()
{
    Layer::onEnterTransitionFinished();
    // hasInstance is asked first, so that getInstance is not called merely to look at the flag
    // when no scenario exists yet.
    if (LmSenario::hasInstance() && LmSenario::getInstance()->wasReset)
        DeviceAccess::showDialogOK(uiText(kResetNotice), kResetDialogTag);
}

bool CoutionScene::onTouchBegan(Touch&)
{
    makeTransitionLoginScene();
    return true;
}

void CoutionScene::makeTransitionLoginScene()
{
    // A second finger in the same frame must not build a second nickname screen.
    if (m_leaving)
        return;
    m_leaving = true;
    Director::instance().replaceScene(LoginScene::scene());
}

} // namespace qh
