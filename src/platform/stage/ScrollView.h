#pragma once

#include "platform/stage/Layer.h"

#include <optional>

namespace qh {

class ScrollView;

enum class ScrollDirection { Vertical, Horizontal, Both };
enum class Bounce { On, Off };
enum class Clipping { On, Off };

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    // After every change of the offset: drag, fling, animation, wheel or code.
    virtual void scrollViewDidScroll(ScrollView&) { }
    virtual void scrollViewDidZoom(ScrollView&) { }
};

// A window of viewSize onto a larger container. The content offset is the container's position
// in the view: (0, 0) shows the container's bottom left corner, (0, view height - container
// height) its top. Drags and flings move it; with bounce on it can be pulled past either end
// and springs back on release. Touches are claimed inside the view and not swallowed.
class ScrollView : public Layer {
public:
    static RefPtr<ScrollView> create(Size viewSize, RefPtr<Node> container = nullptr);
    ~ScrollView() override;

    void setViewSize(Size size);
    Size viewSize() const { return contentSize(); }
    // The container holds the scrolled content; a plain node is made when none is given.
    void setContainer(RefPtr<Node> container);
    Node* container() const { return m_container.get(); }
    void setContainerSize(Size size);
    Size containerSize() const;

    void setDirection(ScrollDirection direction) { m_direction = direction; }
    ScrollDirection direction() const { return m_direction; }
    void setBounce(Bounce bounce) { m_bounce = bounce; }
    bool bounces() const { return m_bounce == Bounce::On; }
    void setClipping(Clipping clipping) { assign(m_clipping, clipping); }
    Clipping clipping() const { return m_clipping; }
    // Not retained; the owner outlives the view or clears it.
    void setDelegate(ScrollViewDelegate* delegate) { m_delegate = delegate; }
    ScrollViewDelegate* delegate() const { return m_delegate; }

    Vec2 contentOffset() const;
    // Moves at once (no clamping; code may place the content anywhere).
    void setContentOffset(Vec2 offset);
    // Moves there over duration seconds, easing out; 0 moves at once.
    void setContentOffsetInDuration(Vec2 offset, float duration);
    // The range a drag can rest in.
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const;

    // Zoom between limits (1..1 = no zoom); pinches, Ctrl+wheel or code change it.
    void setZoomLimits(float minScale, float maxScale);
    float minZoom() const { return m_minZoom; }
    float maxZoom() const { return m_maxZoom; }
    // Zooms about the centre of the view.
    void setZoomScale(float scale);
    float zoomScale() const;

    bool isDragging() const { return m_dragging; }
    // The current touch is no tap: it moved far enough to drag, or it stopped the list moving.
    bool isTouchMoved() const { return m_touchMoved; }
    bool isDecelerating() const { return m_decelerating; }
    bool isAnimating() const { return m_animation.has_value(); }

    bool containsWorldPoint(Vec2 point) const;
    // Mouse wheel: delta in design points of content movement, y up; never past the ends.
    void scrollByWheel(Vec2 delta, bool zoom);

    bool onTouchBegan(Touch& touch) override;
    void onTouchMoved(Touch& touch) override;
    void onTouchEnded(Touch& touch) override;
    void onTouchCancelled(Touch& touch) override;
    void onExit() override;
    void visit(Renderer& renderer, const DrawContext& inherited) override;

    // Distance a touch must move before it is a drag.
    static constexpr float kDragThreshold = 8;

protected:
    explicit ScrollView(Size viewSize);
    // Called after every offset change; the table view lays out cells here.
    virtual void didScroll();
    Vec2 clampOffset(Vec2 offset) const;

private:
    struct OffsetAnimation {
        Vec2 from;
        Vec2 to;
        float duration = 0;
        float elapsed = 0;
    };

    void applyOffset(Vec2 offset);
    Vec2 restrictToDirection(Vec2 delta) const;
    void stopMotion();
    void relocate();
    void ensureTicking();
    void tick(float dt);
    void endDrag(bool allowFling);
    void zoomAbout(float scale, Vec2 viewPoint);

    RefPtr<Node> m_container;
    ScrollDirection m_direction = ScrollDirection::Vertical;
    Bounce m_bounce = Bounce::On;
    Clipping m_clipping = Clipping::On;
    ScrollViewDelegate* m_delegate = nullptr;
    float m_minZoom = 1;
    float m_maxZoom = 1;

    struct HeldTouch {
        int id;
        Vec2 point; // view space
    };
    std::vector<HeldTouch> m_held;
    HeldTouch* held(int id);
    Vec2 m_touchStart;
    Vec2 m_lastPoint;
    bool m_dragging = false;
    bool m_touchMoved = false;
    Vec2 m_moveSinceTick;
    Vec2 m_velocity; // design points per second
    bool m_decelerating = false;
    std::optional<OffsetAnimation> m_animation;
    float m_pinchStartDistance = 0;
    float m_pinchStartZoom = 1;
    bool m_ticking = false;
};

} // namespace qh
