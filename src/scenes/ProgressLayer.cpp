/*
 * Covers the screen while something is in progress and claims every touch that reaches it. The
 * mode picks the look: a text with growing dots, a centred spinner or a small animation in the top
 * right corner. build creates the parts once, then update counts time into m_step and updateLook
 * turns that step into a visible frame or a dotted text.
 */
#include "scenes/ProgressLayer.h"

#include "app/AppGlobals.h"
#include "platform/stage/ColorLayer.h"
#include "platform/stage/Director.h"
#include "platform/stage/Label.h"
#include "platform/stage/Sprite.h"
#include "scenes/SceneArt.h"
#include "foundation/UiText.h"

#include <cstdio>

namespace qh {

namespace {

constexpr float kSpinnerStep = 0.075f;
// Steps run from 0 to 15, so a full round takes at least 16 * 0.075 = 1.2 seconds.
constexpr int kSpinnerLastStep = 15;
constexpr float kTextStep = 0.7f;
constexpr int kTextLastStep = 3;
constexpr const char* kDot = "・";

} // namespace

RefPtr<ProgressLayer> ProgressLayer::create()
{
    return create(uiText("Loading"), Text);
}

RefPtr<ProgressLayer> ProgressLayer::create(const std::string& text, int mode)
{
    RefPtr<ProgressLayer> layer(new ProgressLayer(text, mode));
    layer->build();
    return layer;
}

ProgressLayer::ProgressLayer(std::string text, int mode)
    : m_mode(mode)
    , m_text(std::move(text))
{
}

void ProgressLayer::build()
{
    const Size visible = Director::instance().visibleSize();
    const float cx = WIN_CENTER_X;
    const float cy = WIN_CENTER_Y;
    setContentSize(visible);
    // Text mode dims the scene behind it and Spinner hides it fully; Corner adds no backdrop.
    if (m_mode == Text || m_mode == Spinner)
        addChild(ColorLayer::create(Color4B { 0, 0, 0, uint8_t(m_mode == Text ? 180 : 255) }));
    if (m_mode == Spinner) {
        for (int k = 0; k < kFrameCount; ++k) {
            char name[16];
            std::snprintf(name, sizeof name, "spinner_%d", k + 1);
            // Image names count from 1 while slots count from 0. A missing image leaves a null
            // slot, which updateLook skips.
            m_frames[k] = cutoutSprite(name, { 0.5f, 0.5f }, { cx, cy });
            if (m_frames[k])
                addChild(m_frames[k]);
        }
        if (auto caption = cutoutSprite("spinner_caption", { 0.5f, 0.5f }, { cx, cy - 130 }))
            addChild(caption);
    } else if (m_mode == Corner) {
        for (int k = 0; k < kFrameCount; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "connecting2+_%d.png", k + 1);
            m_frames[k] = Sprite::create(name);
            if (m_frames[k]) {
                m_frames[k]->setAnchorPoint(Vec2(1, 1));
                m_frames[k]->setPosition(visible.width, visible.height - 42);
                addChild(m_frames[k]);
            }
        }
    } else {
        m_label = Label::create("", "Courier New", 50);
        m_label->setColor(Color3B::white());
        // Anchored at its left edge, so the text stays put as dots are added.
        m_label->setAnchorPoint(Vec2(0, 0.5f));
        addChild(m_label);
    }
    // Needed before the first tick: until then all frames would be visible at once.
    updateLook();
    scheduleUpdate();
    setTouchPriority(-128);
    setTouchEnabled(true);
}

int ProgressLayer::visibleFrame() const
{
    if (m_mode != Spinner && m_mode != Corner)
        return -1;
    // Steps beyond the last frame rest on frame 0, giving a pause between rounds.
    return m_step <= kFrameCount - 1 ? m_step : 0;
}

void ProgressLayer::updateLook()
{
    if (m_mode == Spinner || m_mode == Corner) {
        int shown = visibleFrame();
        for (int k = 0; k < kFrameCount; ++k) {
            if (m_frames[k])
                m_frames[k]->setVisible(k == shown);
        }
        return;
    }
    if (!m_label)
        return;
    std::string text;
    if (!m_text.empty()) {
        text = m_text;
        // Step 2 turns "Loading" into "Loading・・". An empty text gets no dots.
        for (int i = 0; i < m_step; ++i)
            text += kDot;
    }
    m_label->setString(text);
    m_label->setPosition(Director::instance().visibleSize().width / 4, WIN_CENTER_Y);
}

void ProgressLayer::update(float dt)
{
    m_elapsed += dt;
    if (m_mode == Spinner || m_mode == Corner) {
        if (m_elapsed > kSpinnerStep) {
            // The surplus is dropped, so a slow tick of 0.2 seconds advances one step, not two.
            m_elapsed = 0;
            if (++m_step > kSpinnerLastStep)
                m_step = 0;
            updateLook();
        }
        return;
    }
    if (m_elapsed > kTextStep) {
        m_elapsed = 0;
        if (++m_step > kTextLastStep)
            m_step = 0;
        updateLook();
    }
}

bool ProgressLayer::onTouchBegan(Touch&)
{
    return true;
}

} // namespace qh
