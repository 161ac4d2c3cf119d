/*
 * Sizes, places and fades a scroll indicator beside a list. create attaches the bar to the list's
 * parent and starts the first fade-out delay; after that the bar follows the list only through
 * refresh, which has to be called on each scroll. The view's height is read once when attaching,
 * while the content's height and offset are read again on every refresh.
 */
#include "scenes/ScrollBarView.h"

#include "platform/core/Log.h"
#include "platform/stage/NineSliceSprite.h"
#include "platform/stage/ScaleTo.h"
#include "platform/stage/ScrollView.h"

#include <cmath>

namespace qh {

namespace {
constexpr const char* kBarImage = "scrollbar_vertical.png";
constexpr Rect kBarRect { 0, 0, 10, 20 };
constexpr Rect kBarInsets { 1, 4, 8, 12 };
constexpr float kFadeInDuration = 0.05f;
constexpr float kFadeOutDuration = 0.1f;
constexpr float kEdgeInset = 10;
} // namespace

RefPtr<ScrollBarView> ScrollBarView::create(ScrollView* view, int kind)
{
    RefPtr<ScrollBarView> bar(new ScrollBarView);
    if (view)
        bar->attach(*view, kind);
    return bar;
}

ScrollBarView::ScrollBarView()
    : ColorLayer(Color4B { 0, 0, 0, 0 }, Size(kBarWidth, 1))
{
    setAnchorPoint(Vec2(0, 0));
}

ScrollBarView::~ScrollBarView() = default;

void ScrollBarView::attach(ScrollView& view, int kind)
{
    m_kind = kind;
    m_fadeDelay = kFadeDelay;
    m_fadeEnabled = true;
    m_view = &view;
    m_bar = NineSliceSprite::create(kBarImage, kBarRect, kBarInsets);
    m_viewLength = view.viewSize().height;
    m_contentLength = m_scaledLength = view.containerSize().height;
    setContentSize(Size(kBarWidth, m_viewLength));

    Vec2 at = view.position();
    setPosition(at.x + view.viewSize().width - kEdgeInset, std::trunc(at.y));
    setVisible(m_contentLength > m_viewLength);
    if (m_bar) {
        // Anchored at the bottom centre, so narrowing closes in on the middle and setBarPosition
        // sets the bar's lower end.
        m_bar->setAnchorPoint(Vec2(0.5f, 0));
        m_bar->setPosition(m_bar->contentSize().width / 2, 0);
        addChild(m_bar);
        m_barLength = m_bar->contentSize().height;
    }
    setBarScale();
    setBarPosition(view.contentOffset().y);
    if (Node* parent = view.parent())
        parent->addChild(RefPtr<Node>(this), kZOrder, kTag);
    else
        logLine("ScrollBarView: the list has no parent to hold its bar");
    scheduleOnce(kFadeOutKey, [this](float) { fadeOut(); }, m_fadeDelay);
}

void ScrollBarView::setBarScale()
{
    // Recorded before the early returns, so refresh does not try again for a content height that
    // leaves the bar as it is.
    m_scaledLength = m_contentLength;
    if (m_contentLength <= 0)
        return;
    // The bar takes the same share of the view as the view takes of the content: a view of 800
    // over content of 1600 gives 400.
    float length = m_viewLength / m_contentLength * m_viewLength;
    // Too short to see, or as long as the view (nothing to scroll): the bar keeps its size.
    if (length < kMinBarLength || length >= m_viewLength)
        return;
    m_barLength = length;
    if (m_bar)
        m_bar->setPreferredSize(Size(m_bar->preferredSize().width, length));
}

void ScrollBarView::setBarPosition(float offset)
{
    if (!m_bar || m_contentLength <= 0)
        return;
    // The offset is 0 at the bottom of the content and negative above it. With a view of 800,
    // content of 1600 and a bar of 400, offset 0 gives 0, -400 gives 200 and -800 gives 400, where
    // the bar touches the top.
    float p = (-offset - m_viewLength) / m_contentLength * m_viewLength + m_barLength;
    // Pulled beyond either end: the bar stays where it is.
    if (!(p >= 0) || p > m_viewLength - m_barLength + 1)
        return;
    m_bar->setPosition(m_bar->position().x, p);
}

void ScrollBarView::refresh(ScrollView& view)
{
    // Narrowed away, or narrowing when the list moves again: back to full width.
    if (m_bar && (m_bar->scaleX() < 1 || m_bar->scaleY() < 1))
        fadeIn();
    // Drops the pending fade-out so that the delay counts from the latest movement.
    unscheduleAllCallbacks();
    scheduleOnce(kFadeOutKey, [this](float) { fadeOut(); }, m_fadeDelay);
    m_contentLength = view.containerSize().height;
    setVisible(m_viewLength < m_contentLength);
    if (m_contentLength != m_scaledLength)
        setBarScale();
    setBarPosition(view.contentOffset().y);
}

void ScrollBarView::fadeIn()
{
    if (!m_bar)
        return;
    // A fade-out still running would otherwise go on narrowing the bar against this action.
    m_bar->stopAllActions();
    m_bar->runAction(ScaleTo::create(kFadeInDuration, 1, 1));
}

void ScrollBarView::fadeOut()
{
    if (m_fadeEnabled && m_bar)
        m_bar->runAction(ScaleTo::create(kFadeOutDuration, 0, 1));
}

} // namespace qh
