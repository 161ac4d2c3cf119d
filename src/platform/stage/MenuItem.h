#pragma once

#include "platform/stage/Node.h"

#include <functional>

namespace qh {

// A button of a menu showing a normal image, and a selected image while a touch is on it
// (any nodes: sprites, colour blocks, a container of several). The item is as large as the
// normal image's bounding box.
class MenuItem : public Node {
public:
    using Callback = std::function<void(MenuItem& sender)>;

    static RefPtr<MenuItem> create(RefPtr<Node> normal, RefPtr<Node> selected, Callback callback);
    // A transparent area of size that takes taps.
    static RefPtr<MenuItem> createArea(Size size, Callback callback);

    void setNormalImage(RefPtr<Node> image);
    void setSelectedImage(RefPtr<Node> image);
    void setDisabledImage(RefPtr<Node> image);
    Node* normalImage() const { return m_normal.get(); }
    Node* selectedImage() const { return m_selected.get(); }
    void setCallback(Callback callback) { m_callback = std::move(callback); }

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    bool isSelected() const { return m_isSelected; }

    // Touch feedback and firing, driven by the menu.
    void select();
    void unselect();
    void activate();

protected:
    MenuItem() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

private:
    void placeImage(RefPtr<Node>& slot, RefPtr<Node> image);
    void updateImages();

    RefPtr<Node> m_normal;
    RefPtr<Node> m_selected;
    RefPtr<Node> m_disabled;
    Callback m_callback;
    bool m_enabled = true;
    bool m_isSelected = false;
};

} // namespace qh
