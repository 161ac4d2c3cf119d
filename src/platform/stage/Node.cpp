/*
 * Keeps the scene tree: who owns whom, when nodes run, where they lie and in what order they draw.
 * A parent holds references to its children, while a child has a plain pointer back that is
 * cleared on detaching or when the parent dies. Entering and leaving the display pass down the
 * tree and resume or pause each node's timers and actions, which are held by the director's
 * scheduler and action manager. Drawing also goes from parent to child, combining transform,
 * opacity and colour on the way.
 */
#include "platform/stage/Node.h"

#include "platform/core/Log.h"
#include "platform/stage/Action.h"
#include "platform/stage/ActionManager.h"
#include "platform/stage/Director.h"
#include "platform/stage/Touch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qh {

namespace {
// One counter for all nodes, used to order siblings of equal z-order; a later arrival draws on
// top.
uint64_t nextArrival()
{
    static uint64_t counter = 0;
    return ++counter;
}
} // namespace

Node::~Node()
{
    // Children may outlive this node through references held elsewhere, so their parent pointers
    // must not dangle.
    for (auto& child : m_children)
        child->m_parent = nullptr;
    auto& director = Director::instance();
    // Timer callbacks can capture this node's plain pointer, as scheduleUpdate does, so they must
    // go with it.
    director.scheduler().unscheduleAll(this);
    director.actionManager().removeAllActions(this);
}

void Node::scaleToSize(Size size)
{
    // A side with no content size keeps its scale, avoiding a division by zero.
    if (m_contentSize.width > 0)
        setScaleX(size.width / m_contentSize.width);
    if (m_contentSize.height > 0)
        setScaleY(size.height / m_contentSize.height);
}

bool Node::isVisibleOnDisplay() const
{
    for (const Node* node = this; node; node = node->m_parent) {
        if (!node->m_visible)
            return false;
    }
    return true;
}

// What children inherit. A node that does not cascade passes its parent's value through untouched,
// so its own opacity is skipped but that of cascading ancestors still counts.
uint8_t Node::passedOpacity() const
{
    uint8_t inherited = m_parent ? m_parent->passedOpacity() : 255;
    return m_cascadeOpacity ? mulChannel(inherited, m_opacity) : inherited;
}

Color3B Node::passedColor() const
{
    Color3B inherited = m_parent ? m_parent->passedColor() : Color3B::white();
    return m_cascadeColor ? mulColor(inherited, m_color) : inherited;
}

// The node's own opacity always applies to itself; the cascade flag matters only for what its
// children get.
uint8_t Node::displayedOpacity() const
{
    return mulChannel(m_parent ? m_parent->passedOpacity() : 255, m_opacity);
}

Color3B Node::displayedColor() const
{
    return mulColor(m_parent ? m_parent->passedColor() : Color3B::white(), m_color);
}

void Node::addChild(RefPtr<Node> child)
{
    if (!child)
        return;
    // Read before the call, since the move could empty the pointer before a sibling argument is
    // evaluated.
    int zOrder = child->m_zOrder;
    addChild(std::move(child), zOrder);
}

void Node::addChild(RefPtr<Node> child, int zOrder)
{
    if (!child)
        return;
    int tag = child->m_tag;
    addChild(std::move(child), zOrder, tag);
}

void Node::addChild(RefPtr<Node> child, int zOrder, int tag)
{
    if (!child || child.get() == this || !acceptsChild(*child))
        return;
    if (child->m_parent) {
        logLine("Node::addChild child already has a parent; moved");
        // Keeps actions and timers across the move. The child parameter holds a reference, so the
        // node survives its old parent letting go.
        child->removeFromParent(Cleanup::No);
    }
    child->m_parent = this;
    child->m_zOrder = zOrder;
    child->m_tag = tag;
    child->m_arrival = nextArrival();
    m_children.push_back(child);
    m_sortDirty = true;
    // A running parent brings the child in at once. If its own transition is still going on, the
    // child gets the finished hook later, along with its siblings.
    if (m_running) {
        child->onEnter();
        if (m_transitionFinished)
            child->onEnterTransitionFinished();
    }
}

void Node::setLocalZOrder(int zOrder)
{
    m_zOrder = zOrder;
    // A fresh arrival number puts the node in front of siblings with the same z-order, even when
    // the value is unchanged.
    m_arrival = nextArrival();
    if (m_parent)
        m_parent->m_sortDirty = true;
    changed();
}

const std::vector<RefPtr<Node>>& Node::sortedChildren()
{
    // Sorting waits until the order is needed, so adding many children costs one sort.
    if (m_sortDirty) {
        std::stable_sort(m_children.begin(), m_children.end(), [](const RefPtr<Node>& a, const RefPtr<Node>& b) {
            if (a->m_zOrder != b->m_zOrder)
                return a->m_zOrder < b->m_zOrder;
            return a->m_arrival < b->m_arrival;
        });
        m_sortDirty = false;
    }
    return m_children;
}

// With duplicate tags the first in the list wins, and that list is reordered by sortedChildren.
RefPtr<Node> Node::childByTag(int tag) const
{
    for (auto& child : m_children) {
        if (child->m_tag == tag)
            return child;
    }
    return nullptr;
}

void Node::removeFromParent(Cleanup cleanup)
{
    if (m_parent)
        m_parent->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, Cleanup cleanup)
{
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it != m_children.end())
        detachChild(static_cast<size_t>(it - m_children.begin()), cleanup);
}

void Node::removeChildByTag(int tag, Cleanup cleanup)
{
    if (auto child = childByTag(tag))
        removeChild(child.get(), cleanup);
}

void Node::removeAllChildren(Cleanup cleanup)
{
    // Loops until the list is empty, so children added by exit hooks are removed too.
    while (!m_children.empty())
        detachChild(m_children.size() - 1, cleanup);
}

void Node::detachChild(size_t index, Cleanup cleanup)
{
    // This reference keeps the child alive through the hooks and the erase. The parent pointer is
    // cleared last, so the hooks can still reach the parent.
    RefPtr<Node> child = m_children[index];
    if (child->m_running) {
        child->onExitTransitionStarted();
        child->onExit();
    }
    if (cleanup == Cleanup::Yes)
        child->cleanupTree();
    // The hooks above may have changed the list; find the child again.
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it != m_children.end())
        m_children.erase(it);
    child->m_parent = nullptr;
}

void Node::cleanupTree()
{
    stopAllActions();
    unscheduleAllCallbacks();
    auto children = m_children;
    for (auto& child : children)
        child->cleanupTree();
}

Transform Node::nodeToParentTransform() const
{
    Vec2 anchor = anchorPointInPoints();
    // Places the anchor at the position: scale 2, anchor (10, 5) and position (100, 50) give a
    // translation of (80, 40).
    if (m_rotation == 0)
        return { m_scaleX, m_scaleY, m_position.x - m_scaleX * anchor.x, m_position.y - m_scaleY * anchor.y };
    // Scale, then turn clockwise (y is up), about the anchor.
    const double radians = static_cast<double>(m_rotation) * std::numbers::pi / 180;
    // At 90 degrees c is 0 and s is 1, so with scale 1 the point (1, 0) turns to (0, -1): right
    // becomes down.
    const float c = static_cast<float>(std::cos(radians));
    const float s = static_cast<float>(std::sin(radians));
    Transform t;
    t.sx = c * m_scaleX;
    t.shx = s * m_scaleY;
    t.shy = -s * m_scaleX;
    t.sy = c * m_scaleY;
    t.tx = m_position.x - (t.sx * anchor.x + t.shx * anchor.y);
    t.ty = m_position.y - (t.shy * anchor.x + t.sy * anchor.y);
    return t;
}

Transform Node::nodeToWorldTransform() const
{
    Transform t = nodeToParentTransform();
    for (const Node* p = m_parent; p; p = p->m_parent)
        t = p->nodeToParentTransform() * t;
    return t;
}

Vec2 Node::convertTouchToNodeSpace(const Touch& touch) const
{
    return convertToNodeSpace(touch.location);
}

Rect Node::boundingBox() const
{
    return nodeToParentTransform().apply(Rect(0, 0, m_contentSize.width, m_contentSize.height));
}

Rect Node::worldBoundingBox() const
{
    return nodeToWorldTransform().apply(Rect(0, 0, m_contentSize.width, m_contentSize.height));
}

void Node::onEnter()
{
    m_transitionFinished = false;
    m_running = true;
    FrameMark::set();
    auto& director = Director::instance();
    director.scheduler().resumeTarget(this);
    director.actionManager().resumeTarget(this);
    // Hooks may add or remove children, so the loop walks a copy. The check skips those that have
    // since left and those addChild has already entered.
    auto children = m_children;
    for (auto& child : children) {
        if (child->m_parent == this && !child->m_running)
            child->onEnter();
    }
}

void Node::onExit()
{
    auto& director = Director::instance();
    director.scheduler().pauseTarget(this);
    director.actionManager().pauseTarget(this);
    // Marks the frame only if the node was running, so a repeated exit adds no mark.
    if (m_running)
        FrameMark::set();
    m_running = false;
    auto children = m_children;
    for (auto& child : children) {
        if (child->m_parent == this && child->m_running)
            child->onExit();
    }
}

void Node::onEnterTransitionFinished()
{
    m_transitionFinished = true;
    auto children = m_children;
    for (auto& child : children) {
        if (child->m_parent == this && child->m_running)
            child->onEnterTransitionFinished();
    }
}

void Node::onExitTransitionStarted()
{
    auto children = m_children;
    for (auto& child : children) {
        if (child->m_parent == this)
            child->onExitTransitionStarted();
    }
}

void Node::scheduleUpdate(int priority)
{
    // Off the display the timer starts paused, and onEnter resumes it; schedule and runAction
    // follow the same rule.
    Director::instance().scheduler().scheduleUpdate(
        this, [this](float dt) { update(dt); }, priority, m_running ? TimerState::Running : TimerState::Paused, this);
}

void Node::unscheduleUpdate()
{
    Director::instance().scheduler().unscheduleUpdate(this);
}

void Node::schedule(std::string key, Scheduler::Callback callback, float interval, unsigned repeat, float delay)
{
    Director::instance().scheduler().schedule(this, std::move(key), std::move(callback),
        { interval, repeat, delay }, m_running ? TimerState::Running : TimerState::Paused, this);
}

void Node::scheduleOnce(std::string key, Scheduler::Callback callback, float delay)
{
    // A repeat of 0 means a single call, after the delay.
    schedule(std::move(key), std::move(callback), 0, 0, delay);
}

void Node::unschedule(std::string_view key)
{
    Director::instance().scheduler().unschedule(this, key);
}

void Node::unscheduleAllCallbacks()
{
    Director::instance().scheduler().unscheduleAll(this);
}

bool Node::isScheduled(std::string_view key) const
{
    return Director::instance().scheduler().isScheduled(this, key);
}

void Node::runAction(RefPtr<Action> action)
{
    Director::instance().actionManager().addAction(std::move(action), this, !m_running);
}

void Node::stopAllActions()
{
    Director::instance().actionManager().removeAllActions(this);
}

void Node::stopAction(Action* action)
{
    // An action running on another node is left alone.
    if (action && action->target() == this)
        Director::instance().actionManager().removeAction(action);
}

void Node::stopActionByTag(int tag)
{
    Director::instance().actionManager().removeActionByTag(this, tag);
}

size_t Node::numberOfRunningActions() const
{
    return Director::instance().actionManager().actionCount(this);
}

DrawContext Node::ownContext(const DrawContext& inherited) const
{
    return { inherited.world * nodeToParentTransform(), mulChannel(inherited.opacity, m_opacity),
        mulColor(inherited.color, m_color) };
}

// Picks, separately for opacity and colour, the node's combined value or the inherited one; the
// transform is always passed on.
DrawContext Node::passedContext(const DrawContext& inherited, const DrawContext& own) const
{
    return { own.world, m_cascadeOpacity ? own.opacity : inherited.opacity, m_cascadeColor ? own.color : inherited.color };
}

void Node::visit(Renderer& renderer, const DrawContext& inherited)
{
    if (!m_visible)
        return;
    DrawContext own = ownContext(inherited);
    DrawContext passed = passedContext(inherited, own);
    auto& children = sortedChildren();
    size_t i = 0;
    // Children with negative z-order draw behind the node itself: with -1, 0 and 2, the order is
    // -1, this node, 0, 2.
    for (; i < children.size() && children[i]->m_zOrder < 0; ++i)
        children[i]->visit(renderer, passed);
    draw(renderer, own);
    for (; i < children.size(); ++i)
        children[i]->visit(renderer, passed);
}

} // namespace qh
