/*
 * Scrolls and zooms a container node inside a view; the container's position is the scroll offset
 * and its scale the zoom. Touch handlers move it directly and collect the movement, from which
 * tick() works out a speed. On release endDrag() either lets the content coast at that speed or
 * animates it back into range. Drags, coasting, animation and the wheel meet in applyOffset(),
 * which informs the delegate. The tick timer stops itself once no touch is held and nothing moves.
 */
#include "platform/stage/ScrollView.h"

#include "platform/stage/Director.h"
#include "platform/stage/Renderer.h"

#include <algorithm>
#include <cmath>

namespace qh {

namespace {
constexpr float kDecelerationPerSecond = 0.05f; // velocity kept after one second of coasting
constexpr float kOutOfBoundsDampingPerSecond = 1e-5f;
constexpr float kStopSpeed = 15; // points per second
constexpr float kMinFlingSpeed = 60;
constexpr float kBounceBackDuration = 0.15f;
constexpr float kWheelZoomStep = 1.1f;
const char* const kTickKey = "ScrollView.tick";

// Fast at first and slow at the end: half the time covers 0.75 of the way.
float easeOut(float t)
{
    return 1 - (1 - t) * (1 - t);
}
} // namespace

RefPtr<ScrollView> ScrollView::create(Size viewSize, RefPtr<Node> container)
{
    RefPtr<ScrollView> view(new ScrollView(viewSize));
    if (container)
        view->setContainer(std::move(container));
    return view;
}

ScrollView::ScrollView(Size viewSize)
{
    setContentSize(viewSize);
    setSwallowTouches(SwallowTouches::No);
    setTouchEnabled(true);
    // Installs an empty container so that m_container is set before other methods use it.
    setContainer(Node::create());
}

ScrollView::~ScrollView() = default;

void ScrollView::setViewSize(Size size)
{
    setContentSize(size);
    didScroll();
}

void ScrollView::setContainer(RefPtr<Node> container)
{
    if (!container)
        return;
    if (m_container)
        m_container->removeFromParent();
    m_container = std::move(container);
    // With the anchor at the bottom left, position is that corner's place in the view and scaling
    // leaves it there, which the offset sums rely on.
    m_container->setAnchorPoint(Vec2(0, 0));
    m_container->setPosition(0, 0);
    addChild(m_container);
}

void ScrollView::setContainerSize(Size size)
{
    m_container->setContentSize(size);
    didScroll();
}

Size ScrollView::containerSize() const
{
    return m_container->contentSize();
}

Vec2 ScrollView::contentOffset() const
{
    return m_container->position();
}

void ScrollView::setContentOffset(Vec2 offset)
{
    m_animation.reset();
    m_decelerating = false;
    applyOffset(offset);
}

void ScrollView::setContentOffsetInDuration(Vec2 offset, float duration)
{
    // This also keeps a zero duration out of the division in tick().
    if (duration <= 0) {
        setContentOffset(offset);
        return;
    }
    m_decelerating = false;
    m_animation = OffsetAnimation { contentOffset(), offset, duration, 0 };
    ensureTicking();
}

Vec2 ScrollView::minContainerOffset() const
{
    float zoom = zoomScale();
    Size content = containerSize() * zoom;
    Size view = viewSize();
    // At the lowest y the content's top meets the view's top: 500 high in a view of 400 gives
    // -100. Content only 300 high gives 100 here and in maxContainerOffset(), which pins it to the
    // top.
    return { std::min(0.0f, view.width - content.width), view.height - content.height };
}

Vec2 ScrollView::maxContainerOffset() const
{
    float zoom = zoomScale();
    Size content = containerSize() * zoom;
    return { 0, std::max(0.0f, viewSize().height - content.height) };
}

Vec2 ScrollView::clampOffset(Vec2 offset) const
{
    // lo does not exceed hi on either axis, as std::clamp requires.
    Vec2 lo = minContainerOffset();
    Vec2 hi = maxContainerOffset();
    return { std::clamp(offset.x, lo.x, hi.x), std::clamp(offset.y, lo.y, hi.y) };
}

void ScrollView::setZoomLimits(float minScale, float maxScale)
{
    // The lower bound keeps the limits above zero, since zoomAbout() divides by the old scale.
    m_minZoom = std::max(0.01f, std::min(minScale, maxScale));
    m_maxZoom = std::max(m_minZoom, maxScale);
    setZoomScale(zoomScale());
}

float ScrollView::zoomScale() const
{
    return m_container->scaleX();
}

void ScrollView::setZoomScale(float scale)
{
    zoomAbout(scale, Vec2(viewSize().width / 2, viewSize().height / 2));
}

void ScrollView::zoomAbout(float scale, Vec2 viewPoint)
{
    float clamped = std::clamp(scale, m_minZoom, m_maxZoom);
    float old = zoomScale();
    if (clamped == old)
        return;
    Vec2 offset = contentOffset();
    // Finds the content point under viewPoint; the offset then shifts so that it stays there:
    // offset 0, point 100 and zoom 1 to 2 give an offset of -100. The result is not clamped.
    Vec2 inContainer = (viewPoint - offset) / old;
    m_container->setScale(clamped);
    if (m_delegate)
        m_delegate->scrollViewDidZoom(*this);
    applyOffset(viewPoint - inContainer * clamped);
}

bool ScrollView::containsWorldPoint(Vec2 point) const
{
    Vec2 local = convertToNodeSpace(point);
    Size size = viewSize();
    return local.x >= 0 && local.y >= 0 && local.x <= size.width && local.y <= size.height;
}

void ScrollView::applyOffset(Vec2 offset)
{
    if (offset == contentOffset())
        return;
    m_container->setPosition(offset);
    // Holds the view until didScroll() returns, even if the delegate drops the last other
    // reference.
    RefPtr<ScrollView> keep(this);
    didScroll();
}

void ScrollView::didScroll()
{
    if (m_delegate)
        m_delegate->scrollViewDidScroll(*this);
}

// Applies to drags, coasting and the wheel; offsets set by a caller or by zooming may move on both
// axes.
Vec2 ScrollView::restrictToDirection(Vec2 delta) const
{
    switch (m_direction) {
    case ScrollDirection::Vertical:
        return { 0, delta.y };
    case ScrollDirection::Horizontal:
        return { delta.x, 0 };
    case ScrollDirection::Both:
        break;
    }
    return delta;
}

void ScrollView::stopMotion()
{
    m_animation.reset();
    m_decelerating = false;
    m_velocity = {};
}

void ScrollView::relocate()
{
    Vec2 target = clampOffset(contentOffset());
    if (target == contentOffset())
        return;
    setContentOffsetInDuration(target, kBounceBackDuration);
}

void ScrollView::ensureTicking()
{
    if (m_ticking)
        return;
    m_ticking = true;
    schedule(kTickKey, [this](float dt) { tick(dt); }, 0);
}

ScrollView::HeldTouch* ScrollView::held(int id)
{
    for (auto& h : m_held) {
        if (h.id == id)
            return &h;
    }
    return nullptr;
}

bool ScrollView::onTouchBegan(Touch& touch)
{
    if (!isVisibleOnDisplay() || m_held.size() >= 2 || !containsWorldPoint(touch.location))
        return false;
    Vec2 point = convertToNodeSpace(touch.location);
    m_held.push_back({ touch.id, point });
    if (m_held.size() == 1) {
        // A touch that stops a moving list only stops it: it is no tap on what is under it.
        bool wasMoving = m_decelerating || m_animation.has_value();
        stopMotion();
        m_touchStart = point;
        m_lastPoint = point;
        m_dragging = false;
        m_touchMoved = wasMoving;
        m_moveSinceTick = {};
        ensureTicking();
    } else if (m_maxZoom > m_minZoom) {
        m_pinchStartDistance = m_held[0].point.distance(m_held[1].point);
        m_pinchStartZoom = zoomScale();
        m_dragging = false;
        m_touchMoved = true;
    }
    return true;
}

void ScrollView::onTouchMoved(Touch& touch)
{
    HeldTouch* h = held(touch.id);
    if (!h)
        return;
    Vec2 point = convertToNodeSpace(touch.location);
    h->point = point;
    if (m_held.size() == 2) {
        if (m_maxZoom > m_minZoom && m_pinchStartDistance > 0) {
            float distance = m_held[0].point.distance(m_held[1].point);
            Vec2 middle = (m_held[0].point + m_held[1].point) / 2;
            // Scaling from the start of the pinch avoids adding up rounding: fingers going from
            // 100 to 150 apart turn zoom 1 into 1.5.
            zoomAbout(m_pinchStartZoom * distance / m_pinchStartDistance, middle);
        }
        return;
    }
    if (!m_dragging) {
        if (point.distance(m_touchStart) < kDragThreshold)
            return;
        m_dragging = true;
        m_touchMoved = true;
        m_lastPoint = point; // start following from here, without a jump
        return;
    }
    Vec2 delta = restrictToDirection(point - m_lastPoint);
    m_lastPoint = point;
    // Moves between two ticks add up here. The finger's own movement counts, even where clamping
    // holds the content back.
    m_moveSinceTick += delta;
    Vec2 offset = contentOffset() + delta;
    if (!bounces())
        offset = clampOffset(offset);
    applyOffset(offset);
}

// A fling needs a real drag and enough speed; otherwise content pulled out of range slides back.
void ScrollView::endDrag(bool allowFling)
{
    bool wasDragging = m_dragging;
    m_dragging = false;
    if (wasDragging && allowFling && m_velocity.length() >= kMinFlingSpeed) {
        m_decelerating = true;
        ensureTicking();
        return;
    }
    m_velocity = {};
    relocate();
}

void ScrollView::onTouchEnded(Touch& touch)
{
    std::erase_if(m_held, [&](const HeldTouch& h) { return h.id == touch.id; });
    if (!m_held.empty()) {
        // The pinch is over; the remaining finger drags from where it is.
        m_touchStart = m_lastPoint = m_held[0].point;
        return;
    }
    endDrag(true);
}

void ScrollView::onTouchCancelled(Touch& touch)
{
    std::erase_if(m_held, [&](const HeldTouch& h) { return h.id == touch.id; });
    if (m_held.empty())
        endDrag(false);
}

void ScrollView::tick(float dt)
{
    // The delegate may release the view in applyOffset(), and members are still read after it.
    RefPtr<ScrollView> keep(this);
    if (!m_held.empty() && dt > 0) {
        // Follow the finger's speed; a finger held still lets the speed fall away.
        Vec2 sample = m_moveSinceTick / dt;
        // 10 points in 0.02 s are 500 per second, which takes the speed from 0 to 300; two ticks
        // at rest bring it to 120 and 48, too slow for a fling.
        m_velocity = m_velocity * 0.4f + sample * 0.6f;
        m_moveSinceTick = {};
    }
    if (m_animation) {
        m_animation->elapsed += dt;
        float t = std::min(1.0f, m_animation->elapsed / m_animation->duration);
        Vec2 next = m_animation->from + (m_animation->to - m_animation->from) * easeOut(t);
        if (t >= 1) {
            next = m_animation->to;
            // Cleared before applyOffset(), so an animation the delegate starts there survives.
            m_animation.reset();
        }
        applyOffset(next);
    } else if (m_decelerating && dt > 0) {
        Vec2 offset = contentOffset() + restrictToDirection(m_velocity * dt);
        Vec2 clamped = clampOffset(offset);
        bool outside = clamped != offset;
        // Without bouncing, an axis that met the edge stops while the other may coast on.
        if (outside && !bounces()) {
            if (clamped.x != offset.x)
                m_velocity.x = 0;
            if (clamped.y != offset.y)
                m_velocity.y = 0;
            offset = clamped;
            outside = false;
        }
        // The power of dt makes the slowing the same at any frame rate: half a second inside the
        // range keeps about 0.22 of the speed, outside about 0.003.
        m_velocity = m_velocity * std::pow(outside ? kOutOfBoundsDampingPerSecond : kDecelerationPerSecond, dt);
        applyOffset(offset);
        if (m_velocity.length() < kStopSpeed) {
            m_decelerating = false;
            m_velocity = {};
            relocate();
        }
    }
    // Tested last, because relocate() or the delegate may have started a new animation.
    if (m_held.empty() && !m_animation && !m_decelerating) {
        m_ticking = false;
        unschedule(kTickKey);
    }
}

void ScrollView::scrollByWheel(Vec2 delta, bool zoom)
{
    if (zoom) {
        // A delta of 60 is one step of 1.1, so 120 multiplies the zoom by 1.21.
        if (m_maxZoom > m_minZoom)
            setZoomScale(zoomScale() * std::pow(kWheelZoomStep, delta.y / 60));
        // Zooming does not clamp the offset, so this slides it back into range.
        relocate();
        return;
    }
    if (!m_held.empty())
        return;
    Vec2 movement = restrictToDirection(delta);
    if (m_direction == ScrollDirection::Horizontal && movement.x == 0)
        movement.x = -delta.y; // a plain wheel scrolls horizontal lists too
    stopMotion();
    // Clamped even when bouncing is on, as no release follows that would bring the content back.
    applyOffset(clampOffset(contentOffset() + movement));
}

void ScrollView::onExit()
{
    m_held.clear();
    m_dragging = false;
    stopMotion();
    // Must go with unschedule(), or ensureTicking() would take the timer as still set and not
    // start it.
    m_ticking = false;
    unschedule(kTickKey);
    Layer::onExit();
}

void ScrollView::visit(Renderer& renderer, const DrawContext& inherited)
{
    if (!isVisible())
        return;
    if (m_clipping == Clipping::Off) {
        Layer::visit(renderer, inherited);
        return;
    }
    Transform world = inherited.world * nodeToParentTransform();
    renderer.pushClip(world.apply(Rect(0, 0, viewSize().width, viewSize().height)));
    Layer::visit(renderer, inherited);
    renderer.popClip();
}

} // namespace qh
