/*
 * Follows one touch at a time and routes it to the item under it. onTouchBegan stores the touch id
 * and the item, moves change the selection, and the end fires the item after the menu's own state
 * is reset. An id of -1 means that no touch is followed; touches with another id are ignored.
 */
#include "platform/stage/Menu.h"

#include "platform/stage/ScrollView.h"
#include "platform/stage/Touch.h"

namespace qh {

RefPtr<Menu> Menu::create(std::initializer_list<RefPtr<MenuItem>> items)
{
    RefPtr<Menu> menu(new Menu);
    for (auto& item : items)
        menu->addChild(item);
    return menu;
}

Menu::Menu()
{
    setTouchPriority(kDefaultPriority);
    setTouchEnabled(true);
}

RefPtr<MenuItem> Menu::itemAt(Vec2 worldPoint)
{
    Vec2 local = convertToNodeSpace(worldPoint);
    auto& children = sortedChildren();
    // Goes backwards from the child drawn last, so the topmost of overlapping items takes the
    // touch.
    for (size_t i = children.size(); i-- > 0;) {
        auto* item = dynamic_cast<MenuItem*>(children[i].get());
        if (item && item->isVisible() && item->isEnabled() && item->boundingBox().containsPoint(local))
            return RefPtr<MenuItem>(item);
    }
    return nullptr;
}

bool Menu::isClippedAway(Vec2 worldPoint) const
{
    for (const Node* node = parent(); node; node = node->parent()) {
        auto* view = dynamic_cast<const ScrollView*>(node);
        if (view && view->clipping() == Clipping::On && !view->containsWorldPoint(worldPoint))
            return true;
    }
    return false;
}

bool Menu::onTouchBegan(Touch& touch)
{
    if (!m_enabled || m_touchId >= 0 || !isVisibleOnDisplay() || isClippedAway(touch.location))
        return false;
    m_selectedItem = itemAt(touch.location);
    if (!m_selectedItem)
        return false;
    m_touchId = touch.id;
    m_selectedItem->select();
    return true;
}

void Menu::onTouchMoved(Touch& touch)
{
    if (touch.id != m_touchId)
        return;
    auto item = itemAt(touch.location);
    if (item == m_selectedItem)
        return;
    if (m_selectedItem)
        m_selectedItem->unselect();
    // May be null: the touch stays claimed while off the items and selects again when it comes
    // back to one.
    m_selectedItem = item;
    if (m_selectedItem)
        m_selectedItem->select();
}

void Menu::onTouchEnded(Touch& touch)
{
    if (touch.id != m_touchId)
        return;
    m_touchId = -1;
    RefPtr<MenuItem> item = std::move(m_selectedItem);
    if (!item)
        return;
    item->unselect();
    // The item may have left the menu during the touch, and the touch may end at a point no move
    // reported, so both are tested here.
    if (item->parent() == this && item->boundingBox().containsPoint(convertToNodeSpace(touch.location)))
        item->activate();
}

void Menu::onTouchCancelled(Touch& touch)
{
    if (touch.id != m_touchId)
        return;
    m_touchId = -1;
    if (auto item = std::move(m_selectedItem))
        item->unselect();
}

// The followed touch is dropped too, since a leftover id would make onTouchBegan refuse later
// touches.
void Menu::onExit()
{
    if (m_selectedItem)
        m_selectedItem->unselect();
    m_selectedItem = nullptr;
    m_touchId = -1;
    Layer::onExit();
}

} // namespace qh
