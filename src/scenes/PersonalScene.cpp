#include "scenes/PersonalScene.h"

#include "engine/StoryState.h"

namespace qh {

RefPtr<Scene> PersonalScene::scene()
{
    return wrapInScene(create(), kTag, SceneIndexType::Personal);
}

RefPtr<PersonalScene> PersonalScene::create()
{
    RefPtr<PersonalScene> layer(new PersonalScene);
    layer->init();
    return layer;
}

bool PersonalScene::init()
{
    return BaseScene::init();
}

void PersonalScene::reloadTableView(const std::string&)
{
    BaseScene::reloadTableView();
}

} // namespace qh
