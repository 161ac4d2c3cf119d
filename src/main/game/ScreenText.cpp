/*
 * Collects label texts by walking the running scene and then the platform overlay, each node
 * before its children, so an absent scene still leaves the overlay's texts.
 */
#include "ScreenText.h"

#include "platform/stage/Director.h"
#include "platform/stage/Label.h"
#include "platform/stage/Scene.h"

namespace qh::game {

namespace {

void collect(Node& node, const Rect& screen, std::vector<std::string>& out)
{
    // An invisible node hides its whole subtree, so its children are not visited.
    if (!node.isVisible())
        return;
    if (auto* label = dynamic_cast<Label*>(&node)) {
        Rect box = label->worldBoundingBox();
        // The boxes must truly overlap: a label that merely touches the screen's edge does not
        // count. One with zero opacity is skipped too, but its children are still searched.
        bool inside = box.maxX() > screen.minX() && box.minX() < screen.maxX() && box.maxY() > screen.minY()
            && box.minY() < screen.maxY();
        if (inside && !label->string().empty() && label->displayedOpacity() > 0)
            out.push_back(label->string());
    }
    for (const auto& child : node.children())
        collect(*child, screen, out);
}

} // namespace

std::vector<std::string> textsOnScreen()
{
    std::vector<std::string> out;
    auto& director = Director::instance();
    Size size = director.visibleSize();
    Rect screen(0, 0, size.width, size.height);
    if (Scene* scene = director.runningScene())
        collect(*scene, screen, out);
    // The platform's dialogs and banners are drawn above the scene.
    collect(director.overlay(), screen, out);
    return out;
}

} // namespace qh::game
