/*
 * Checks who receives a touch and in what order: plain layers, menus, and menus inside a scroll
 * view. A touch is offered to handlers from the lowest priority number up, and a handler claims it
 * by returning true from its began callback. Claimers get the later events, and one that also
 * swallows ends the search. The recording handlers write to a list in the fixture, which the tests
 * compare as a whole.
 */
#include "StageFixture.h"

#include "platform/stage/Menu.h"
#include "platform/stage/ScrollView.h"

using namespace qh;
using namespace qh::test;

namespace {
class TouchTest : public StageFixture {
protected:
    // A handler that records its name for every event and claims when told to.
    RefPtr<Layer> handler(const std::string& name, int priority, bool claims, SwallowTouches swallow)
    {
        auto layer = Layer::create();
        layer->setTouchPriority(priority);
        layer->setSwallowTouches(swallow);
        // The callbacks hold copies of the name and the claim flag, because the parameters are
        // gone when touches arrive. The list is reached through the fixture.
        layer->setTouchCallbacks({
            [=, this](Touch&) {
                // Logged before the answer, so a handler that passes on the touch shows up too.
                events.push_back(name + ":began");
                return claims;
            },
            [=, this](Touch&) { events.push_back(name + ":moved"); },
            [=, this](Touch&) { events.push_back(name + ":ended"); },
            [=, this](Touch&) { events.push_back(name + ":cancelled"); },
        });
        layer->setTouchEnabled(true);
        scene->addChild(layer);
        return layer;
    }
    std::vector<std::string> events;
};

// Takes itself off the scene in the middle of its own began callback and reports whether it was
// destroyed before that callback ended.
class SelfRemoving : public Layer {
public:
    static RefPtr<SelfRemoving> create(bool& destroyed, bool& destroyedInside)
    {
        return RefPtr<SelfRemoving>(new SelfRemoving(destroyed, destroyedInside));
    }
    // Writes through a reference to a variable of the test, which is still there after the layer
    // is gone.
    ~SelfRemoving() override { m_destroyed = true; }
    bool onTouchBegan(Touch&) override
    {
        removeFromParent(); // the scene held the only reference
        // Whoever delivers the touch must hold a reference during the call, or this line would
        // already run on a destroyed layer.
        m_destroyedInside = m_destroyed;
        return true;
    }

private:
    SelfRemoving(bool& destroyed, bool& destroyedInside)
        : m_destroyed(destroyed)
        , m_destroyedInside(destroyedInside)
    {
        setTouchEnabled(true);
    }
    bool& m_destroyed;
    bool& m_destroyedInside;
};
} // namespace

TEST_F(TouchTest, LowerPriorityRunsFirstAndTheLatestAmongEqualsLeads)
{
    // No handler claims the touch, so it is offered to all four, and their swallow setting has no
    // effect.
    handler("zero", 0, false, SwallowTouches::Yes);
    handler("menuA", -128, false, SwallowTouches::Yes);
    handler("menuB", -128, false, SwallowTouches::Yes);
    handler("notice", -129, false, SwallowTouches::Yes);
    director().tap(Vec2(10, 10));
    EXPECT_EQ(events, (std::vector<std::string> { "notice:began", "menuB:began", "menuA:began", "zero:began" }));
}

TEST_F(TouchTest, ClaimersGetTheRestOfTheTouchAndASwallowingClaimerHidesIt)
{
    handler("low", 0, true, SwallowTouches::Yes);
    handler("watcher", -10, true, SwallowTouches::No);
    // Set to swallow but returns false: swallowing counts only together with a claim, so the touch
    // goes on to the others.
    handler("passer", -20, false, SwallowTouches::Yes);
    director().touchBegan(Vec2(1, 1));
    director().touchMoved(Vec2(2, 2));
    director().touchEnded(Vec2(3, 3));
    EXPECT_EQ(events, (std::vector<std::string> { "passer:began", "watcher:began", "low:began", "watcher:moved", "low:moved", "watcher:ended", "low:ended" }));

    events.clear();
    handler("swallower", -30, true, SwallowTouches::Yes);
    director().tap(Vec2(1, 1));
    // It runs first at -30, claims and swallows, so the earlier three see nothing. A tap has no
    // move event.
    EXPECT_EQ(events, (std::vector<std::string> { "swallower:began", "swallower:ended" }));
}

TEST_F(TouchTest, HandlersOffTheDisplayOrHiddenTakeNothing)
{
    // Both handlers would claim the touch if asked. One stays in the scene unseen; the other is
    // still referenced here but no longer in the scene.
    auto hidden = handler("hidden", 0, true, SwallowTouches::Yes);
    auto removed = handler("removed", 0, true, SwallowTouches::Yes);
    hidden->setVisible(false);
    removed->removeFromParent();
    director().tap(Vec2(1, 1));
    EXPECT_TRUE(events.empty());
}

TEST_F(TouchTest, AHandlerThatRemovesItselfLivesUntilItReturns)
{
    bool destroyed = false;
    // Starts as true, so it can be false at the end only if the callback really ran.
    bool destroyedInside = true;
    handler("below", 10, true, SwallowTouches::Yes); // a button under a notice
    // The reference returned by create ends with this statement, which leaves the scene as the
    // only owner.
    scene->addChild(SelfRemoving::create(destroyed, destroyedInside));
    handler("after", 0, false, SwallowTouches::Yes); // registered later: runs first
    director().touchBegan(Vec2(5, 5));
    director().touchEnded(Vec2(5, 5));
    EXPECT_FALSE(destroyedInside);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(events, (std::vector<std::string> { "after:began" })) << "its claim still swallows the touch";
}

TEST_F(TouchTest, BorderPixelsAreDroppedAndTheRestMapToDesignSpace)
{
    director().frameResized(Size(1280, 960)); // wider than 2:3: borders left and right
    auto layer = handler("all", 0, true, SwallowTouches::Yes);
    // A point outside the design area; it stays unchanged as long as no touch is delivered.
    Vec2 seen { -1, -1 };
    layer->setTouchBegan([&](Touch& t) {
        seen = t.location;
        return true;
    });
    // At this size the picture is 640 wide with a border of 320 on each side, so x = 100 is in the
    // border. Every press uses a new pointer number, as none of them is released.
    director().pointerDown(0, Vec2(100, 500));
    EXPECT_EQ(seen, Vec2(-1, -1));
    director().pointerDown(1, Vec2(330, 940));
    // 330 - 320 = 10. Pixels count from the top and design points from the bottom, so 960 - 940 =
    // 20.
    EXPECT_EQ(seen, Vec2(10, 20));
    director().frameResized(Size(320, 960)); // narrower: half scale, borders top and bottom
    director().pointerDown(2, Vec2(160, 480));
    // The picture is 480 pixels high and ends at pixel 720, so (720 - 480) / 0.5 = 480, and 160 /
    // 0.5 = 320.
    EXPECT_EQ(seen, Vec2(320, 480));
}

namespace {
class MenuTest : public StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        auto normal = Node::create();
        normal->setContentSize(Size(100, 50));
        auto selected = Node::create();
        selected->setContentSize(Size(100, 50));
        // Records the tag of the item passed in, which shows that the callback gets the right
        // sender.
        item = MenuItem::create(normal, selected, [this](MenuItem& sender) { fired.push_back(sender.tag()); });
        item->setTag(4);
        item->setPosition(200, 100); // centred: covers (150, 75) to (250, 125)
        menu = Menu::create({ item });
        scene->addChild(menu);
    }
    RefPtr<MenuItem> item;
    RefPtr<Menu> menu;
    std::vector<int> fired;
};
} // namespace

TEST_F(MenuTest, ItemsFireForTapsInsideTheirBoundsOnly)
{
    struct Case {
        const char* name;
        Vec2 began;
        Vec2 ended;
        bool fires;
    };
    // The edge belongs to the item: its lower left corner (150, 75) fires, while x = 149 does not.
    // A touch fires only if it also ends on the item.
    const Case cases[] = {
        { "inside", { 200, 100 }, { 200, 100 }, true },
        { "on the edge", { 150, 75 }, { 150, 75 }, true },
        { "outside", { 149, 100 }, { 149, 100 }, false },
        { "moved off before the end", { 200, 100 }, { 300, 100 }, false },
    };
    for (const auto& c : cases) {
        fired.clear();
        director().touchBegan(c.began);
        director().touchMoved(c.ended);
        director().touchEnded(c.ended);
        EXPECT_EQ(fired.size(), c.fires ? 1u : 0u) << c.name;
    }
    // The last case fires nothing, so the list is still empty here and must then hold just this
    // tap.
    director().tap(Vec2(200, 100));
    EXPECT_EQ(fired, std::vector<int> { 4 });
}

TEST_F(MenuTest, InAClippingScrollViewOnlyTheShownPartTakesTaps)
{
    // A 300 x 100 view at (100, 50) whose content holds the item half scrolled out of view.
    auto view = ScrollView::create(Size(300, 100));
    view->setPosition(100, 50);
    view->setContainerSize(Size(300, 400));
    // The menu still sits in the scene from the setup and has to leave it before it can go into
    // the container.
    menu->removeFromParent();
    menu->setPosition(-100, 0); // the item covers (50, 75) to (150, 125) in the content
    view->container()->addChild(menu);
    scene->addChild(view);
    view->setContentOffset(Vec2(0, 0)); // the item is at (150, 125) to (250, 175); the view's top is 150
    struct Case {
        const char* name;
        Vec2 at;
        bool fires;
        Clipping clipping;
    };
    // The item spans y 125 to 175 and the view ends at 150, so 140 is on the shown part and 160 on
    // the cut one. With clipping off the same point at 160 fires.
    const Case cases[] = {
        { "shown part", { 200, 140 }, true, Clipping::On },
        { "part above the view", { 200, 160 }, false, Clipping::On },
        { "part above a view that does not clip", { 200, 160 }, true, Clipping::Off },
    };
    for (const Case& c : cases) {
        fired.clear();
        view->setClipping(c.clipping);
        director().tap(c.at);
        EXPECT_EQ(fired.size(), c.fires ? 1u : 0u) << c.name;
    }
}

TEST_F(MenuTest, SelectedImageShowsWhileTheTouchIsOnTheItem)
{
    director().touchBegan(Vec2(200, 100));
    EXPECT_TRUE(item->isSelected());
    EXPECT_TRUE(item->selectedImage()->isVisible());
    EXPECT_FALSE(item->normalImage()->isVisible());
    director().touchMoved(Vec2(400, 100));
    // The highlight goes as soon as the touch leaves the item, without waiting for the release.
    EXPECT_FALSE(item->isSelected());
    director().touchEnded(Vec2(400, 100));
    EXPECT_TRUE(item->normalImage()->isVisible());
}

TEST_F(MenuTest, DisabledItemsAndMenusLetTouchesThrough)
{
    std::vector<std::string> below;
    auto under = Layer::create();
    under->setTouchBegan([&](Touch&) {
        below.push_back("began");
        // Declines the touch, so this layer only counts the taps that get past the menu.
        return false;
    });
    under->setTouchEnabled(true);
    scene->addChild(under, -1);

    item->setEnabled(false);
    director().tap(Vec2(200, 100));
    // The item is enabled again before the menu is disabled, so each tap tests one switch alone.
    item->setEnabled(true);
    menu->setEnabled(false);
    director().tap(Vec2(200, 100));
    menu->setEnabled(true);
    director().tap(Vec2(200, 100)); // swallowed by the menu
    // One entry for the disabled item and one for the disabled menu; the third tap stops at the
    // menu and is the only one to fire the item.
    EXPECT_EQ(below.size(), 2u);
    EXPECT_EQ(fired, std::vector<int> { 4 });
}
