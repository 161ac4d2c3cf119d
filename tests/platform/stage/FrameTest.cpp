// The director draws a frame only when something on the display changed, and tells the loop how
// long it may sleep. A frame left undrawn must show what drawing it would show.

#include "ImageFixtures.h"
#include "StageFixture.h"

#include "platform/core/MainThreadQueue.h"
#include "platform/stage/ColorLayer.h"
#include "platform/stage/Label.h"
#include "platform/stage/LineNode.h"
#include "platform/stage/MoveTo.h"
#include "platform/stage/ScrollView.h"
#include "platform/stage/Sprite.h"
#include "platform/stage/backends/HeadlessBackend.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

using namespace qh;
using namespace qh::test;

namespace {

class FrameTest : public StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        auto backend = std::make_unique<HeadlessBackend>(Size(160, 240));
        headless = backend.get();
        ASSERT_TRUE(director().setBackend(std::move(backend)));
        scene->addChild(ColorLayer::create(Color4B { 255, 255, 255, 255 }));
        block = ColorLayer::create(Color4B { 200, 0, 0, 255 }, Size(100, 100));
        block->setPosition(40, 40);
        scene->addChild(block);
        label = Label::create("1", "Courier New", 60, Size(200, 80)); // a fixed box: text changes keep its size
        label->setColor(Color3B::black());
        label->setPosition(320, 800);
        scene->addChild(label);
        line = LineNode::create(Vec2(0, 600), Vec2(640, 600), 4, Color4B { 0, 0, 255, 255 });
        scene->addChild(line);
        sprite = Sprite::createWithTexture(Texture::create(paint(8, 8, [](int x, int) { return x < 4 ? 0xFF00FF00u : 0xFF000000u; })));
        sprite->setScale(10);
        sprite->setPosition(500, 200);
        scene->addChild(sprite);
        auto container = Node::create();
        container->setContentSize(Size(200, 900));
        for (int i = 0; i < 9; ++i) {
            auto stripe = ColorLayer::create(Color4B { uint8_t(i * 25), 120, 0, 255 }, Size(200, 100));
            stripe->setPosition(0, float(i * 100));
            container->addChild(stripe);
        }
        scroll = ScrollView::create(Size(200, 300), container);
        scroll->setPosition(400, 300);
        scene->addChild(scroll);
        frames(2);
    }

    // Draws the frame anyway: whether the picture on show was already this one.
    bool shownIsCurrent()
    {
        SDL_Surface* frame = headless->frame();
        std::vector<uint8_t> shown(static_cast<uint8_t*>(frame->pixels), static_cast<uint8_t*>(frame->pixels) + frame->h * frame->pitch);
        director().render();
        return std::memcmp(shown.data(), frame->pixels, shown.size()) == 0;
    }
    // One frame: whether it drew.
    bool stepDraws()
    {
        uint64_t before = director().drawnFrames();
        director().step(1.0f / 60);
        return director().drawnFrames() != before;
    }

    HeadlessBackend* headless = nullptr;
    RefPtr<ColorLayer> block;
    RefPtr<Label> label;
    RefPtr<LineNode> line;
    RefPtr<Sprite> sprite;
    RefPtr<ScrollView> scroll;
};

} // namespace

TEST_F(FrameTest, EveryChangeOnTheDisplayIsDrawnAndAStillSceneIsNot)
{
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const std::vector<Change> changes = {
        { "move", [&] { block->setPosition(60, 40); } },
        { "scale", [&] { block->setScaleX(1.5f); } },
        { "turn", [&] { block->setRotation(30); } },
        { "anchor", [&] { block->setAnchorPoint(Vec2(0.5f, 0.5f)); } },
        { "resize", [&] { block->setContentSize(Size(50, 120)); } },
        { "hide", [&] { block->setVisible(false); } },
        { "fade", [&] { block->setOpacity(100); } },
        { "tint", [&] { sprite->setColor(Color3B { 255, 0, 0 }); } },
        { "text of the same size", [&] { label->setString("2"); } },
        { "text placed lower in its box", [&] { label->setVerticalAlignment(VerticalAlignment::Bottom); } },
        { "line", [&] { line->setSegment(Vec2(0, 620), Vec2(640, 560), 4); } },
        { "texture rectangle", [&] { sprite->setTextureRect(Rect(4, 0, 4, 8)); } },
        { "scroll", [&] { scroll->setContentOffset(Vec2(0, -250)); } },
        { "clipping", [&] { scroll->setClipping(Clipping::Off); } },
        { "child added", [&] { block->addChild(ColorLayer::create(Color4B { 0, 0, 0, 255 }, Size(20, 20))); } },
        { "child removed", [&] { sprite->removeFromParent(); } },
        { "z order", [&] { block->setLocalZOrder(10); } },
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        SetUp(); // the same scene afresh
        EXPECT_FALSE(stepDraws()) << "a still scene";
        EXPECT_GT(director().secondsUntilNextFrame(), 1e6);
        change.apply();
        EXPECT_EQ(director().secondsUntilNextFrame(), 0);
        EXPECT_TRUE(stepDraws());
        EXPECT_TRUE(shownIsCurrent());
        EXPECT_FALSE(stepDraws()) << "drawn once";
    }

    // Off the display a change draws nothing, and setting what is already set is no change.
    auto offDisplay = ColorLayer::create(Color4B { 0, 0, 0, 255 }, Size(10, 10));
    offDisplay->setPosition(5, 5);
    block->setPosition(block->position());
    label->setString("1");
    EXPECT_FALSE(stepDraws());
    EXPECT_TRUE(shownIsCurrent());
}

TEST_F(FrameTest, ActionsDrawEveryFrameUntilTheyEnd)
{
    block->runAction(MoveTo::create(0.5f, Vec2(200, 40)));
    int drawn = 0;
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(director().secondsUntilNextFrame(), 0);
        drawn += stepDraws();
        EXPECT_TRUE(shownIsCurrent());
    }
    EXPECT_EQ(drawn, 30);
    EXPECT_EQ(block->position(), Vec2(200, 40));
    EXPECT_FALSE(stepDraws());
}

TEST_F(FrameTest, TheLoopMaySleepUntilTheNextTimerOrUntilAnEvent)
{
    int runs = 0;
    block->schedule("tick", [&](float) { ++runs; }, 1.0f);
    frames(30);
    EXPECT_NEAR(director().secondsUntilNextFrame(), 0.5, 1e-3);
    // The loop catches up the time it slept: the timer runs once, on time, and nothing is drawn.
    uint64_t drawn = director().drawnFrames();
    director().catchUp(0.5f);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(director().drawnFrames(), drawn);
    EXPECT_NEAR(director().secondsUntilNextFrame(), 1.0, 1e-3);

    // A timer off the display does not wake the loop; a per-frame update keeps frames coming.
    auto away = Node::create();
    away->schedule("soon", [](float) { }, 0.1f);
    EXPECT_NEAR(director().secondsUntilNextFrame(), 1.0, 1e-3);
    block->scheduleUpdate();
    EXPECT_EQ(director().secondsUntilNextFrame(), 0);
    EXPECT_FALSE(stepDraws()) << "an update that changes nothing draws nothing";
    block->unscheduleUpdate();

    // Work that is waiting needs a frame now: a task from another thread, a scene to show.
    std::thread worker([] { MainThreadQueue::instance().post([] { }); });
    worker.join();
    EXPECT_EQ(director().secondsUntilNextFrame(), 0);
    director().step(0);
    EXPECT_GT(director().secondsUntilNextFrame(), 0.5);
    director().replaceScene(Scene::create());
    EXPECT_EQ(director().secondsUntilNextFrame(), 0);
}

TEST_F(FrameTest, AnActionATaskStartsAfterASleepBeginsWithAnOrdinaryFrame)
{
    block->schedule("tick", [](float) { }, 1.0f);
    ASSERT_GT(director().secondsUntilNextFrame(), 0.9);
    // Asleep for 0.8 s, woken by a task (an answer from the network) that starts a 0.5 s move.
    std::thread worker([&] { MainThreadQueue::instance().post([&] { block->runAction(MoveTo::create(0.5f, Vec2(140, 40))); }); });
    worker.join();
    director().catchUp(0.8f);
    director().step(1.0f / 60);
    EXPECT_NEAR(block->position().x, 40 + 100.0f / 30, 0.5f) << "one frame of the move, not the whole sleep";
}

TEST_F(FrameTest, StoppedTheLoopSleepsUntilAnEventAndAnExposedFrameIsDrawnAgain)
{
    block->schedule("tick", [](float) { }, 1.0f);
    director().stopAnimation();
    EXPECT_TRUE(std::isinf(director().secondsUntilNextFrame()));
    EXPECT_FALSE(stepDraws());

    // Uncovered while in the background: the same picture is drawn again at once.
    director().frameExposed();
    EXPECT_EQ(director().secondsUntilNextFrame(), 0);
    EXPECT_TRUE(stepDraws());
    EXPECT_TRUE(std::isinf(director().secondsUntilNextFrame()));

    director().startAnimation();
    EXPECT_NEAR(director().secondsUntilNextFrame(), 1.0, 1e-3);
}
