#include "scenes/WallScene.h"

#include "engine/StoryState.h"

namespace qh {

RefPtr<Scene> WallScene::scene()
{
    return wrapInScene(create(), kTag, SceneIndexType::Wall);
}

RefPtr<WallScene> WallScene::create()
{
    RefPtr<WallScene> layer(new WallScene);
    layer->init();
    return layer;
}

bool WallScene::init()
{
    return BaseScene::init();
}

} // namespace qh
