#pragma once

#include "platform/stage/Layer.h"
#include "platform/stage/ScrollView.h"

#include <array>
#include <string>

namespace qh {

// The full-screen photo viewer: the photo fits the view and can be panned and zoomed (1x to
// 3x); "Back", or a tap on the photo while it is still, closes it; the share button hands the
// photo to the share dialog. It claims every touch while it is up.
class PhotoLayer final : public Layer, public ScrollViewDelegate {
public:
    static constexpr int kPhotoTag = 987;
    static constexpr int kHistoryFrames = 20;
    static constexpr float kMinZoom = 1.0f;
    static constexpr float kMaxZoom = 3.0f;
    static constexpr const char* kNoShare = "noshare";
    static constexpr int kShareDialogZ = 10;

    static RefPtr<PhotoLayer> create();
    ~PhotoLayer() override;

    // The post's "photo", "labelno" and "sharetext"; "noshare" hides the share button.
    void setPhoto(const std::string& photo, int labelNumber, const std::string& shareText);
    // Closes the first share dialog among the viewer's children.
    void removeLmDialog();

    ScrollView* scrollView() const { return m_scroll.get(); }
    const std::string& photo() const { return m_photo; }
    bool hasShareButton() const { return !m_shareArea.isEmpty(); }
    // The photo has not moved during the last 20 frames.
    bool isStill() const;

    void update(float dt) override;
    bool onTouchBegan(Touch& touch) override;
    void onTouchEnded(Touch& touch) override;

private:
    PhotoLayer() = default;
    void build();

    std::string m_photo;
    int m_labelNumber = 0;
    std::string m_shareText;
    RefPtr<ScrollView> m_scroll;
    std::array<Vec2, kHistoryFrames> m_history {};
    Rect m_backArea;
    Rect m_shareArea { -1, -1, 0, 0 };
};

} // namespace qh
