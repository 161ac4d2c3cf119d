#include "scenes/CoutionScene.h"

#include "platform/stage/Director.h"

namespace qh {

RefPtr<Scene> CoutionScene::scene()
{
    auto scene = Scene::create();
    auto layer = create();
    scene->setTag(kTag);
    layer->setTag(kTag);
    scene->addChild(layer);
    return scene;
}

RefPtr<CoutionScene> CoutionScene::create()
{
    RefPtr<CoutionScene> layer(new CoutionScene);
    layer->init();
    return layer;
}

bool CoutionScene::init()
{
    setContentSize(Director::instance().visibleSize());
    return true;
}

} // namespace qh
