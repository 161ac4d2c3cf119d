#pragma once

#include "platform/stage/Layer.h"

#include <functional>
#include <string>
#include <vector>

namespace qh {

class ColorLayer;

// A native dialog of the desktop platform layer: a modal panel in the director's overlay that
// swallows every touch while it is up and answers once with the button's value.
//
// Fixed layout in the 640 x 960 design space. Rectangles are (x, y, width, height) with the
// origin at the BOTTOM left, as the stage places nodes; "script" gives the button's centre with
// the origin at the TOP left (y' = 960 - y), as the game's scripts and screenshots count.
//
//   one-button dialog (showDialogOK)
//     OK      (220, 350, 200, 70)   centre (320, 385)   script (320, 575)   answers 1
//   two-button dialog (showDialogYesNo)
//     No      (80, 350, 220, 70)    centre (190, 385)   script (190, 575)   answers 0
//     Yes     (340, 350, 220, 70)   centre (450, 385)   script (450, 575)   answers 1
//   choice dialog of n options (n at most 4; the Twitter account choice)
//     option i (0-based) (100, 565 - 90 i, 440, 70)   centre (320, 600 - 90 i)   script (320, 360 + 90 i)
//                                                       answers i + 1
//     Cancel  (100, 565 - 90 n, 440, 70)   centre (320, 600 - 90 n)   script (320, 360 + 90 n)   answers 0
//
// A tap fires a button when it begins and ends inside it; any other touch does nothing.
class HostDialog : public Layer {
public:
    using Answer = std::function<void(int button)>;

    static constexpr int kTouchPriority = -30; // above the overlay's other panels
    static constexpr size_t kMaxChoices = 4;
    static constexpr int kNoValue = 0;
    static constexpr int kCancelValue = 0;

    static RefPtr<HostDialog> createOk(std::string message, Answer answer);
    static RefPtr<HostDialog> createYesNo(std::string message, Answer answer);
    // Options past kMaxChoices are left out (one log line).
    static RefPtr<HostDialog> createChoice(std::string title, std::vector<std::string> options, Answer answer);

    static Rect okButton();
    static Rect noButton();
    static Rect yesButton();
    static Rect choiceButton(size_t position);
    static Rect cancelButton(size_t optionCount);

    // The texts shown (message or title first, then the buttons), for tests and tools.
    const std::vector<std::string>& texts() const { return m_texts; }
    bool isAnswered() const { return m_answered; }
    // Answers as if the button with this value was tapped (tools); removes the dialog.
    void answer(int button);
    // Runs after the answer, once the dialog is gone (the queue shows the next one).
    void setClosedHandler(std::function<void()> closed) { m_closed = std::move(closed); }

    bool onTouchBegan(Touch& touch) override;
    void onTouchMoved(Touch& touch) override;
    void onTouchEnded(Touch& touch) override;
    void onTouchCancelled(Touch& touch) override;

private:
    struct Button {
        Rect rect;
        int value;
        ColorLayer* node;
    };

    explicit HostDialog(Answer answer);
    void buildBox(const Rect& box);
    void addButton(const Rect& rect, std::string text, int value);
    void addMessage(const Rect& rect, std::string text);
    Button* buttonAt(Vec2 point);
    void highlight(Button* button);

    Answer m_answer;
    std::function<void()> m_closed;
    std::vector<Button> m_buttons;
    std::vector<std::string> m_texts;
    Button* m_pressed = nullptr;
    bool m_answered = false;
};

} // namespace qh
