/*
 * Keeps a line of text that the user edits through taps, typed input and input-method
 * compositions, and draws it with a caret. Committed text and the open composition are held apart:
 * typed text passes the character checks and the length limit before it joins the committed
 * string, while a composition is only displayed until it is replaced or dropped. Changes to text,
 * fonts, colours or size end in refresh(), which works out label positions, scrolling, the caret
 * and the span that inputRect() reports. Opening the keyboard registers the box with the director
 * and starts the caret timer; ending the edit, or leaving the display, undoes both.
 */
#include "platform/stage/EditBox.h"

#include "platform/stage/Director.h"
#include "platform/stage/Renderer.h"
#include "platform/stage/Touch.h"
#include "platform/text/TextLayout.h"
#include "platform/text/Utf8Decoder.h"

#include <algorithm>
#include <cmath>

#include <unicode/uchar.h>

namespace qh {

namespace {
// The gap before the text and, once long text scrolls, also the gap kept after its end.
constexpr float kPadding = 10;
constexpr float kCaretBlink = 0.5f;
// Separate timer keys, so stopping the caret leaves a running notice alone and the other way
// round.
const char* const kBlinkKey = "EditBox.caret";
const char* const kNoticeKey = "EditBox.notice";
constexpr Color3B kNoticeColor { 200, 40, 40 };

// Drawn in colour or not at all: no face of ours has them (the keycap mark and the emoji
// presentation selector turn the character before them into one).
bool isEmojiCharacter(char32_t c)
{
    // The property covers characters shown as emoji by default. U+1F600 has it; a plain digit does
    // not, so digits stay typable.
    return c == 0x20E3 || c == 0xFE0F || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_PRESENTATION);
}

void appendUtf8(std::string& out, char32_t c)
{
    // The lead byte carries the top bits and each following byte six more: U+3042 becomes E3 81
    // 82. Values must not exceed 0x10FFFF, as there is no five-byte branch.
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Counts code points, so a letter followed by a separate combining accent counts as two towards
// the limit.
size_t characterCount(std::string_view text)
{
    std::vector<char32_t> points;
    Utf8Decoder::decode(text, points);
    return points.size();
}
} // namespace

RefPtr<EditBox> EditBox::create(Size size, RefPtr<NineSliceSprite> background)
{
    return RefPtr<EditBox>(new EditBox(size, std::move(background)));
}

EditBox::EditBox(Size size, RefPtr<NineSliceSprite> background)
    : m_background(std::move(background))
{
    // The box is placed by its centre, while its children are laid out from its lower left corner.
    setAnchorPoint(Vec2(0.5f, 0.5f));
    if (m_background) {
        m_background->setAnchorPoint(Vec2(0, 0));
        m_background->setPosition(0, 0);
        addChild(m_background, -1);
    }
    m_label = Label::create("", "Courier New", 26);
    m_label->setAnchorPoint(Vec2(0, 0.5f));
    addChild(m_label);
    m_compositionLabel = Label::create("", "Courier New", 26);
    m_compositionLabel->setAnchorPoint(Vec2(0, 0.5f));
    addChild(m_compositionLabel);
    m_underline = LineNode::create(Vec2(), Vec2(), 1, Color4B { 0, 0, 0, 255 });
    addChild(m_underline);
    m_caret = LineNode::create(Vec2(), Vec2(), 1, Color4B { 0, 0, 0, 255 });
    m_caret->setVisible(false);
    addChild(m_caret);
    m_noticeLabel = Label::create("", "Courier New", 26);
    m_noticeLabel->setAnchorPoint(Vec2(0, 0.5f));
    m_noticeLabel->setColor(kNoticeColor);
    m_noticeLabel->setVisible(false);
    addChild(m_noticeLabel);
    setSwallowTouches(SwallowTouches::Yes);
    setTouchEnabled(true);
    // Has to come last: it runs refresh(), which uses every label and line made above.
    setContentSize(size);
}

EditBox::~EditBox()
{
    // openKeyboard() handed this object to the director, which must not go on sending input to it
    // once it is gone.
    Director::instance().releaseTextInputClient(this);
}

void EditBox::setContentSize(Size size)
{
    Layer::setContentSize(size);
    if (m_background)
        m_background->setPreferredSize(size);
    // refresh() needs all the child nodes, so a size set before they exist is only stored.
    if (m_label)
        refresh();
}

void EditBox::setText(std::string text)
{
    // Only text over the limit is rebuilt: with a limit of 3, a four-character Japanese string of
    // 12 bytes keeps its first 9. The input mode, the character rule and the emoji check are not
    // applied here, so callers can set text that could not be typed.
    if (m_maxLength > 0) {
        std::vector<char32_t> points;
        Utf8Decoder::decode(text, points);
        if (points.size() > static_cast<size_t>(m_maxLength)) {
            text.clear();
            for (size_t i = 0; i < static_cast<size_t>(m_maxLength); ++i)
                appendUtf8(text, points[i]);
        }
    }
    m_text = std::move(text);
    refresh();
}

void EditBox::setPlaceholder(std::string text)
{
    m_placeholder = std::move(text);
    refresh();
}

void EditBox::setFont(std::string fontName, float fontSize)
{
    m_label->setFontName(fontName);
    m_label->setFontSize(fontSize);
    m_compositionLabel->setFontName(fontName);
    m_compositionLabel->setFontSize(fontSize);
    m_noticeLabel->setFontName(std::move(fontName));
    m_noticeLabel->setFontSize(fontSize);
    refresh();
}

void EditBox::setFontColor(Color3B color)
{
    m_fontColor = color;
    m_caret->setColor(color);
    m_underline->setColor(color);
    refresh();
}

void EditBox::setPlaceholderFontColor(Color3B color)
{
    m_placeholderColor = color;
    refresh();
}

void EditBox::setMaxLength(int characters)
{
    m_maxLength = characters;
    // Runs the current text through the cut again, so a lower limit takes effect at once and
    // without a delegate call.
    setText(m_text);
}

// Returns the characters that may be added, in their order, and sets refused to the strongest
// reason met. Control characters and those the input mode excludes are dropped without a reason,
// so they bring up no notice.
std::string EditBox::filtered(std::string_view text, Refusal& refused) const
{
    std::vector<char32_t> points;
    Utf8Decoder::decode(text, points);
    // Starts from the committed text, so a second decimal point is dropped whether it comes in the
    // same paste or later: 1.2.3 becomes 1.23.
    bool hasPoint = m_text.find('.') != std::string::npos;
    std::string out;
    refused = Refusal::None;
    for (char32_t c : points) {
        // Dropping the carriage return leaves one line break from a CR LF pair.
        if (c == U'\r')
            continue;
        if (c == U'\t')
            c = U' ';
        // The newline is let through because the input mode decides about it below.
        if (c < 0x20 && c != U'\n')
            continue;
        // Either would show as an empty box, and the screens would not send it.
        if (isEmojiCharacter(c)) {
            refused = Refusal::Emoji;
            continue;
        }
        // A character the rule refuses skips this test, so that it reaches the rule check and gets
        // the rule's notice instead. Spaces and newlines are not looked up in the font.
        if (c > U' ' && (!m_accepts || m_accepts(c)) && !TextLayout::instance().canDraw(c, m_label->fontName())) {
            if (refused == Refusal::None)
                refused = Refusal::Undrawable;
            continue;
        }
        switch (m_inputMode) {
        case EditBoxInputMode::Any:
            break;
        case EditBoxInputMode::SingleLine:
            if (c == U'\n')
                continue;
            break;
        case EditBoxInputMode::EmailAddress:
            // Spaces stay: answers typed on this keyboard may be two words.
            if (c == U'\n')
                continue;
            break;
        case EditBoxInputMode::Decimal:
            // U+FF15 minus U+FF10 is 5, which gives the ASCII digit 5. Converting before the range
            // test below lets that test stay ASCII only.
            if (c >= 0xFF10 && c <= 0xFF19)
                c = U'0' + (c - 0xFF10); // full-width digits from an input method
            if (c == 0xFF0E)
                c = U'.';
            if (c == U'.') {
                if (hasPoint)
                    continue;
                hasPoint = true;
            } else if (c < U'0' || c > U'9') {
                continue;
            }
            break;
        }
        // In Decimal mode the rule sees the converted character, not the full-width one that was
        // typed.
        if (m_accepts && !m_accepts(c)) {
            // Raises None or Undrawable to Rule but never lowers Emoji.
            if (refused < Refusal::Rule)
                refused = Refusal::Rule;
            continue;
        }
        appendUtf8(out, c);
    }
    return out;
}

void EditBox::insertText(std::string_view text)
{
    if (!m_editing)
        return;
    Refusal refused = Refusal::None;
    std::string accepted = filtered(text, refused);
    // A refusal does not reject the rest: a letter typed together with an emoji is still inserted
    // while the notice shows. Input dropped without a reason leaves a current notice as it is.
    if (refused != Refusal::None)
        showNotice(refused == Refusal::Emoji ? m_emojiNotice : refused == Refusal::Rule ? m_ruleNotice : m_undrawableNotice);
    else if (!accepted.empty())
        hideNotice();
    if (m_maxLength > 0) {
        size_t have = characterCount(m_text);
        // Tests before subtracting because the sizes are unsigned and would wrap. With a limit of
        // 5 and 3 characters present, room is 2, so abcd adds ab.
        size_t room = have >= static_cast<size_t>(m_maxLength) ? 0 : static_cast<size_t>(m_maxLength) - have;
        std::vector<char32_t> points;
        Utf8Decoder::decode(accepted, points);
        if (points.size() > room) {
            accepted.clear();
            for (size_t i = 0; i < room; ++i)
                appendUtf8(accepted, points[i]);
        }
    }
    // Committed text takes the composition's place, so the composition goes even when nothing was
    // accepted.
    m_composition.clear();
    if (accepted.empty()) {
        refresh();
        return;
    }
    m_text += accepted;
    refresh();
    // Holds a reference through the callback, in case the delegate drops the last other one.
    RefPtr<EditBox> keep(this);
    if (m_delegate)
        m_delegate->textChanged(*this, m_text);
}

void EditBox::setComposition(std::string_view text, int cursor)
{
    if (!m_editing)
        return;
    // Shown as it comes, without filtering or a length cut; insertText() applies those to what is
    // committed.
    m_composition = std::string(text);
    int length = static_cast<int>(characterCount(m_composition));
    // A cursor outside the text means its end: for two characters, -1 and 5 both become 2, while 0
    // stays at the start.
    m_compositionCursor = cursor < 0 || cursor > length ? length : cursor;
    refresh();
}

float EditBox::compositionCaretOffset() const
{
    if (m_composition.empty())
        return 0;
    std::vector<char32_t> points;
    Utf8Decoder::decode(m_composition, points);
    // At the end the label's own width serves, so refresh() must set the label's string before
    // asking. This also keeps the loop below within points.
    if (static_cast<size_t>(m_compositionCursor) >= points.size())
        return m_compositionLabel->contentSize().width;
    std::string before;
    for (int i = 0; i < m_compositionCursor; ++i)
        appendUtf8(before, points[static_cast<size_t>(i)]);
    return TextLayout::instance().measure(before, m_compositionLabel->fontName(), m_compositionLabel->fontSize(), 0).width;
}

void EditBox::deleteBackward()
{
    // While a composition is open the committed text is left untouched.
    if (!m_editing || !m_composition.empty() || m_text.empty())
        return;
    size_t end = m_text.size();
    size_t start = end - 1;
    // Steps back over continuation bytes (10xxxxxx) to the lead byte. For 61 C3 A9, start moves
    // from index 2 to 1 and the erase leaves 61, so one whole code point goes.
    while (start > 0 && (static_cast<unsigned char>(m_text[start]) & 0xC0) == 0x80)
        --start;
    m_text.erase(start);
    refresh();
    RefPtr<EditBox> keep(this);
    if (m_delegate)
        m_delegate->textChanged(*this, m_text);
}

void EditBox::pressReturn(KeyModifier modifier)
{
    if (!m_editing)
        return;
    // The line break goes through insertText(), so the rule and the maximum length hold for it
    // too. In the other modes Shift makes no difference and Return ends editing.
    if (modifier == KeyModifier::Shift && m_inputMode == EditBoxInputMode::Any) {
        insertText("\n");
        return;
    }
    endEditing(true);
}

void EditBox::cancelInput()
{
    endEditing(false);
}

void EditBox::openKeyboard()
{
    if (m_editing)
        return;
    m_editing = true;
    m_composition.clear();
    refresh(); // the caret's place, for the input method's window
    Director::instance().setTextInputClient(this);
    m_caret->setVisible(true);
    // Toggles every half second, a full blink per second. The callback uses this object, and both
    // ways of ending an edit remove it by its key.
    schedule(kBlinkKey, [this](float) { m_caret->setVisible(!m_caret->isVisible()); }, kCaretBlink);
    refresh();
    RefPtr<EditBox> keep(this);
    if (m_delegate)
        m_delegate->editingBegan(*this);
}

void EditBox::closeKeyboard()
{
    endEditing(false);
}

void EditBox::endEditing(bool returnKey)
{
    if (!m_editing)
        return;
    // Cleared before the delegate is told, so a closeKeyboard() call from editingEnded returns at
    // the check above. An open composition is discarded, not added to the text.
    m_editing = false;
    m_composition.clear();
    unschedule(kBlinkKey);
    m_caret->setVisible(false);
    Director::instance().releaseTextInputClient(this);
    refresh();
    RefPtr<EditBox> keep(this);
    if (m_delegate) {
        m_delegate->editingEnded(*this);
        if (returnKey)
            m_delegate->returnPressed(*this);
    }
}

Rect EditBox::inputRect() const
{
    // The composition (or the caret when there is none), the box's height: the candidate window
    // opens under it, not under the whole box.
    Transform world = nodeToWorldTransform();
    Vec2 a = world.apply(Vec2(m_compositionStart, 0));
    // At least one unit wide, so the rectangle has an area even with no composition.
    Vec2 b = world.apply(Vec2(std::max(m_compositionEnd, m_compositionStart + 1), contentSize().height));
    // Minimum and absolute difference keep the rectangle valid when the transform flips an axis.
    return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
}

bool EditBox::inside(const Touch& touch) const
{
    Vec2 p = convertToNodeSpace(touch.location);
    return p.x >= 0 && p.y >= 0 && p.x <= contentSize().width && p.y <= contentSize().height;
}

bool EditBox::onTouchBegan(Touch& touch)
{
    if (!inside(touch)) {
        // A tap elsewhere puts the keyboard away; the tap itself goes on to others.
        if (m_editing)
            endEditing(false);
        return false;
    }
    m_touchInside = true;
    return true;
}

void EditBox::onTouchEnded(Touch& touch)
{
    // The touch must both start and end on the box; sliding off before lifting does not open the
    // keyboard.
    if (m_touchInside && inside(touch))
        openKeyboard();
    m_touchInside = false;
}

void EditBox::onExit()
{
    // Leaving the display ends editing quietly: the screen behind the delegate is going away.
    if (m_editing) {
        // Takes down the same state as endEditing(), which is not called because it would notify
        // the delegate.
        m_editing = false;
        m_composition.clear();
        unschedule(kBlinkKey);
        m_caret->setVisible(false);
        Director::instance().releaseTextInputClient(this);
    }
    Layer::onExit();
}

void EditBox::setRefusalNotices(std::string emoji, std::string undrawable)
{
    m_emojiNotice = std::move(emoji);
    m_undrawableNotice = std::move(undrawable);
}

void EditBox::setCharacterRule(std::function<bool(char32_t)> accepts, std::string notice)
{
    // Applies to input from now on; text already in the box is not checked again.
    m_accepts = std::move(accepts);
    m_ruleNotice = std::move(notice);
}

void EditBox::showNotice(const std::string& text)
{
    m_notice = text;
    m_noticeLabel->setString(m_notice);
    // Restarts the timer, so a second refusal shows for the full time and not for what the first
    // one left.
    unschedule(kNoticeKey);
    scheduleOnce(kNoticeKey, [this](float) { hideNotice(); }, kNoticeSeconds);
    refresh();
}

void EditBox::hideNotice()
{
    if (m_notice.empty())
        return;
    // An empty m_notice is what makes refresh() bring the text back.
    m_notice.clear();
    unschedule(kNoticeKey);
    refresh();
}

void EditBox::refresh()
{
    Size size = contentSize();
    bool showPlaceholder = m_text.empty() && m_composition.empty() && !m_placeholder.empty();
    // Strings are set before anything is measured, because the widths below come from the labels.
    m_label->setString(showPlaceholder ? m_placeholder : m_text);
    m_label->setColor(showPlaceholder ? m_placeholderColor : m_fontColor);
    m_compositionLabel->setString(m_composition);
    m_compositionLabel->setColor(m_fontColor);

    // The placeholder counts as zero width, so the caret stands at the start of the box and not
    // after the hint.
    float textWidth = showPlaceholder ? 0 : m_label->contentSize().width;
    float compositionWidth = m_compositionLabel->contentSize().width;
    // The unscrolled end of all text. In a box 200 wide, text of 150 and a composition of 60 give
    // 220, so shift is 200 - 10 - 220 = -30 and the end lands at 190. With a composition of 10 the
    // end is 170 and shift stays 0.
    float end = kPadding + textWidth + compositionWidth;
    // Long text scrolls left so the end, where typing happens, stays in view.
    float shift = std::min(0.0f, size.width - kPadding - end);
    float middle = size.height / 2;
    m_label->setPosition(kPadding + shift, middle);
    m_compositionLabel->setPosition(kPadding + shift + textWidth, middle);
    float lineHeight = m_label->layout().lineHeight();
    // Falls back to the font size when the layout reports no line height, so the caret keeps a
    // length.
    float half = (lineHeight > 0 ? lineHeight : m_label->fontSize()) / 2;
    m_underline->setVisible(!m_composition.empty());
    m_underline->setSegment(Vec2(kPadding + shift + textWidth, middle - half), Vec2(end + shift, middle - half), 1);
    // While composing, the caret is where the input method's cursor is.
    float caret = m_composition.empty() ? end : kPadding + textWidth + compositionCaretOffset();
    m_caret->setSegment(Vec2(caret + shift + 1, middle - half), Vec2(caret + shift + 1, middle + half), 1);
    // Both ends are kept inside the box, and the second clamp starts from the first result, so the
    // end never precedes the start. In the example above the span is 130 to 191.
    m_compositionStart = std::clamp(kPadding + shift + textWidth, 0.0f, size.width);
    m_compositionEnd = std::clamp(end + shift + 1, m_compositionStart, size.width);
    // The notice stands in for the text while it shows.
    const bool notice = !m_notice.empty();
    m_noticeLabel->setVisible(notice);
    // Placed without the scroll shift, so the notice is readable from its beginning however long
    // the text is.
    m_noticeLabel->setPosition(kPadding, middle);
    m_label->setVisible(!notice);
    m_compositionLabel->setVisible(!notice);
}

void EditBox::visit(Renderer& renderer, const DrawContext& inherited)
{
    if (!isVisible())
        return;
    // Worked out only for the clip, which cuts off text scrolled past the edges; Layer::visit()
    // still receives the inherited context. The pop must follow the children's drawing, and the
    // early return above comes before the push, so the two stay paired.
    Transform world = inherited.world * nodeToParentTransform();
    renderer.pushClip(world.apply(Rect(Vec2(), contentSize())));
    Layer::visit(renderer, inherited);
    renderer.popClip();
}

} // namespace qh
