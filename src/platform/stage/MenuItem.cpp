/*
 * Shows up to three images as children of the item, one at a time, and runs a callback when
 * activated. Image setters go through placeImage, and changes of image or state end in
 * updateImages, which picks the one to show. The normal image stands in when the selected or
 * disabled one is absent.
 */
#include "platform/stage/MenuItem.h"

namespace qh {

RefPtr<MenuItem> MenuItem::create(RefPtr<Node> normal, RefPtr<Node> selected, Callback callback)
{
    RefPtr<MenuItem> item(new MenuItem);
    item->setNormalImage(std::move(normal));
    item->setSelectedImage(std::move(selected));
    item->setCallback(std::move(callback));
    return item;
}

RefPtr<MenuItem> MenuItem::createArea(Size size, Callback callback)
{
    auto area = Node::create();
    area->setContentSize(size);
    return create(area, nullptr, std::move(callback));
}

void MenuItem::placeImage(RefPtr<Node>& slot, RefPtr<Node> image)
{
    if (slot)
        slot->removeFromParent();
    slot = std::move(image);
    if (!slot)
        return;
    // The image fills the item from its bottom left, whatever anchor it came with.
    Vec2 anchor = slot->anchorPointInPoints();
    // An image 40 wide with anchor 0.5 and scale 2 gets x = 20 * 2 = 40, which puts its left edge
    // at 0.
    slot->setPosition(anchor.x * slot->scaleX(), anchor.y * slot->scaleY());
    addChild(slot);
}

void MenuItem::setNormalImage(RefPtr<Node> image)
{
    // Measured before the move below empties image. A null image leaves the item's size as it was.
    if (image)
        setContentSize(image->boundingBox().size);
    placeImage(m_normal, std::move(image));
    updateImages();
}

void MenuItem::setSelectedImage(RefPtr<Node> image)
{
    placeImage(m_selected, std::move(image));
    updateImages();
}

void MenuItem::setDisabledImage(RefPtr<Node> image)
{
    placeImage(m_disabled, std::move(image));
    updateImages();
}

void MenuItem::updateImages()
{
    bool showDisabled = !m_enabled && m_disabled;
    bool showSelected = m_enabled && m_isSelected && m_selected;
    if (m_normal)
        m_normal->setVisible(!showDisabled && !showSelected);
    if (m_selected)
        m_selected->setVisible(showSelected);
    if (m_disabled)
        m_disabled->setVisible(showDisabled);
}

void MenuItem::setEnabled(bool enabled)
{
    // Disabling also drops the selection, so an item enabled again starts out with its normal
    // image.
    m_enabled = enabled;
    if (!enabled)
        m_isSelected = false;
    updateImages();
}

void MenuItem::select()
{
    m_isSelected = true;
    updateImages();
}

void MenuItem::unselect()
{
    m_isSelected = false;
    updateImages();
}

void MenuItem::activate()
{
    if (!m_enabled || !m_callback)
        return;
    // The callback may remove this item or replace its callback; the reference and the copy keep
    // both alive until it returns.
    RefPtr<MenuItem> keep(this);
    auto callback = m_callback;
    callback(*this);
}

} // namespace qh
