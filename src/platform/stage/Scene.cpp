/*
 * Sizes each scene once, at construction, from the director's visible size.
 */
#include "platform/stage/Scene.h"

#include "platform/stage/Director.h"

namespace qh {

Scene::Scene()
{
    setContentSize(Director::instance().visibleSize());
}

} // namespace qh
