#pragma once

#include "platform/stage/ColorLayer.h"

namespace qh {

class NineSliceSprite;
class ScrollView;

// A thin scroll indicator at the right edge of a list: shown while the list moves, narrowed away
// half a second after the last movement. Its length is the visible part of the content; it
// stays at its end while the list is pulled beyond either end.
class ScrollBarView final : public ColorLayer {
public:
    static constexpr int kTag = 1000;
    static constexpr int kZOrder = 1000;
    static constexpr int kVertical = 1;
    static constexpr float kFadeDelay = 0.5f;
    static constexpr float kMinBarLength = 20;
    static constexpr float kBarWidth = 10;
    static constexpr const char* kFadeOutKey = "ScrollBarView.fadeOut";

    // Attaches a bar to view: it is added to the view's parent, so the view must have one.
    static RefPtr<ScrollBarView> create(ScrollView* view, int kind);
    ~ScrollBarView() override;

    // The list scrolled: show the bar, follow the content's size and offset, and narrow it away
    // after the fade delay.
    void refresh(ScrollView& view);

    void fadeIn();
    void fadeOut();
    void setBarScale();
    void setBarPosition(float offset);

    NineSliceSprite* bar() const { return m_bar.get(); }
    float barLength() const { return m_barLength; }
    float contentLength() const { return m_contentLength; }

private:
    ScrollBarView();
    void attach(ScrollView& view, int kind);

    int m_kind = kVertical;
    float m_fadeDelay = kFadeDelay;
    bool m_fadeEnabled = true;
    ScrollView* m_view = nullptr;
    RefPtr<NineSliceSprite> m_bar;
    float m_viewLength = 0;
    float m_contentLength = 0;
    float m_scaledLength = 0;
    float m_barLength = 0;
};

} // namespace qh
