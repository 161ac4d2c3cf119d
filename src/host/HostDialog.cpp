/*
 * Builds modal panels of one, two or several buttons and turns a completed tap into a single
 * answer. The constructor lays a veil over the whole design space, then each create function adds
 * the box, the message and the buttons above it. Touch handling remembers the button hit at the
 * start and compares it with the one under the finger later; a match ends in answer(), which takes
 * the dialog off the stage before it runs the handlers.
 */
#include "host/HostDialog.h"

#include "host/HostWidgets.h"
#include "platform/core/Log.h"
#include "platform/stage/ColorLayer.h"
#include "platform/stage/Label.h"
#include "foundation/UiText.h"

namespace qh {

namespace {

constexpr Rect kBox(60, 330, 520, 300);
constexpr Rect kMessage(80, 440, 480, 175);
constexpr float kChoiceTop = 600; // centre of the first option
constexpr float kChoiceStep = 90;
constexpr float kButtonHeight = 70;

} // namespace

Rect HostDialog::okButton() { return Rect(220, 350, 200, kButtonHeight); }
Rect HostDialog::noButton() { return Rect(80, 350, 220, kButtonHeight); }
Rect HostDialog::yesButton() { return Rect(340, 350, 220, kButtonHeight); }

Rect HostDialog::choiceButton(size_t position)
{
    // kChoiceTop is a centre, so half the height comes off to reach the rectangle's bottom edge:
    // position 1 gives 600 - 90 - 35 = 475.
    return Rect(100, kChoiceTop - kChoiceStep * static_cast<float>(position) - kButtonHeight / 2, 440, kButtonHeight);
}

Rect HostDialog::cancelButton(size_t optionCount)
{
    // Cancel takes the slot after the last option, so it moves down as options are added.
    return choiceButton(optionCount);
}

HostDialog::HostDialog(Answer answer)
    : m_answer(std::move(answer))
{
    setContentSize(Size(640, 960));
    setTouchPriority(kTouchPriority);
    setSwallowTouches(SwallowTouches::Yes);
    setTouchEnabled(true);
    addChild(ColorLayer::create(hostui::kVeil, Size(640, 960)), 0);
}

RefPtr<HostDialog> HostDialog::createOk(std::string message, Answer answer)
{
    RefPtr<HostDialog> dialog(new HostDialog(std::move(answer)));
    dialog->buildBox(kBox);
    dialog->addMessage(kMessage, std::move(message));
    dialog->addButton(okButton(), "OK", 1);
    return dialog;
}

RefPtr<HostDialog> HostDialog::createYesNo(std::string message, Answer answer)
{
    RefPtr<HostDialog> dialog(new HostDialog(std::move(answer)));
    dialog->buildBox(kBox);
    dialog->addMessage(kMessage, std::move(message));
    dialog->addButton(noButton(), uiText("No"), kNoValue);
    dialog->addButton(yesButton(), uiText("Yes"), 1);
    return dialog;
}

RefPtr<HostDialog> HostDialog::createChoice(std::string title, std::vector<std::string> options, Answer answer)
{
    // Cut before any layout, since the count sets the place of Cancel and the height of the box.
    if (options.size() > kMaxChoices) {
        logLine("HostDialog: %zu choices offered; the first %zu are shown", options.size(), kMaxChoices);
        options.resize(kMaxChoices);
    }
    RefPtr<HostDialog> dialog(new HostDialog(std::move(answer)));
    // The box reaches 20 below Cancel while its top stays at 720: with 4 options Cancel starts at
    // 205, so bottom is 185 and the height 535.
    float bottom = cancelButton(options.size()).origin.y - 20;
    dialog->buildBox(Rect(60, bottom, 520, 720 - bottom));
    dialog->addMessage(Rect(80, 650, 480, 60), std::move(title));
    for (size_t i = 0; i < options.size(); ++i)
        dialog->addButton(choiceButton(i), std::move(options[i]), static_cast<int>(i) + 1);
    dialog->addButton(cancelButton(options.size()), uiText("Cancel"), kCancelValue);
    return dialog;
}

void HostDialog::buildBox(const Rect& box)
{
    auto panel = ColorLayer::create(hostui::kBox, box.size);
    panel->setPosition(box.origin);
    addChild(panel, 1);
}

void HostDialog::addMessage(const Rect& rect, std::string text)
{
    m_texts.push_back(text);
    addChild(hostui::makeText(rect, std::move(text), 26, hostui::kInk), 2);
}

void HostDialog::addButton(const Rect& rect, std::string text, int value)
{
    m_texts.push_back(text);
    auto button = hostui::makeButton(rect, std::move(text));
    // The raw node pointer relies on the button staying a child of the dialog. Buttons are added
    // during creation only: m_pressed points into this vector, and growth could invalidate it.
    m_buttons.push_back({ rect, value, button.get() });
    addChild(button, 2);
}

HostDialog::Button* HostDialog::buttonAt(Vec2 point)
{
    for (Button& button : m_buttons) {
        if (button.rect.containsPoint(point))
            return &button;
    }
    return nullptr;
}

void HostDialog::highlight(Button* button)
{
    for (Button& b : m_buttons)
        b.node->setColor((&b == button ? hostui::kButtonPressed : hostui::kButton).rgb());
}

bool HostDialog::onTouchBegan(Touch& touch)
{
    m_pressed = buttonAt(convertTouchToNodeSpace(touch));
    highlight(m_pressed);
    return true; // modal: nothing below sees the touch
}

void HostDialog::onTouchMoved(Touch& touch)
{
    // Sliding off clears the colour but keeps m_pressed, so sliding back lights the button again.
    highlight(m_pressed && buttonAt(convertTouchToNodeSpace(touch)) == m_pressed ? m_pressed : nullptr);
}

void HostDialog::onTouchEnded(Touch& touch)
{
    Button* pressed = m_pressed;
    m_pressed = nullptr;
    highlight(nullptr);
    if (pressed && buttonAt(convertTouchToNodeSpace(touch)) == pressed)
        answer(pressed->value);
}

void HostDialog::onTouchCancelled(Touch&)
{
    m_pressed = nullptr;
    highlight(nullptr);
}

void HostDialog::answer(int button)
{
    if (m_answered)
        return;
    // Set before the handlers run, so one that calls answer() again has no effect.
    m_answered = true;
    // Leaving the parent may release the last reference; this one keeps the members alive until
    // both handlers return.
    RefPtr<HostDialog> keep(this);
    removeFromParent();
    if (m_answer)
        m_answer(button);
    if (m_closed)
        m_closed();
}

} // namespace qh
