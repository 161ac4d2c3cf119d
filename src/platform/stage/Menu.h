#pragma once

#include "platform/stage/Layer.h"
#include "platform/stage/MenuItem.h"

#include <initializer_list>

namespace qh {

// Holds menu items and routes taps to them: a touch that begins on an enabled, visible item
// is claimed and swallowed; the item fires when the touch ends on it. Priority -128. Inside a
// clipping scroll view (a button in a table row) only the part shown in the view takes taps.
class Menu : public Layer {
public:
    static constexpr int kDefaultPriority = -128;
    static RefPtr<Menu> create(std::initializer_list<RefPtr<MenuItem>> items = {});

    // A disabled menu claims nothing (items keep their own enabled state).
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    // The item the current touch is on, or null.
    MenuItem* selectedItem() const { return m_selectedItem.get(); }

    bool onTouchBegan(Touch& touch) override;
    void onTouchMoved(Touch& touch) override;
    void onTouchEnded(Touch& touch) override;
    void onTouchCancelled(Touch& touch) override;
    void onExit() override;

protected:
    Menu();

private:
    RefPtr<MenuItem> itemAt(Vec2 worldPoint);
    // The point lies outside a clipping scroll view the menu is in.
    bool isClippedAway(Vec2 worldPoint) const;

    bool m_enabled = true;
    RefPtr<MenuItem> m_selectedItem;
    int m_touchId = -1;
};

} // namespace qh
