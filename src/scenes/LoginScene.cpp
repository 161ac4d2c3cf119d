#include "scenes/LoginScene.h"

#include "platform/stage/Director.h"

namespace qh {

RefPtr<Scene> LoginScene::scene()
{
    auto scene = Scene::create();
    auto layer = create();
    scene->setTag(kTag);
    layer->setTag(kTag);
    scene->addChild(layer);
    return scene;
}

RefPtr<LoginScene> LoginScene::create()
{
    RefPtr<LoginScene> layer(new LoginScene);
    layer->init();
    return layer;
}

bool LoginScene::init()
{
    setContentSize(Director::instance().visibleSize());
    return true;
}

} // namespace qh
