#include "scenes/NewsScene.h"

#include "engine/StoryState.h"

namespace qh {

RefPtr<Scene> NewsScene::scene()
{
    return wrapInScene(create(), kTag, SceneIndexType::News);
}

RefPtr<NewsScene> NewsScene::create()
{
    RefPtr<NewsScene> layer(new NewsScene);
    layer->init();
    return layer;
}

bool NewsScene::init()
{
    return BaseScene::init();
}

} // namespace qh
