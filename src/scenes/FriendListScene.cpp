#include "scenes/FriendListScene.h"

#include "engine/StoryState.h"

namespace qh {

RefPtr<Scene> FriendListScene::scene()
{
    return wrapInScene(create(), kTag, SceneIndexType::FriendList);
}

RefPtr<FriendListScene> FriendListScene::create()
{
    RefPtr<FriendListScene> layer(new FriendListScene);
    layer->init();
    return layer;
}

bool FriendListScene::init()
{
    return BaseScene::init();
}

} // namespace qh
