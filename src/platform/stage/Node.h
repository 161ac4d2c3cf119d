#pragma once

#include "platform/core/Ref.h"
#include "platform/core/RefPtr.h"
#include "platform/stage/FrameMark.h"
#include "platform/stage/Geometry.h"
#include "platform/stage/Scheduler.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qh {

class Action;
class Renderer;
struct Touch;

enum class Cleanup { Yes, No };
enum class Cascade { On, Off };

// Drawing state. visit() receives what the parent passes down (its world transform and the
// opacity and tint factors it cascades); draw() receives the node's own displayed values.
struct DrawContext {
    Transform world;
    uint8_t opacity = 255;
    Color3B color;
};

// The scene tree's element. Parents hold strong references to their children, children a raw
// pointer to the parent. Made by create() factories; positions are in the parent's space with
// the origin at the bottom left.
class Node : public Ref {
public:
    static constexpr int kNoTag = -1;

    static RefPtr<Node> create() { return RefPtr<Node>(new Node); }
    ~Node() override;

    // Geometry. The anchor (0..1 of the content size) is the point that sits at position and the
    // centre of scaling.
    void setPosition(Vec2 position) { assign(m_position, position); }
    void setPosition(float x, float y) { assign(m_position, Vec2(x, y)); }
    Vec2 position() const { return m_position; }
    void setAnchorPoint(Vec2 anchor) { assign(m_anchor, anchor); }
    Vec2 anchorPoint() const { return m_anchor; }
    Vec2 anchorPointInPoints() const { return { m_anchor.x * m_contentSize.width, m_anchor.y * m_contentSize.height }; }
    virtual void setContentSize(Size size) { assign(m_contentSize, size); }
    Size contentSize() const { return m_contentSize; }
    void setScale(float scale)
    {
        setScaleX(scale);
        setScaleY(scale);
    }
    virtual void setScaleX(float scale) { assign(m_scaleX, scale); }
    virtual void setScaleY(float scale) { assign(m_scaleY, scale); }
    float scaleX() const { return m_scaleX; }
    float scaleY() const { return m_scaleY; }
    // Degrees, clockwise on screen, about the anchor.
    void setRotation(float degrees) { assign(m_rotation, degrees); }
    float rotation() const { return m_rotation; }
    // Scale about the anchor so that the content is drawn at this size (no-op for empty content).
    void scaleToSize(Size size);

    // Appearance. Opacity and tint multiply down the tree unless a node switches cascading off.
    void setVisible(bool visible) { assign(m_visible, visible); }
    bool isVisible() const { return m_visible; }
    // Visible itself and every ancestor visible.
    bool isVisibleOnDisplay() const;
    virtual void setOpacity(uint8_t opacity) { assign(m_opacity, opacity); }
    uint8_t opacity() const { return m_opacity; }
    virtual void setColor(Color3B color) { assign(m_color, color); }
    Color3B color() const { return m_color; }
    void setCascadeOpacity(Cascade cascade) { assign(m_cascadeOpacity, cascade == Cascade::On); }
    void setCascadeColor(Cascade cascade) { assign(m_cascadeColor, cascade == Cascade::On); }
    // The opacity and tint the node is drawn with, after its ancestors'.
    uint8_t displayedOpacity() const;
    Color3B displayedColor() const;

    // Identity.
    void setTag(int tag) { m_tag = tag; }
    int tag() const { return m_tag; }
    void setUserData(void* data) { m_userData = data; }
    void* userData() const { return m_userData; }
    // A retained object carried by the node (a button's owner, a row's record).
    void setUserObject(RefPtr<Ref> object) { m_userObject = std::move(object); }
    Ref* userObject() const { return m_userObject.get(); }

    // Tree. Children draw in ascending z; equal z keep the order they were added in.
    void addChild(RefPtr<Node> child);
    void addChild(RefPtr<Node> child, int zOrder);
    void addChild(RefPtr<Node> child, int zOrder, int tag);
    void setLocalZOrder(int zOrder);
    int localZOrder() const { return m_zOrder; }
    Node* parent() const { return m_parent; }
    const std::vector<RefPtr<Node>>& children() const { return m_children; }
    // Sorts the children into drawing order (lazily, after additions and z changes).
    const std::vector<RefPtr<Node>>& sortedChildren();
    // First child with the tag, or null.
    RefPtr<Node> childByTag(int tag) const;
    template<typename T>
    RefPtr<T> childByTagAs(int tag) const
    {
        auto child = childByTag(tag);
        return RefPtr<T>(dynamic_cast<T*>(child.get()));
    }
    // Cleanup::Yes also stops the node's actions and timers (it will not come back).
    void removeFromParent(Cleanup cleanup = Cleanup::Yes);
    void removeChild(Node* child, Cleanup cleanup = Cleanup::Yes);
    void removeChildByTag(int tag, Cleanup cleanup = Cleanup::Yes);
    void removeAllChildren(Cleanup cleanup = Cleanup::Yes);

    // Spaces. Node space has the origin at the bottom left of the content.
    Transform nodeToParentTransform() const;
    Transform nodeToWorldTransform() const;
    Transform worldToNodeTransform() const { return nodeToWorldTransform().inverse(); }
    Vec2 convertToNodeSpace(Vec2 worldPoint) const { return worldToNodeTransform().apply(worldPoint); }
    Vec2 convertToWorldSpace(Vec2 nodePoint) const { return nodeToWorldTransform().apply(nodePoint); }
    Vec2 convertTouchToNodeSpace(const Touch& touch) const;
    // Content rectangle in the parent's space.
    Rect boundingBox() const;
    // Content rectangle in design space.
    Rect worldBoundingBox() const;

    // Life on the display. Overrides must call the base version.
    virtual void onEnter();
    virtual void onExit();
    virtual void onEnterTransitionFinished();
    virtual void onExitTransitionStarted();
    bool isRunning() const { return m_running; }

    // Per-frame update(dt) while on the display.
    void scheduleUpdate(int priority = 0);
    void unscheduleUpdate();
    virtual void update(float) { }
    // Timers keyed by name, paused while the node is off the display.
    void schedule(std::string key, Scheduler::Callback callback, float interval,
        unsigned repeat = Scheduler::kRepeatForever, float delay = 0);
    void scheduleOnce(std::string key, Scheduler::Callback callback, float delay);
    void unschedule(std::string_view key);
    void unscheduleAllCallbacks();
    bool isScheduled(std::string_view key) const;

    // Actions run while the node is on the display.
    void runAction(RefPtr<Action> action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    size_t numberOfRunningActions() const;

    // Drawing: visit draws children below z 0, the node itself, then the rest.
    virtual void visit(Renderer& renderer, const DrawContext& parent);
    virtual void draw(Renderer&, const DrawContext&) { }

protected:
    Node() = default;
    // Something this node draws changed: the next frame is drawn if the node is on the display.
    void changed() const
    {
        if (m_running)
            FrameMark::set();
    }
    template<typename T>
    void assign(T& member, const T& value)
    {
        if (member == value)
            return;
        member = value;
        changed();
    }
    // The node's own drawing state under what the parent passes down.
    DrawContext ownContext(const DrawContext& inherited) const;
    // What this node passes to its children.
    DrawContext passedContext(const DrawContext& inherited, const DrawContext& own) const;
    // Asked before a child is added; a refusal logs and drops the child (sprite batches).
    virtual bool acceptsChild(Node&) { return true; }

private:
    void detachChild(size_t index, Cleanup cleanup);
    uint8_t passedOpacity() const;
    Color3B passedColor() const;

public:
    // Stops the actions and timers of this node and all its descendants.
    void cleanupTree();

private:

    Vec2 m_position;
    Vec2 m_anchor;
    Size m_contentSize;
    float m_scaleX = 1;
    float m_scaleY = 1;
    float m_rotation = 0;
    bool m_visible = true;
    uint8_t m_opacity = 255;
    Color3B m_color;
    bool m_cascadeOpacity = true;
    bool m_cascadeColor = true;
    int m_tag = kNoTag;
    void* m_userData = nullptr;
    RefPtr<Ref> m_userObject;

    Node* m_parent = nullptr;
    std::vector<RefPtr<Node>> m_children;
    bool m_sortDirty = false;
    int m_zOrder = 0;
    uint64_t m_arrival = 0;

    bool m_running = false;
    bool m_transitionFinished = false;
};

} // namespace qh
