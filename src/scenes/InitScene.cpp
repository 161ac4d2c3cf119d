#include "scenes/InitScene.h"

#include "platform/stage/Director.h"

namespace qh {

RefPtr<Scene> InitScene::scene()
{
    auto scene = Scene::create();
    auto layer = create();
    scene->setTag(kTag);
    layer->setTag(kTag);
    scene->addChild(layer);
    return scene;
}

RefPtr<InitScene> InitScene::create()
{
    RefPtr<InitScene> layer(new InitScene);
    layer->init();
    return layer;
}

bool InitScene::init()
{
    setContentSize(Director::instance().visibleSize());
    return true;
}

} // namespace qh
