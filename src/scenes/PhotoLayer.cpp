/*
 * Builds the photo viewer's scene and decides whether a released touch closes it, opens the share
 * dialog or merely ended a drag. create() runs build(), which makes the scroll view that
 * setPhoto() fills later, so setPhoto() relies on it being there. From then on update() records
 * the scroll offset once a frame, and onTouchEnded() asks isStill() to tell a tap from the end of
 * a pan.
 */
#include "scenes/PhotoLayer.h"

#include "app/AppGlobals.h"
#include "platform/stage/ColorLayer.h"
#include "platform/stage/Director.h"
#include "platform/stage/Label.h"
#include "platform/stage/LineNode.h"
#include "platform/stage/Sprite.h"
#include "scenes/LmDialog.h"
#include "scenes/SceneArt.h"

#include <algorithm>

namespace qh {

namespace {

constexpr Color3B kLineColor { 166, 166, 166 };

} // namespace

RefPtr<PhotoLayer> PhotoLayer::create()
{
    RefPtr<PhotoLayer> layer(new PhotoLayer);
    layer->build();
    return layer;
}

PhotoLayer::~PhotoLayer()
{
    // The scroll view is reference counted and may outlive the viewer, so it must not keep the
    // plain pointer build() gave it.
    if (m_scroll)
        m_scroll->setDelegate(nullptr);
}

void PhotoLayer::build()
{
    const Size screen = Director::instance().visibleSize();
    const float w = screen.width;
    const float h = screen.height;
    const float cx = WIN_CENTER_X;
    const float cy = WIN_CENTER_Y;
    setContentSize(screen);
    addChild(ColorLayer::create(Color4B { 0, 0, 0, 255 }), 0);
    if (auto header = cutoutSprite("header_bar", { 0.5f, 1 }, { cx, h }))
        addChild(header, 2);
    if (auto back = backButton("back_button", { 10, h - 52 }))
        addChild(back, 5);
    // onTouchEnded() tests this rectangle in the layer's own coordinates; it reaches from h - 130
    // up to h - 42.
    m_backArea = Rect(0, h - 130, 118, 88);
    addChild(LineNode::create(Vec2(0, 92), Vec2(w, 92), 1, Color4B { kLineColor.r, kLineColor.g, kLineColor.b, 255 }), 0);

    const Size view(w, h - 216);
    m_scroll = ScrollView::create(view);
    m_scroll->setPosition(0, cy - view.height / 2);
    m_scroll->setDirection(ScrollDirection::Both);
    m_scroll->setZoomLimits(kMinZoom, kMaxZoom);
    m_scroll->setContainerSize(view);
    m_scroll->setDelegate(this);
    // At the viewer's own priority and registered after it, the view sees a touch before the
    // viewer swallows it: without that no drag or pinch would reach the photo.
    m_scroll->setTouchPriority(-128);
    addChild(m_scroll, 1);

    setTouchPriority(-128);
    setTouchEnabled(true);
    scheduleUpdate();
}

void PhotoLayer::setPhoto(const std::string& photo, int labelNumber, const std::string& shareText)
{
    m_photo = photo;
    m_labelNumber = labelNumber;
    m_shareText = shareText;
    const Size view = m_scroll->viewSize();
    if (auto sprite = Sprite::create(photo)) {
        Size image = sprite->contentSize();
        // The smaller ratio shows the whole photo: 1280 x 920 in a 640 x 920 view gives 0.5 and 1,
        // so it is drawn at 0.5, as 640 x 460. The test above avoids dividing by zero.
        if (image.width > 0 && image.height > 0)
            sprite->setScale(std::min(view.width / image.width, view.height / image.height));
        sprite->setPosition(view.width / 2, view.height / 2);
        m_scroll->container()->addChild(sprite, 0, kPhotoTag);
    }
    // Starts the history at the present offset, so that a tap within the first 20 frames is not
    // compared with the array's initial zeros.
    m_history.fill(m_scroll->contentOffset());
    if (shareText != kNoShare) {
        if (auto share = cutoutSprite("share_button", { 0, 0 }, { 32, 10 }))
            addChild(share, 1);
        m_shareArea = Rect(32, 10, 200, 72);
    } else {
        m_shareArea = Rect(-1, -1, 0, 0);
    }
}

void PhotoLayer::update(float)
{
    // Shifts the entries one place back and drops the oldest, which frees slot 0 for this frame's
    // offset.
    std::move_backward(m_history.begin(), m_history.end() - 1, m_history.end());
    m_history[0] = m_scroll->contentOffset();
}

bool PhotoLayer::isStill() const
{
    Vec2 now = m_scroll->contentOffset();
    Vec2 sum;
    for (const Vec2& past : m_history)
        sum += now - past;
    return sum.x == 0 && sum.y == 0;
}

bool PhotoLayer::onTouchBegan(Touch&)
{
    return true;
}

void PhotoLayer::onTouchEnded(Touch& touch)
{
    Vec2 point = convertToNodeSpace(touch.location);
    if (m_backArea.containsPoint(point)) {
        // Removal may release the last reference to this layer, so no member may be used after it.
        removeFromParent();
        return;
    }
    if (!m_shareArea.isEmpty() && m_shareArea.containsPoint(point)) {
        auto dialog = LmDialog::create();
        dialog->setPhotShare(m_photo, m_labelNumber, m_shareText);
        // Above the header and Back, so that its veil dims them too.
        addChild(dialog, kShareDialogZ);
        return;
    }
    if (isStill() && m_scroll->containsWorldPoint(touch.location))
        removeFromParent();
}

void PhotoLayer::removeLmDialog()
{
    for (const auto& child : children()) {
        if (auto* dialog = dynamic_cast<LmDialog*>(child.get())) {
            dialog->dialogClose();
            return;
        }
    }
}

} // namespace qh
