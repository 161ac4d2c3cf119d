/*
 * Follows the director through scene changes and single frames. Probe layers write each lifecycle
 * hook into a shared journal, so the tests can compare the exact order in which the old scene
 * leaves and the new one enters. Replacing a scene only records the wish; the following steps
 * carry it out, at once or as a slide.
 */
#include "StageFixture.h"

#include "platform/core/MainThreadQueue.h"

#include <thread>

using namespace qh;
using namespace qh::test;

namespace {
// Adds the journal the probes write to. Tests clear it after setting up, so it holds only the
// hooks of the change under test.
class DirectorTest : public StageFixture {
protected:
    // A scene holding a probe layer, so the journal shows the scene's hooks.
    RefPtr<Scene> probedScene(const std::string& name)
    {
        auto s = Scene::create();
        s->addChild(ProbeLayer::create(name, journal));
        return s;
    }
    std::vector<std::string> journal;
};
} // namespace

TEST_F(DirectorTest, PlainReplacementWaitsForTheNextFrame)
{
    director().reset();
    director().runWithScene(probedScene("old"));
    journal.clear();
    auto next = probedScene("new");
    director().replaceScene(next);
    EXPECT_NE(director().runningScene(), next.get());
    EXPECT_TRUE(journal.empty());
    director().step(1.0f / 60);
    EXPECT_EQ(director().runningScene(), next.get());
    // Without a slide the old scene is completely gone before the new one enters.
    EXPECT_EQ(journal, (std::vector<std::string> { "old:exitStarted", "old:exit", "new:enter", "new:enterFinished" }));
}

TEST_F(DirectorTest, SlideRunsItsHooksAtStartAndEndAndMovesBothScenes)
{
    for (SlideFrom from : { SlideFrom::Left, SlideFrom::Right }) {
        director().reset();
        director().runWithScene(probedScene("old"));
        Scene* old = director().runningScene();
        journal.clear();
        auto next = probedScene("new");
        director().replaceScene(next, { from, 0.2f });
        director().step(0.1f);
        // During a slide both scenes are on the display, so the old one's exit and the new one's
        // enterFinished wait for the end.
        EXPECT_EQ(journal, (std::vector<std::string> { "old:exitStarted", "new:enter" }));
        EXPECT_TRUE(director().isInTransition());
        EXPECT_EQ(director().runningScene(), next.get());
        // Coming from the left, the new scene starts at negative x and pushes the old one towards
        // positive x. The sign mirrors this for the right, so one pair of checks serves both.
        float sign = from == SlideFrom::Left ? 1.0f : -1.0f;
        EXPECT_LT(sign * next->position().x, 0); // still coming in from its side
        EXPECT_GT(sign * old->position().x, 0);
        // Touches are off while the scenes move and come back when the slide ends.
        EXPECT_FALSE(director().touchDispatcher().isEnabled());

        director().step(0.1f);
        EXPECT_EQ(journal, (std::vector<std::string> { "old:exitStarted", "new:enter", "old:exit", "new:enterFinished" }));
        EXPECT_FALSE(director().isInTransition());
        EXPECT_EQ(next->position(), Vec2(0, 0));
        EXPECT_TRUE(director().touchDispatcher().isEnabled());
    }
}

TEST_F(DirectorTest, ANewReplacementDuringASlideFinishesItFirst)
{
    director().reset();
    director().runWithScene(probedScene("a"));
    director().replaceScene(probedScene("b"), { SlideFrom::Right, 0.2f });
    director().step(0.05f);
    journal.clear();
    auto c = probedScene("c");
    director().replaceScene(c);
    director().step(0.05f);
    // One step first ends the slide early, giving "a:exit" and "b:enterFinished", and then makes
    // the plain change from b to c. So b gets its full set of hooks although its slide was cut
    // short.
    EXPECT_EQ(journal, (std::vector<std::string> { "a:exit", "b:enterFinished", "b:exitStarted", "b:exit", "c:enter", "c:enterFinished" }));
    EXPECT_EQ(director().runningScene(), c.get());
}

TEST_F(DirectorTest, DrainsTheMainThreadQueueEveryFrameEvenWhenStopped)
{
    int timerRuns = 0;
    scene->schedule("t", [&](float) { ++timerRuns; }, 0);
    int tasks = 0;
    std::thread worker([&] { MainThreadQueue::instance().post([&] { ++tasks; }); });
    // Joined before the step, so the task is already queued. The counter can be a plain int
    // because the task runs in the drain on this thread.
    worker.join();
    director().stopAnimation();
    director().step(0.1f);
    EXPECT_EQ(tasks, 1);
    EXPECT_EQ(timerRuns, 0);
    // Stopping freezes timers and the clock, while the queue is still served.
    EXPECT_EQ(director().totalTime(), 0);
    director().startAnimation();
    director().step(0.1f);
    EXPECT_EQ(timerRuns, 1);
}
