#pragma once

#include "platform/stage/Label.h"
#include "platform/stage/Layer.h"
#include "platform/stage/LineNode.h"
#include "platform/stage/NineSliceSprite.h"
#include "platform/stage/TextInputClient.h"

#include <functional>
#include <string>

namespace qh {

class EditBox;

enum class EditBoxInputMode { Any, SingleLine, EmailAddress, Decimal };
enum class EditBoxReturnType { Done };

class EditBoxDelegate {
public:
    virtual ~EditBoxDelegate() = default;
    virtual void editingBegan(EditBox&) { }
    virtual void textChanged(EditBox&, const std::string&) { }
    virtual void editingEnded(EditBox&) { }
    // After editingEnded, when the return key closed the keyboard.
    virtual void returnPressed(EditBox&) { }
};

// A text field. A tap on it (or openKeyboard) gives it the keyboard focus: typed text and the
// input method's compositions (Japanese) arrive through the director. Return, Escape or a tap
// elsewhere ends editing. The maximum length counts characters, not bytes; the input mode
// filters what can be typed. Emoji and characters the box's font cannot draw are refused as they
// are typed, and the box says so in place of its text for a moment.
class EditBox final : public Layer, public TextInputClient {
public:
    // Without a background the box is drawn as text only.
    static RefPtr<EditBox> create(Size size, RefPtr<NineSliceSprite> background = nullptr);
    ~EditBox() override;

    // Cut to the maximum length; no delegate call.
    void setText(std::string text);
    const std::string& text() const { return m_text; }
    void setPlaceholder(std::string text);
    void setFont(std::string fontName, float fontSize);
    void setFontColor(Color3B color);
    void setPlaceholderFontColor(Color3B color);
    // Characters; 0 or less = no limit.
    void setMaxLength(int characters);
    int maxLength() const { return m_maxLength; }
    void setInputMode(EditBoxInputMode mode) { m_inputMode = mode; }
    EditBoxInputMode inputMode() const { return m_inputMode; }
    void setReturnType(EditBoxReturnType type) { m_returnType = type; }
    EditBoxReturnType returnType() const { return m_returnType; }
    // Not retained.
    void setDelegate(EditBoxDelegate* delegate) { m_delegate = delegate; }

    // As if the box were tapped.
    void openKeyboard();
    void closeKeyboard();
    bool isEditing() const { return m_editing; }
    const std::string& composition() const { return m_composition; }
    // The refusal notice on display, or "".
    const std::string& notice() const { return m_notice; }
    static constexpr const char* kEmojiNotice = "Emoji cannot be typed";
    static constexpr const char* kUndrawableNotice = "That letter cannot be shown";
    static constexpr float kNoticeSeconds = 2.5f;
    // The notices in the player's language: the stage has no text table, so the screens that
    // make a box hand them in (the English ones above otherwise).
    void setRefusalNotices(std::string emoji, std::string undrawable);
    // A screen's own rule for what may be typed (say, only what it can send): a character the
    // rule refuses is dropped as it is typed, pasted or committed, and the box shows notice.
    // Emoji keep their own notice. An empty rule accepts everything.
    void setCharacterRule(std::function<bool(char32_t)> accepts, std::string notice);
    // Where the input method's cursor is in the composition, in characters (its end when the
    // input method gives none).
    int compositionCursor() const { return m_compositionCursor; }

    void insertText(std::string_view text) override;
    void setComposition(std::string_view text, int cursor) override;
    void deleteBackward() override;
    void pressReturn(KeyModifier modifier) override;
    void cancelInput() override;
    Rect inputRect() const override;

    bool onTouchBegan(Touch& touch) override;
    void onTouchEnded(Touch& touch) override;
    void onExit() override;
    void visit(Renderer& renderer, const DrawContext& inherited) override;
    void setContentSize(Size size) override;

private:
    explicit EditBox(Size size, RefPtr<NineSliceSprite> background);
    void endEditing(bool returnKey);
    // Ordered by which notice wins when one text is refused for several reasons.
    enum class Refusal { None, Undrawable, Rule, Emoji };
    std::string filtered(std::string_view text, Refusal& refused) const;
    void showNotice(const std::string& text);
    void hideNotice();
    void refresh();
    bool inside(const Touch& touch) const;
    // The caret's x inside the composition, from the composition's start (node space).
    float compositionCaretOffset() const;

    RefPtr<NineSliceSprite> m_background;
    RefPtr<Label> m_label;
    RefPtr<Label> m_compositionLabel;
    RefPtr<LineNode> m_underline;
    RefPtr<LineNode> m_caret;
    RefPtr<Label> m_noticeLabel;
    std::string m_notice;
    std::string m_emojiNotice = kEmojiNotice;
    std::string m_undrawableNotice = kUndrawableNotice;
    std::function<bool(char32_t)> m_accepts;
    std::string m_ruleNotice;
    std::string m_text;
    std::string m_placeholder;
    std::string m_composition;
    int m_compositionCursor = 0;
    // The composition's span (its start to its end, or the caret), node space: the input method
    // places its candidates under it.
    float m_compositionStart = 0;
    float m_compositionEnd = 0;
    Color3B m_fontColor = Color3B::black();
    Color3B m_placeholderColor { 160, 160, 160 };
    int m_maxLength = 0;
    EditBoxInputMode m_inputMode = EditBoxInputMode::Any;
    EditBoxReturnType m_returnType = EditBoxReturnType::Done;
    EditBoxDelegate* m_delegate = nullptr;
    bool m_editing = false;
    bool m_touchInside = false;
};

} // namespace qh
