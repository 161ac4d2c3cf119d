#include "StageFixture.h"

#include "platform/stage/CallFunc.h"
#include "platform/stage/DelayTime.h"
#include "platform/stage/FadeTo.h"
#include "platform/stage/MoveTo.h"
#include "platform/stage/ScaleTo.h"
#include "platform/stage/Sequence.h"

using namespace qh;
using namespace qh::test;

namespace {
class ActionTest : public StageFixture { };
} // namespace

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
    EXPECT_FLOAT_EQ(node->scaleX(), 2);
    EXPECT_TRUE(calledAt.empty());
    director().step(0.1f);
    EXPECT_FLOAT_EQ(node->scaleY(), 3);
    ASSERT_EQ(calledAt.size(), 1u);
    EXPECT_NEAR(calledAt[0], 0.4, 1e-6);
    director().step(0.2f); // delay, then half the fade
    EXPECT_EQ(node->opacity(), 128);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    director().step(0.1f);
    EXPECT_EQ(node->opacity(), 0);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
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
    EXPECT_EQ(node->opacity(), 64);
    node->stopAllActions();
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
    EXPECT_FLOAT_EQ(node->position().y, 5);
}
