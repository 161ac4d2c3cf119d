/*
 * Checks the director's overlay, a node that lies above whichever scene is running. Layers and
 * cards put there must get touches and wheel moves first, be drawn on top, keep their timers
 * running and outlast scene changes, until they are removed or the director is reset. Each case
 * sets the scene's content against the overlay's with priorities or z orders that differ widely,
 * to show that these do not decide between the two.
 */
#include "ImageFixtures.h"
#include "StageFixture.h"

#include "platform/stage/ColorLayer.h"
#include "platform/stage/ScrollView.h"
#include "platform/stage/backends/HeadlessBackend.h"

using namespace qh;
using namespace qh::test;

namespace {

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

class OverlayTest : public StageFixture {
protected:
    // A layer that claims every touch and counts what it gets.
    RefPtr<Layer> claimingLayer(int priority, std::vector<std::string>& journal, std::string name)
    {
        // The callbacks keep a reference to the journal, which must outlive the layer, and their
        // own copy of the name.
        auto layer = Layer::create();
        layer->setTouchPriority(priority);
        layer->setTouchCallbacks({ [&journal, name](Touch&) {
                                      journal.push_back(name + ":began");
                                      // Returning true claims the touch, so the matching end comes
                                      // to this layer and layers further down see nothing of it.
                                      return true;
                                  },
            {}, [&journal, name](Touch&) { journal.push_back(name + ":ended"); }, {} });
        layer->setTouchEnabled(true);
        return layer;
    }
};

} // namespace

TEST_F(OverlayTest, TakesTouchesBeforeTheSceneAndStaysThroughSceneChanges)
{
    std::vector<std::string> journal;
    // The scene's layer has -1000 and the overlay's 0. Later scenes go to -2000 and -3000, and the
    // overlay's layer still comes first.
    scene->addChild(claimingLayer(-1000, journal, "scene"));
    auto modal = claimingLayer(0, journal, "overlay");
    director().overlay().addChild(modal);

    director().tap(Vec2(100, 100));
    EXPECT_EQ(journal, (std::vector<std::string> { "overlay:began", "overlay:ended" }));

    // A plain replacement and a slide: the overlay's layer stays on the display and first.
    auto next = Scene::create();
    next->addChild(claimingLayer(-2000, journal, "next"));
    director().replaceScene(next);
    frames(1);
    auto last = Scene::create();
    director().replaceScene(last, { SlideFrom::Right, 0.2f });
    // Enough frames to outlast the 0.2 s slide, as the assertion below confirms; touches are off
    // until it ends.
    frames(20);
    ASSERT_FALSE(director().isInTransition());
    EXPECT_TRUE(modal->isRunning());
    journal.clear();
    last->addChild(claimingLayer(-3000, journal, "last"));
    director().tap(Vec2(10, 10));
    EXPECT_EQ(journal, (std::vector<std::string> { "overlay:began", "overlay:ended" }));

    // Gone from the overlay, the scene gets its touches back.
    modal->removeFromParent();
    journal.clear();
    director().tap(Vec2(10, 10));
    EXPECT_EQ(journal, (std::vector<std::string> { "last:began", "last:ended" }));

    director().overlay().addChild(modal);
    // A reset also empties the overlay: the layer stops running and leaves the touch dispatcher,
    // though the test still holds it.
    director().reset();
    EXPECT_FALSE(modal->isRunning());
    EXPECT_FALSE(director().touchDispatcher().isRegistered(modal.get()));
}

TEST_F(OverlayTest, IsDrawnAboveTheSceneAndRunsItsTimers)
{
    auto backend = std::make_unique<HeadlessBackend>(Size(640, 960));
    // The director takes over the backend, so the plain pointer is taken before the move.
    HeadlessBackend* headless = backend.get();
    ASSERT_TRUE(director().setBackend(std::move(backend)));
    scene->addChild(ColorLayer::create(Color4B(255, 0, 0, 255)), 1000);
    auto card = ColorLayer::create(Color4B(0, 0, 255, 255), Size(100, 100));
    card->setPosition(200, 200);
    // The card has z -5 against 1000 for the red layer, yet it has to cover it.
    director().overlay().addChild(card, -5);
    int fired = 0;
    card->scheduleOnce("tick", [&](float) { ++fired; }, 0.5f);

    frames(40);
    EXPECT_EQ(fired, 1);
    // Converts design units to frame pixels before reading, as the two may differ in scale and
    // direction.
    auto pixel = [&](Vec2 design) {
        Vec2 p = director().viewport().designToPixel(design);
        return pixelAt(headless->frame(), static_cast<int>(p.x), static_cast<int>(p.y));
    };
    // The card spans 200 to 300 both ways: (250, 250) lies on it and (400, 400) beside it.
    EXPECT_EQ(pixel(Vec2(250, 250)), kBlue);
    EXPECT_EQ(pixel(Vec2(400, 400)), kRed);
}

TEST_F(OverlayTest, AModalLayerKeepsTheWheelFromTheSceneBelowIt)
{
    auto view = ScrollView::create(Size(640, 960));
    // Taller than the view, so there is something to scroll.
    view->setContainerSize(Size(640, 3000));
    scene->addChild(view);
    frames(1);
    Vec2 before = view->contentOffset();
    auto veil = ColorLayer::create(Color4B(0, 0, 0, 128), Size(640, 480));
    // Being touch enabled is what makes the veil hold back the wheel; it needs no callbacks for
    // that.
    veil->setTouchEnabled(true);
    director().overlay().addChild(veil);

    // The veil covers the lower 480 units, so y 200 hits it and y 800 passes above it. The same
    // wheel move then does scroll the view.
    director().wheelAt(Vec2(320, 200), Vec2(0, -60));
    EXPECT_EQ(view->contentOffset(), before);
    director().wheelAt(Vec2(320, 800), Vec2(0, -60)); // above the veil
    EXPECT_NE(view->contentOffset(), before);
}
