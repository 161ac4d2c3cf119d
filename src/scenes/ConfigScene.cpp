#include "scenes/ConfigScene.h"

#include "engine/StoryState.h"

namespace qh {

RefPtr<Scene> ConfigScene::scene()
{
    return wrapInScene(create(), kTag, SceneIndexType::Config);
}

RefPtr<ConfigScene> ConfigScene::create()
{
    RefPtr<ConfigScene> layer(new ConfigScene);
    layer->init();
    return layer;
}

bool ConfigScene::init()
{
    return BaseScene::init();
}

} // namespace qh
