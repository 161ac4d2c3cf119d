#pragma once

#include "platform/stage/Layer.h"

#include <string>

namespace qh {

class Label;

// A dimmed full-screen notice with one line of text; the first touch anywhere removes it, and
// that touch reaches nothing below (it is taken before the screen's menus).
class TapNoticeLayer final : public Layer {
public:
    static constexpr int kTouchPriority = -129;
    static RefPtr<TapNoticeLayer> create();
    void setText(const std::string& text);
    const std::string& text() const;

    bool onTouchBegan(Touch& touch) override;

private:
    TapNoticeLayer() = default;
    void build();
    RefPtr<Label> m_label;
};

} // namespace qh
