/*
 * Keeps the ordered table of pages and moves the Director from one page to another. showPage
 * builds the chosen page as a new scene, has addChrome put the bars, title and buttons on it, and
 * hands it to the Director. The buttons call showPage again with a neighbouring index, so moving
 * back to a page builds it afresh.
 */
#include "GalleryArt.h"
#include "GalleryPages.h"

#include "platform/stage/ColorLayer.h"
#include "platform/stage/Director.h"
#include "platform/stage/Label.h"
#include "platform/stage/Menu.h"
#include "platform/stage/Sprite.h"

namespace qh::gallery {

// Filled on the first call and kept for the run. artworkAvailable is asked just that once, so main
// sets the resource root before anything calls this.
const std::vector<GalleryPage>& galleryPages()
{
    static const std::vector<GalleryPage> pages = [] {
        std::vector<GalleryPage> list = {
            { "1-nodes", "Nodes and sprites", buildNodesPage, nullptr },
            { "2-labels", "Labels", buildLabelsPage, nullptr },
            { "3-menus-actions", "Menus, actions, timers", buildMenusPage, poseMenusPage },
            { "4-tables", "Table and scroll views", buildTablesPage, poseTablesPage },
            { "5-input-zoom", "Edit boxes and zoom", buildInputPage, poseInputPage },
        };
        if (artworkAvailable())
            list.push_back({ "6-artwork", "Game artwork", buildArtworkPage, nullptr });
        return list;
    }();
    return pages;
}

// An index past the end does nothing. The first scene starts without a slide whatever the
// direction is.
void showPage(size_t index, int direction)
{
    auto& pages = galleryPages();
    if (index >= pages.size())
        return;
    auto scene = pages[index].build();
    addChrome(*scene, index);
    auto& director = Director::instance();
    if (!director.runningScene())
        director.runWithScene(scene);
    else if (direction == 0)
        director.replaceScene(scene);
    else
        director.replaceScene(scene, { direction > 0 ? SlideFrom::Right : SlideFrom::Left, 0.2f });
}

namespace {
RefPtr<MenuItem> navigationButton(const std::string& text, std::function<void()> action)
{
    // The label is a child of the face, so the 0.6 scale shrinks both: 240 x 72 becomes 144 x
    // 43.2, and (120, 36) stays the middle.
    auto makeFace = [&](bool pressed) {
        auto face = Sprite::createWithTexture(GalleryArt::button(pressed));
        face->setScale(0.6f);
        auto label = Label::create(text, "CourierNewPS-BoldMT", 40);
        label->setPosition(120, 36);
        face->addChild(label);
        return face;
    };
    return MenuItem::create(makeFace(false), makeFace(true), [action](MenuItem&) { action(); });
}
} // namespace

// The bars cover y 864 to 960 and 0 to 80, which leaves pages the space between. z 50 and 51 put
// them over page content; the nodes page goes up to z 4.
void addChrome(Scene& scene, size_t index)
{
    auto& pages = galleryPages();
    auto bar = ColorLayer::create(Color4B { 38, 50, 72, 255 }, Size(640, 96));
    bar->setPosition(0, 864);
    scene.addChild(bar, 50);
    auto title = Label::create(pages[index].title, "CourierNewPS-BoldMT", 34);
    title->setColor(Color3B::white());
    title->setPosition(320, 912);
    scene.addChild(title, 51);

    auto footer = ColorLayer::create(Color4B { 38, 50, 72, 255 }, Size(640, 80));
    scene.addChild(footer, 50);
    // Index 0 is a case of its own because a size_t cannot go below zero. With five pages it leads
    // to 4, and Next from 4 gives (4 + 1) % 5 = 0.
    auto prev = navigationButton("< Prev", [index] { showPage(index == 0 ? galleryPages().size() - 1 : index - 1, -1); });
    prev->setPosition(90, 40);
    auto next = navigationButton("Next >", [index] { showPage((index + 1) % galleryPages().size(), 1); });
    next->setPosition(550, 40);
    auto menu = Menu::create({ prev, next });
    scene.addChild(menu, 51);
    auto counter = Label::create(std::to_string(index + 1) + " / " + std::to_string(pages.size()), "Courier New", 28);
    counter->setColor(Color3B::white());
    counter->setPosition(320, 40);
    scene.addChild(counter, 51);
}

} // namespace qh::gallery
