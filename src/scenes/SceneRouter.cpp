/*
 * Carries the engine's requests to the screens. Reload requests go to the screen BaseScene reports
 * at that moment and do nothing when there is none, while the show functions build a new scene and
 * have the director replace the running one with it.
 */
#include "scenes/SceneRouter.h"

#include "platform/stage/Director.h"
#include "platform/stage/Scene.h"
#include "scenes/PersonalScene.h"
#include "scenes/ProfileScene.h"
#include "scenes/WallScene.h"

#include <string>

namespace qh {

SceneRouter& SceneRouter::instance()
{
    static SceneRouter router;
    return router;
}

void SceneRouter::install()
{
    ScreenRouter::install(&instance());
}

std::optional<int> SceneRouter::framedScreenTag()
{
    BaseScene* screen = BaseScene::getInstance();
    if (!screen)
        return std::nullopt;
    return screen->tag();
}

void SceneRouter::reloadTableView()
{
    if (BaseScene* screen = BaseScene::getInstance())
        screen->reloadTableView();
}

void SceneRouter::reloadTableView(std::string_view text)
{
    // The cast gives null both when there is no screen and when it is not the chat; the text is
    // then dropped.
    if (auto* chat = dynamic_cast<PersonalScene*>(BaseScene::getInstance()))
        chat->reloadTableView(std::string(text));
}

void SceneRouter::showNewWallScene()
{
    Director::instance().replaceScene(WallScene::scene());
}

void SceneRouter::showNewPersonalScene()
{
    Director::instance().replaceScene(PersonalScene::scene());
}

void SceneRouter::showNewProfileScene(int argument)
{
    Director::instance().replaceScene(ProfileScene::scene(argument));
}

} // namespace qh
