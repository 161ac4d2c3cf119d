/*
 * Drives the director's clock by hand and checks when scheduled callbacks run. Tests register
 * callbacks through a node or directly on the scheduler, step time with fixed frame lengths, then
 * compare counts, order or recorded times. Timers set through a node depend on that node being on
 * display.
 */
#include "StageFixture.h"

using namespace qh;
using namespace qh::test;

namespace {
class SchedulerTest : public StageFixture { };
} // namespace

TEST_F(SchedulerTest, IntervalRepeatAndDelayDecideWhenCallbacksRun)
{
    struct Case {
        const char* name;
        float interval;
        unsigned repeat;
        float delay;
        std::vector<double> expected;
    };
    // The first run comes after the delay, or after one interval if the delay is 0; repeat counts
    // the runs after the first. So 0.5, 2, 1 gives 1, 1.5 and 2.
    const std::vector<Case> cases = {
        { "every second", 1, Scheduler::kRepeatForever, 0, { 1, 2, 3 } },
        { "three runs after a delay", 0.5f, 2, 1, { 1, 1.5, 2 } },
        { "once after a delay", 0, 0, 0.5f, { 0.5 } },
        { "once at the next frame", 0, 0, 0, { 0.25 } },
    };
    for (const auto& c : cases) {
        director().reset();
        auto root = Scene::create();
        director().runWithScene(root);
        std::vector<double> fired;
        root->schedule("t", [&](float) { fired.push_back(director().totalTime()); }, c.interval, c.repeat, c.delay);
        // Twelve quarter seconds make 3 s. Quarters are exact in binary, so the times can be
        // compared with ==.
        frames(12, 0.25f);
        EXPECT_EQ(fired, c.expected) << c.name;
    }
}

TEST_F(SchedulerTest, LongFramesCatchUpAndSixtyFramesMakeOneSecond)
{
    int tenths = 0;
    int seconds = 0;
    scene->schedule("tenths", [&](float dt) {
        EXPECT_FLOAT_EQ(dt, 0.1f);
        ++tenths;
    }, 0.1f);
    scene->schedule("seconds", [&](float) { ++seconds; }, 1.0f);
    // One 0.35 s frame holds three full tenths, so the callback runs three times, with the
    // interval as dt rather than the frame length.
    director().step(0.35f);
    EXPECT_EQ(tenths, 3);
    director().reset();
    scene = Scene::create();
    director().runWithScene(scene);
    scene->schedule("seconds", [&](float) { ++seconds; }, 1.0f);
    frames(59);
    EXPECT_EQ(seconds, 0);
    frames(1); // float sums of 1/60 fall just short of 1; still due on frame 60
    EXPECT_EQ(seconds, 1);
}

TEST_F(SchedulerTest, CallbacksMayUnscheduleThemselvesAndScheduleOthersForTheNextFrame)
{
    std::vector<std::string> calls;
    scene->schedule("first", [&](float) {
        calls.push_back("first");
        // The callback still uses its captures after this call, so its closure must outlive its
        // own unscheduling.
        scene->unschedule("first");
        scene->scheduleOnce("second", [&](float) { calls.push_back("second"); }, 0);
    }, 0);
    frames(1);
    EXPECT_EQ(calls, (std::vector<std::string> { "first" }));
    frames(2);
    EXPECT_EQ(calls, (std::vector<std::string> { "first", "second" }));
    EXPECT_FALSE(scene->isScheduled("first"));
    EXPECT_EQ(director().scheduler().timerCount(), 0u);
}

TEST_F(SchedulerTest, PerFrameUpdatesRunByPriorityBeforeTimers)
{
    std::vector<std::string> calls;
    Scheduler& scheduler = director().scheduler();
    int a = 0, b = 0, c = 0;
    scheduler.schedule(&c, "timer", [&](float) { calls.push_back("timer"); }, {});
    scheduler.scheduleUpdate(&a, [&](float) { calls.push_back("late"); }, 5);
    scheduler.scheduleUpdate(&b, [&](float) { calls.push_back("early"); }, -5);
    director().step(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string> { "early", "late", "timer" }));
    // The targets are just addresses of locals, so their entries must go before the locals do.
    scheduler.unscheduleAll(&a);
    scheduler.unscheduleAll(&b);
    scheduler.unscheduleAll(&c);
}

TEST_F(SchedulerTest, TimersOfANodeOffTheDisplayWaitForItToReturn)
{
    auto node = Node::create();
    int runs = 0;
    node->schedule("t", [&](float) { ++runs; }, 0.5f);
    frames(4, 0.5f);
    EXPECT_EQ(runs, 0);
    scene->addChild(node);
    // Two runs, not six: the 2 s spent off the display are not caught up.
    frames(2, 0.5f);
    EXPECT_EQ(runs, 2);
}
