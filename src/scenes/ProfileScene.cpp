#include "scenes/ProfileScene.h"

#include "engine/StoryState.h"

namespace qh {

RefPtr<Scene> ProfileScene::scene(int argument)
{
    return wrapInScene(create(argument), kTag, SceneIndexType::Profile);
}

RefPtr<ProfileScene> ProfileScene::create(int argument)
{
    RefPtr<ProfileScene> layer(new ProfileScene);
    (void)argument;
    layer->init();
    return layer;
}

bool ProfileScene::init()
{
    return BaseScene::init();
}

} // namespace qh
