#include "scenes/MessageListScene.h"

#include "engine/StoryState.h"

namespace qh {

RefPtr<Scene> MessageListScene::scene()
{
    return wrapInScene(create(), kTag, SceneIndexType::MessageList);
}

RefPtr<MessageListScene> MessageListScene::create()
{
    RefPtr<MessageListScene> layer(new MessageListScene);
    layer->init();
    return layer;
}

bool MessageListScene::init()
{
    return BaseScene::init();
}

} // namespace qh
