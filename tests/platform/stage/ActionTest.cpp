/*
 * Steps the director by hand with chosen frame times and checks where actions have brought a node.
 * Each test puts a node in the fixture's scene, starts actions on it and reads its position,
 * scale, rotation or opacity between steps. The frame lengths are picked so that steps end inside
 * an action or run across the border between two, which is where leftover time could get lost.
 */
#include "StageFixture.h"

#include "platform/stage/CallFunc.h"
#include "platform/stage/DelayTime.h"
#include "platform/stage/EaseAction.h"
#include "platform/stage/FadeTo.h"
#include "platform/stage/MoveTo.h"
#include "platform/stage/RepeatForever.h"
#include "platform/stage/RotateBy.h"
#include "platform/stage/RotateTo.h"
#include "platform/stage/ScaleTo.h"
#include "platform/stage/Sequence.h"

using namespace qh;
using namespace qh::test;

namespace {
class ActionTest : public StageFixture { };
} // namespace

// The steps lie on one timeline: move from 0 to 0.2 s, scale from 0.2 to 0.4, call at 0.4, delay
// until 0.5, fade until 0.7. The frames end at 0.1, 0.3, 0.4, 0.6 and 0.7.
TEST_F(ActionTest, SequenceHandsLeftoverTimeToTheNextStep)
{
    auto node = Node::create();
    scene->addChild(node);
    std::vector<double> calledAt;
    node->runAction(Sequence::create({
        MoveTo::create(0.2f, Vec2(100, 0)),
        ScaleTo::create(0.2f, 3),
        CallFunc::create([&] { calledAt.push_back(director().totalTime()); }),
        DelayTime::create(0.1f),
        fadeOut(0.2f),
    }));

    director().step(0.1f);
    EXPECT_FLOAT_EQ(node->position().x, 50);
    director().step(0.2f); // finishes the move and runs half of the scale
    EXPECT_FLOAT_EQ(node->position().x, 100);
    // At 0.3 s the scale has used 0.1 of its 0.2 s, halfway from 1 to 3. Had the move swallowed
    // the whole frame, it would still be 1.
    EXPECT_FLOAT_EQ(node->scaleX(), 2);
    EXPECT_TRUE(calledAt.empty());
    director().step(0.1f);
    EXPECT_FLOAT_EQ(node->scaleY(), 3);
    ASSERT_EQ(calledAt.size(), 1u);
    EXPECT_NEAR(calledAt[0], 0.4, 1e-6);
    director().step(0.2f); // delay, then half the fade
    // Half of 255 is 127.5, which rounds up to 128.
    EXPECT_EQ(node->opacity(), 128);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    director().step(0.1f);
    EXPECT_EQ(node->opacity(), 0);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    // The call ran once and is not repeated by later frames.
    EXPECT_EQ(calledAt.size(), 1u);
}

TEST_F(ActionTest, FadeInStartsFromTheCurrentOpacityAndStopAllCancelsPendingCalls)
{
    auto node = Node::create();
    node->setOpacity(0);
    scene->addChild(node);
    node->runAction(fadeIn(1));
    bool called = false;
    node->runAction(Sequence::create({ DelayTime::create(0.5f), CallFunc::create([&] { called = true; }) }));
    director().step(0.25f);
    // A quarter of the way from 0 to 255 is 63.75, rounded to 64.
    EXPECT_EQ(node->opacity(), 64);
    node->stopAllActions();
    // Runs well past the 0.5 s at which the call was due, and past the end of the fade, so
    // anything left over would show.
    director().step(1);
    EXPECT_EQ(node->opacity(), 64);
    EXPECT_FALSE(called);
}

TEST_F(ActionTest, ActionsWaitWhileTheNodeIsOffTheDisplay)
{
    auto node = Node::create();
    node->runAction(MoveTo::create(1, Vec2(0, 10)));
    director().step(0.5f);
    EXPECT_EQ(node->position(), Vec2(0, 0));
    scene->addChild(node);
    director().step(0.5f);
    // Only the half second on the display counts, giving 5 of 10. Time spent off it is not made
    // up.
    EXPECT_FLOAT_EQ(node->position().y, 5);
}

TEST_F(ActionTest, RotationsTurnByAnAngleOrToOneTheShortWayRound)
{
    auto node = Node::create();
    node->setRotation(30);
    scene->addChild(node);
    node->runAction(RotateBy::create(1, 90));
    director().step(0.5f);
    EXPECT_FLOAT_EQ(node->rotation(), 75);
    director().step(0.5f);
    EXPECT_FLOAT_EQ(node->rotation(), 120);

    struct Case {
        float from;
        float to;
        float halfway;
        float end;
    };
    // The end is the start plus the short turn and is not wrapped into 0 to 360: from 350 to 10 is
    // 20 forward, so it ends at 370. A start of 810 counts as 90, so its halfway point is 45. An
    // exact half turn goes forward.
    const Case cases[] = {
        { 350, 10, 360, 370 }, // forward through 0
        { 10, 350, 0, -10 }, // back through 0
        { 0, 180, 90, 180 },
        { 720 + 90, 0, 45, 0 }, // whole turns do not count
    };
    for (const Case& c : cases) {
        node->setRotation(c.from);
        node->runAction(RotateTo::create(1, c.to));
        director().step(0.5f);
        EXPECT_FLOAT_EQ(node->rotation(), c.halfway) << c.from << " to " << c.to;
        director().step(0.5f);
        EXPECT_FLOAT_EQ(node->rotation(), c.end) << c.from << " to " << c.to;
    }
}

TEST_F(ActionTest, RepeatForeverKeepsTheRhythmWhateverTheFrames)
{
    auto node = Node::create();
    scene->addChild(node);
    int laps = 0;
    auto repeat = RepeatForever::create(Sequence::create({ RotateBy::create(0.25f, 90), CallFunc::create([&] { ++laps; }) }));
    node->runAction(repeat);
    for (int i = 0; i < 10; ++i)
        director().step(0.1f); // one second in frames that do not divide a lap
    // A lap takes 0.25 s, so one second holds four. The part of a frame left after a lap must go
    // into the next one, or the laps would drift.
    EXPECT_EQ(laps, 4);
    EXPECT_EQ(repeat->completedRuns(), 4u);
    EXPECT_NEAR(node->rotation(), 360, 1e-3);
    director().step(0.6f); // a long frame: two laps and a bit
    EXPECT_EQ(laps, 6);
    // After 1.6 s there are 6.4 laps: six full ones and 0.4 of 90 degrees, which is 36.
    EXPECT_NEAR(node->rotation(), 6 * 90 + 36, 1e-3);
    EXPECT_EQ(node->numberOfRunningActions(), 1u) << "it never finishes by itself";
    node->stopAllActions();
    director().step(1);
    EXPECT_EQ(laps, 6);

    // An action that takes no time runs once a frame, not without end.
    int calls = 0;
    node->runAction(RepeatForever::create(CallFunc::create([&] { ++calls; })));
    director().stepFrames(3);
    EXPECT_EQ(calls, 3);
}

TEST_F(ActionTest, EasingChangesThePaceNotTheEnd)
{
    struct Case {
        Easing easing;
        float t;
        float expected;
    };
    // With the exponent 2: In gives 0.5² = 0.25 and Out gives 1 - 0.5² = 0.75. InOut squares each
    // half separately, so 0.25 gives 0.5² / 2 = 0.125 and 0.75 mirrors it at 0.875. BackOut is
    // pinned at both ends.
    const Case cases[] = {
        { Easing::In, 0.5f, 0.25f },
        { Easing::Out, 0.5f, 0.75f },
        { Easing::InOut, 0.25f, 0.125f },
        { Easing::InOut, 0.75f, 0.875f },
        { Easing::BackOut, 0, 0 },
        { Easing::BackOut, 1, 1 },
    };
    for (const Case& c : cases)
        EXPECT_NEAR(EaseAction::ease(c.easing, 2, c.t), c.expected, 1e-6) << int(c.easing) << " at " << c.t;
    EXPECT_GT(EaseAction::ease(Easing::BackOut, 2, 0.7f), 1) << "it overshoots before settling";

    auto node = Node::create();
    scene->addChild(node);
    auto eased = EaseAction::create(MoveTo::create(1, Vec2(100, 0)), Easing::Out);
    EXPECT_FLOAT_EQ(eased->duration(), 1);
    node->runAction(eased);
    director().step(0.5f);
    // Half the time gives 0.75 of the way with Out, where an unchanged move would be at 50.
    EXPECT_FLOAT_EQ(node->position().x, 75);
    // Brings the time to 1.1 s, past the end; the node must stop at exactly 100.
    director().step(0.6f);
    EXPECT_FLOAT_EQ(node->position().x, 100);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}
