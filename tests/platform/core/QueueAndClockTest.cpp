/*
 * Covers the services that tests can steer: the main-thread queue, the replaceable clock, the
 * random source and the log sink. The first three of these are reached through shared access
 * points, and the sink is swapped globally, so a test has to put back what it replaces.
 */
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <thread>

using namespace qh;

TEST(MainThreadQueue, RunsTasksFromOtherThreadsInOrderOnDrain)
{
    auto& queue = MainThreadQueue::instance();
    // The queue is shared by the whole process; emptying it first keeps leftovers out of the
    // counts below.
    queue.drain();
    std::vector<int> seen;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            queue.post([&seen, i] { seen.push_back(i); });
    });
    // After the join all 100 tasks are queued and the worker no longer runs, so the order is fixed
    // before draining.
    worker.join();
    EXPECT_TRUE(seen.empty());
    queue.post([&] { queue.post([&] { seen.push_back(-1); }); });
    // The 100 worker tasks plus the outer task. The inner one is posted too late for this round.
    EXPECT_EQ(queue.drain(), 101u);
    ASSERT_EQ(seen.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(seen[static_cast<size_t>(i)], i);
    EXPECT_EQ(queue.drain(), 1u); // the task posted while draining waited
    EXPECT_EQ(seen.back(), -1);
}

TEST(Clock, InstalledVirtualClockIsCurrentUntilScopeEnds)
{
    VirtualClock virtualClock(1000);
    {
        ScopedClock scope(virtualClock);
        virtualClock.advance(5);
        EXPECT_EQ(Clock::current().now(), 1005);
    }
    EXPECT_GT(Clock::current().now(), 1600000000);
}

TEST(Random, UniformStaysInBoundAndSequenceReplays)
{
    // 0 falls in the biased low zone and is redrawn, so the next value decides.
    SequenceRandom seq({ 0u, 0x40000000u, 0xFFFFFFFFu });
    // The result is the high 32 bits of draw times bound: 0x40000000 * 10 is 0x280000000, giving
    // 2, and 0xFFFFFFFF * 10 gives 9.
    EXPECT_EQ(seq.uniform(10), 2u);
    EXPECT_EQ(seq.uniform(10), 9u);
    auto& system = Random::current();
    for (int i = 0; i < 1000; ++i)
        EXPECT_LT(system.uniform(7), 7u);
}

TEST(Log, SinkCapturesFormattedLinesOfAnyLength)
{
    std::vector<std::string> lines;
    auto previous = setLogSink([&](std::string_view line) { lines.emplace_back(line); });
    logLine("LmScenario::LmScenario friends add end");
    std::string longText(2000, 'x');
    logLine("%s %d", longText.c_str(), 7);
    // Restored ahead of the assertions, because a failing ASSERT returns at once and would leave a
    // sink that refers to the dead local lines.
    setLogSink(std::move(previous));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "LmScenario::LmScenario friends add end");
    EXPECT_EQ(lines[1], longText + " 7");
}
