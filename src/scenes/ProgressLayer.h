#pragma once

#include "platform/stage/Layer.h"

#include <array>
#include <string>

namespace qh {

class Label;
class Sprite;

// The waiting overlay, in three looks: a dimmed screen with an animated text (mode 0), an opaque
// screen with a spinning indicator (mode 1), a small indicator in the top-right corner (mode 2).
// While shown it claims every touch, so nothing below reacts; the owner removes it to hide it.
class ProgressLayer final : public Layer {
public:
    enum Mode : int { Text = 0, Spinner = 1, Corner = 2 };
    static constexpr int kFrameCount = 5;

    // "Loading" in mode 0.
    static RefPtr<ProgressLayer> create();
    static RefPtr<ProgressLayer> create(const std::string& text, int mode);

    int mode() const { return m_mode; }
    int step() const { return m_step; }
    // The frame on show in modes 1 and 2, else -1.
    int visibleFrame() const;
    // The text label in mode 0, else null.
    Label* label() const { return m_label.get(); }

    void update(float dt) override;
    bool onTouchBegan(Touch& touch) override;

private:
    ProgressLayer(std::string text, int mode);
    void build();
    void updateLook();

    int m_mode;
    std::string m_text;
    int m_step = 0;
    float m_elapsed = 0;
    std::array<RefPtr<Sprite>, kFrameCount> m_frames;
    RefPtr<Label> m_label;
};

} // namespace qh
