/*
 * Finds the screen that platform answers go to; the result is a bare pointer for immediate use,
 * not for keeping.
 */
#include "app/ScreenHooks.h"

#include "platform/stage/Director.h"
#include "platform/stage/Scene.h"

namespace qh {

Node* screenOnDisplay()
{
    auto& director = Director::instance();
    if (director.isInTransition())
        return nullptr;
    Scene* scene = director.runningScene();
    if (!scene || scene->tag() == Node::kNoTag)
        return nullptr;
    return scene->childByTag(scene->tag()).get();
}

} // namespace qh
