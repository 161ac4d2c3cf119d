/*
 * Checks the node tree: drawing order, coordinate conversion, inherited opacity and colour,
 * lifecycle hooks, lookup, and what removal does to timers and actions. The geometry and colour
 * tests work on loose trees, since those values follow from the parent links alone. Tests of
 * hooks, timers and actions attach nodes to the fixture's scene, because these run only on the
 * display. Coordinates have y pointing up.
 */
#include "StageFixture.h"

#include "platform/stage/CallFunc.h"
#include "platform/stage/DelayTime.h"
#include "platform/stage/MoveTo.h"

using namespace qh;
using namespace qh::test;

namespace {
class NodeTest : public StageFixture { };

// Sets a flag when destroyed, to see that nothing outlives or dies early.
class Watched : public Node {
public:
    // The new node goes straight into a RefPtr, so the count decides when the destructor sets the
    // flag.
    static RefPtr<Watched> create(bool& destroyed) { return RefPtr<Watched>(new Watched(destroyed)); }
    ~Watched() override { m_destroyed = true; }

private:
    explicit Watched(bool& destroyed)
        : m_destroyed(destroyed)
    {
    }
    // A reference to the test's local, which therefore has to outlive the node.
    bool& m_destroyed;
};
} // namespace

TEST_F(NodeTest, SortsChildrenByZAndKeepsArrivalOrderAmongEquals)
{
    auto parent = Node::create();
    std::vector<RefPtr<Node>> nodes;
    for (int z : { 1, 0, 1, -1, 0 }) {
        auto child = Node::create();
        parent->addChild(child, z);
        nodes.push_back(child);
    }
    // Reads the children anew at each call, so it also sees later changes of z.
    auto order = [&] {
        std::vector<Node*> seen;
        for (auto& child : parent->sortedChildren())
            seen.push_back(child.get());
        return seen;
    };
    // By z: node 3 at -1, nodes 1 and 4 at 0, nodes 0 and 2 at 1. Equals stay in the order they
    // were added.
    EXPECT_EQ(order(), (std::vector<Node*> { nodes[3].get(), nodes[1].get(), nodes[4].get(), nodes[0].get(), nodes[2].get() }));
    // The value is the one it already had, yet setting it moves node 1 behind node 4.
    nodes[1]->setLocalZOrder(0); // re-set z goes after the others of that z
    EXPECT_EQ(order(), (std::vector<Node*> { nodes[3].get(), nodes[4].get(), nodes[1].get(), nodes[0].get(), nodes[2].get() }));
}

TEST_F(NodeTest, ConvertsBetweenNodeParentAndWorldSpace)
{
    auto parent = Node::create();
    parent->setPosition(100, 50);
    parent->setScale(2);
    auto child = Node::create();
    child->setContentSize(Size(20, 10));
    child->setAnchorPoint(Vec2(0.5f, 0.5f));
    child->setPosition(10, 10);
    child->setScaleX(0.5f);
    parent->addChild(child);

    // Scaled to 10 x 10 and centred on (10, 10), so it starts at (5, 5) in the parent.
    EXPECT_EQ(child->boundingBox(), Rect(5, 5, 10, 10));
    // The parent doubles and then shifts: 5 * 2 + 100 = 110 and 5 * 2 + 50 = 60.
    EXPECT_EQ(child->convertToWorldSpace(Vec2(0, 0)), Vec2(110, 60));
    EXPECT_EQ(child->worldBoundingBox(), Rect(110, 60, 20, 20));
    // The opposite corner of the world box must come back as the node's own size, 20 x 10, with
    // both scales undone.
    Vec2 back = child->convertToNodeSpace(Vec2(130, 80));
    EXPECT_FLOAT_EQ(back.x, 20);
    EXPECT_FLOAT_EQ(back.y, 10);
}

TEST_F(NodeTest, RotationTurnsClockwiseAboutTheAnchorAndConvertsBothWays)
{
    auto parent = Node::create();
    parent->setPosition(200, 200);
    auto child = Node::create();
    child->setContentSize(Size(100, 50));
    child->setAnchorPoint(Vec2(0.5f, 0.5f));
    child->setRotation(90);
    parent->addChild(child);

    // A quarter turn clockwise: the right edge's middle points down.
    Vec2 right = child->convertToWorldSpace(Vec2(100, 25));
    // The point lies 50 to the right of the anchor; after the turn it lies 50 below it, at 200 -
    // 50 = 150.
    EXPECT_NEAR(right.x, 200, 1e-4);
    EXPECT_NEAR(right.y, 150, 1e-4);
    Vec2 back = child->convertToNodeSpace(right);
    EXPECT_NEAR(back.x, 100, 1e-4);
    EXPECT_NEAR(back.y, 25, 1e-4);
    // The box encloses the turned shape, so width and height change places: 50 x 100 around the
    // anchor, which sits at the parent's origin.
    Rect box = child->boundingBox();
    EXPECT_NEAR(box.minX(), -25, 1e-4);
    EXPECT_NEAR(box.minY(), -50, 1e-4);
    EXPECT_NEAR(box.size.width, 50, 1e-4);
    EXPECT_NEAR(box.size.height, 100, 1e-4);

    // Turned and scaled inside a turned parent: the transforms compose.
    parent->setRotation(-90);
    child->setScale(2);
    Vec2 p = child->convertToWorldSpace(Vec2(100, 25));
    // The turns of 90 and -90 cancel out, leaving the scale: 50 * 2 = 100 to the right of (200,
    // 200). The tolerance is wider because more float steps add up.
    EXPECT_NEAR(p.x, 300, 1e-3);
    EXPECT_NEAR(p.y, 200, 1e-3);
    Vec2 q = child->convertToNodeSpace(Vec2(300, 200));
    EXPECT_NEAR(q.x, 100, 1e-3);
    EXPECT_NEAR(q.y, 25, 1e-3);
}

TEST_F(NodeTest, OpacityAndTintCascadeUnlessANodeSwitchesCascadingOff)
{
    auto root = Node::create();
    auto middle = Node::create();
    auto leaf = Node::create();
    root->addChild(middle);
    middle->addChild(leaf);
    root->setOpacity(128);
    middle->setOpacity(128);
    root->setColor({ 255, 128, 0 });
    leaf->setColor({ 128, 255, 255 });

    // 128 * 128 / 255 is about 64; the leaf's own opacity is full and changes nothing.
    EXPECT_EQ(leaf->displayedOpacity(), 64);
    // Channels multiply: 255 * 128 / 255 = 128 for red, 128 * 255 / 255 = 128 for green, and blue
    // is 0 from the root.
    EXPECT_EQ(leaf->displayedColor(), (Color3B { 128, 128, 0 }));

    // Off: the node's own values stop at it, what it inherited passes through.
    middle->setCascadeOpacity(Cascade::Off);
    middle->setCascadeColor(Cascade::Off);
    middle->setColor({ 0, 0, 0 });
    // The node itself still shows its own value times what it inherited.
    EXPECT_EQ(middle->displayedOpacity(), 64);
    // The leaf now gets just the root's 128, and the middle's black does not reach it either.
    EXPECT_EQ(leaf->displayedOpacity(), 128);
    EXPECT_EQ(leaf->displayedColor(), (Color3B { 128, 128, 0 }));
}

TEST_F(NodeTest, LifecycleHooksFollowTheDisplayedTree)
{
    std::vector<std::string> journal;
    auto parent = ProbeLayer::create("parent", journal);
    auto child = ProbeLayer::create("child", journal);
    parent->addChild(child);
    EXPECT_TRUE(journal.empty()); // not on display yet

    scene->addChild(parent);
    // Parents come before children, and the whole subtree has entered before any enterFinished
    // runs. Leaving has the same two rounds.
    EXPECT_EQ(journal, (std::vector<std::string> { "parent:enter", "child:enter", "parent:enterFinished", "child:enterFinished" }));
    EXPECT_TRUE(child->isRunning());

    journal.clear();
    parent->removeFromParent();
    EXPECT_EQ(journal, (std::vector<std::string> { "parent:exitStarted", "child:exitStarted", "parent:exit", "child:exit" }));
    EXPECT_FALSE(child->isRunning());
    EXPECT_EQ(parent->parent(), nullptr);
}

TEST_F(NodeTest, ChildLookupByTagFindsTheFirstAndRemovalDropsIt)
{
    auto parent = Node::create();
    auto first = Node::create();
    auto second = Node::create();
    parent->addChild(first, 0, 7);
    parent->addChild(second, 0, 7);
    EXPECT_EQ(parent->childByTag(7), first);
    EXPECT_EQ(parent->childByTag(8), nullptr);
    // Removes just the first match, so the same tag then finds the second child.
    parent->removeChildByTag(7);
    EXPECT_EQ(parent->childByTag(7), second);
    EXPECT_EQ(first->parent(), nullptr);
}

TEST_F(NodeTest, RemovalWithCleanupStopsTimersAndActionsWithoutItTheyPauseAndResume)
{
    auto kept = Node::create();
    auto cleaned = Node::create();
    scene->addChild(kept);
    scene->addChild(cleaned);
    int keptTicks = 0;
    int cleanedTicks = 0;
    kept->schedule("tick", [&](float) { ++keptTicks; }, 0);
    cleaned->schedule("tick", [&](float) { ++cleanedTicks; }, 0);
    cleaned->runAction(MoveTo::create(1, Vec2(100, 0)));
    frames(1);
    EXPECT_EQ(keptTicks, 1);

    // The local references keep both nodes alive while they are off the display, so they can be
    // added again below.
    kept->removeFromParent(Cleanup::No);
    cleaned->removeFromParent(Cleanup::Yes);
    EXPECT_EQ(cleaned->numberOfRunningActions(), 0u);
    frames(3);
    EXPECT_EQ(keptTicks, 1);
    EXPECT_EQ(cleanedTicks, 1);

    scene->addChild(kept);
    scene->addChild(cleaned);
    frames(2);
    // One tick before the removal and two after the return; the three frames in between add none.
    EXPECT_EQ(keptTicks, 3);
    // Cleanup dropped the timer for good, so adding the node again does not bring it back.
    EXPECT_EQ(cleanedTicks, 1);
}

TEST_F(NodeTest, NodeRemovedByItsOwnCallbackLivesUntilTheCallbackReturns)
{
    bool destroyed = false;
    // Starts as true, so the test also fails if the callback never runs.
    bool destroyedInside = true;
    {
        auto node = Watched::create(destroyed);
        scene->addChild(node);
        Node* raw = node.get();
        // Captures the raw pointer: a RefPtr held by the node's own action would form a cycle and
        // keep the node alive. When the block ends the test's reference is gone too, and leaving
        // the scene gives up the tree's.
        raw->runAction(CallFunc::create([&, raw] {
            raw->removeFromParent();
            destroyedInside = destroyed;
        }));
        // A timer that removes the same node covers the other kind of callback in the same frame.
        raw->schedule("gone", [&, raw](float) { raw->removeFromParent(); }, 0);
    }
    frames(1);
    EXPECT_FALSE(destroyedInside);
    EXPECT_TRUE(destroyed);
    frames(1); // nothing left that points at the node
}
