// The wall's comment and reply panels: the option panel, the answer panel with its text box, the
// hint chooser's hooks, and the requests they post to the story's mailbox.

#include "scenes/WallScene.h"

#include "app/AppGlobals.h"
#include "app/DeviceAccess.h"
#include "app/SocialAccountManager.h"
#include "engine/LmAvatar.h"
#include "engine/LmMessage.h"
#include "engine/LmMessageSelect.h"
#include "engine/LmNewsFeed.h"
#include "engine/LmSenario.h"
#include "foundation/TextUtils.h"
#include "platform/stage/ColorLayer.h"
#include "platform/stage/EaseAction.h"
#include "platform/stage/EditBox.h"
#include "platform/stage/Label.h"
#include "platform/stage/Menu.h"
#include "platform/stage/MoveTo.h"
#include "platform/stage/NineSliceSprite.h"
#include "platform/stage/Sprite.h"
#include "platform/stage/Touch.h"
#include "scenes/ProgressLayer.h"
#include "scenes/SceneArt.h"

#include <algorithm>

namespace qh {

namespace {

constexpr Color4B kPanelColor { 100, 112, 98, 255 };
constexpr Color3B kPressedTint { 200, 200, 200 };
constexpr float kOptionPanelHeight = 420;
constexpr float kAnswerPanelHeight = 524;
constexpr int kPanelZ = 10;
constexpr int kTextBoxZ = 11;
constexpr float kOptionRowHeight = 108;
constexpr int kMaxOptions = 3;
// Compared with text.size(), so this counts bytes and not characters: a text of 21 three-byte
// characters (63 bytes) already counts as long.
constexpr size_t kLongOptionBytes = 60;
constexpr int kChosenCharacters = 14;
constexpr int kShortNameCharacters = 3;
constexpr float kSliceStretch = 15.0f / 14.0f;
constexpr const char* kBoldFont = "CourierNewPS-BoldMT";
constexpr const char* kSending = "Sending";
constexpr const char* kOpenKeyboardKey = "openKeyboard";
constexpr Size kTextBoxSize { 442, 64 };
// The box hangs from its top left corner, so its top ends 10 below the upper edge of the 524 high
// answer panel.
constexpr float kTextBoxTop = 514;
constexpr const char* kKeyboardHelp = "Type your answer, press Return when you are done, then tap Send.";
constexpr Color3B kHelpColor { 226, 232, 222 };
constexpr Rect kTextBaseRect { 0, 0, 452, 74 };
// The stretchable middle of kTextBaseRect, leaving a border of 10 on each side: 10 + 432 + 10 =
// 452 across and 10 + 54 + 10 = 74 up. Change both rectangles together.
constexpr Rect kTextBaseInsets { 10, 10, 432, 54 };

// Gives one item a menu of its own, placed by the menu's position while the item stays at the
// menu's origin. reply() depends on this nesting: it reaches the panel as the parent of the item's
// parent.
RefPtr<Menu> menuAt(RefPtr<MenuItem> item, Vec2 position, int tag = Node::kNoTag)
{
    auto menu = Menu::create({ std::move(item) });
    menu->setPosition(position);
    menu->setTag(tag);
    return menu;
}

// Null when the picture is missing, so callers test the result before placing it.
RefPtr<Sprite> sendLook()
{
    auto send = cutoutSprite("send_active");
    if (send) {
        auto label = Label::create("Send", "Courier New", 26);
        label->setPosition(52, 32);
        send->addChild(label);
    }
    return send;
}

// The three stretched slices behind an option; pressed ones are tinted.
void addRowSlices(Node& row, float centerX, float height, bool pressed)
{
    struct Slice {
        const char* name;
        Vec2 anchor;
        float y;
        float scaleY;
    };
    const Slice slices[] = {
        { "option_row_fill", { 0.5f, 0 }, 0, height / 10 },
        { "option_row_top", { 0.5f, 1 }, height, 1 },
        { "option_row_bottom", { 0.5f, 0 }, 2, 1 },
    };
    // The fill is scaled to the row's height (a row of 90 gives 9) while the top and bottom edges
    // keep theirs. A slice whose picture is missing is left out and the others still draw.
    for (const Slice& s : slices) {
        if (auto sprite = cutoutSprite(s.name, s.anchor, { centerX, s.y })) {
            sprite->setScaleX(kSliceStretch);
            sprite->setScaleY(s.scaleY);
            if (pressed)
                sprite->setColor(kPressedTint);
            row.addChild(sprite, 0);
        }
    }
}

// "{player_name}" as the options show it: a name of 4 or more characters becomes its first 3
// followed by "...".
std::string optionName(std::string name)
{
    // Both calls work in characters, so a name in a multi-byte script is not cut inside a
    // character. "Mara" becomes "Mar...", while "Ann" stays whole.
    if (utf8_strlen(name) >= kShortNameCharacters + 1) {
        utf8_substr(name, kShortNameCharacters);
        name += "...";
    }
    return name;
}

// Builds one look of an option. It is called twice for each option, since the normal and the
// pressed state each need a node of their own. A long text gets a smaller font and a wider box.
RefPtr<Node> optionRow(const std::string& text, float centerX, bool pressed)
{
    const bool small = text.size() > kLongOptionBytes;
    auto label = Label::create(text, kBoldFont, small ? 24 : 28, Size(small ? 590 : 560, 0));
    label->setColor(Color3B::black());
    label->setAnchorPoint(Vec2(0, 0.5f));
    // The row grows with the wrapped text but never below the height for 66. A label 30 high gives
    // h = 66, a row of 90 and a label centre at 41; with its offset of 12 the row ends at 102,
    // inside the 108 of kOptionRowHeight.
    const float h = std::max(label->contentSize().height, 66.0f);
    const float rowHeight = h + 24;
    auto row = Layer::create();
    row->setContentSize(Size(560, rowHeight));
    row->setAnchorPoint(Vec2(0, 0));
    row->setPosition(0, 12);
    addRowSlices(*row, centerX, rowHeight, pressed);
    label->setPosition(50, h / 2 + 8);
    row->addChild(label, 1);
    auto container = Node::create();
    // The container's size is the same for each option whatever its text, which keeps the items on
    // the fixed grid that openOptionPanel() lays out.
    container->setContentSize(Size(2 * centerX, kOptionRowHeight));
    container->addChild(row);
    return container;
}

} // namespace

// Replaces the panel on screen with a new one that starts just below the lower edge and slides up.
// m_panelTag must be set before the call: it becomes the panel's tag, from which reply() works out
// the row again.
RefPtr<Layer> WallScene::slideInPanel(float height, RefPtr<Node>* bar)
{
    auto panel = ColorLayer::create(kPanelColor, Size(2 * WIN_CENTER_X, height));
    panel->setPosition(0, -height);
    panel->runAction(EaseAction::create(MoveTo::create(kPanelSlide, Vec2(0, 0)), Easing::Out));
    // Held by reference: with its row in the tag, a panel's tag can equal a fixed tag of the
    // screen (the text box, the arrow, the tab covers).
    if (m_panel)
        m_panel->removeFromParent();
    m_panel = panel;
    addChild(panel, kPanelZ, m_panelTag);
    auto answerBar = cutoutSprite("answer_bar", { 0, 1 }, { 0, height });
    if (answerBar)
        panel->addChild(answerBar, 1);
    // Written even when the picture is missing, so the caller gets null then and has to check.
    if (bar)
        *bar = answerBar;
    return panel;
}

// The item has a fixed size of 144 by 96 whether or not its picture loads. Its origin is the top
// left corner, so a menu at x = 2 * WIN_CENTER_X - 144 and y = panel height puts it flush in the
// panel's upper right corner.
RefPtr<MenuItem> WallScene::sendButton(MenuItem::Callback callback)
{
    auto look = [] {
        auto layer = Node::create();
        layer->setContentSize(Size(144, 96));
        if (auto send = sendLook()) {
            send->setPosition(72, 48);
            layer->addChild(send);
        }
        return layer;
    };
    auto item = MenuItem::create(look(), look(), std::move(callback));
    // The look is a plain node around the sprite, so the tint has to go on the child. Without the
    // picture there is no child to tint.
    if (auto* pressed = item->selectedImage(); pressed && !pressed->children().empty())
        pressed->children().front()->setColor(kPressedTint);
    item->setAnchorPoint(Vec2(0, 1));
    item->setPosition(0, 0);
    return item;
}

// Reached from the comment button and again from onReplyFocus() after the hint chooser. It
// resolves the row first and changes m_currentRow and m_panelTag only for a row that has a post,
// then opens the chooser, the option panel or the answer panel.
void WallScene::pushBtnComment(int row)
{
    if (m_panelOpen)
        return;
    m_panelOpen = true;
    LmNewsFeed* post = nullptr;
    LmAvatar* avatar = nullptr;
    LmMessage* message = nullptr;
    if (!postOfRow(row, post, avatar, message)) {
        m_panelOpen = false;
        return;
    }
    m_currentRow = row;
    m_panelTag = row + kPanelTagBase;
    // With hintFeedNum() 3 and hintNum 1, the first call shows the chooser and stops. The flag
    // lets the second call, from onReplyFocus(), pass this test and open the panel.
    if (message->hintFeedNum() > post->hintNum && !m_hintChooserShown) {
        m_hintChooserShown = true;
        // No panel is open yet. Left true, this would make the second call return at the top.
        m_panelOpen = false;
        showHintSelect();
        return;
    }
    // Cleared once a panel opens, so a later press can offer the chooser again.
    m_hintChooserShown = false;
    if (message->hasSelect())
        openOptionPanel(*post, *message);
    else
        openAnswerPanel(*message);
}

void WallScene::openOptionPanel(LmNewsFeed&, const LmMessage& message)
{
    RefPtr<Node> bar;
    auto panel = slideInPanel(kOptionPanelHeight, &bar);
    // Pictures only: the chosen option's text shows in the field, Send comes with a choice.
    if (bar) {
        if (auto field = cutoutSprite("field_active", { 0, 1 }, { 51, 92 }))
            bar->addChild(field);
        if (auto send = sendLook()) {
            send->setAnchorPoint(Vec2(0, 1));
            send->setPosition(516, 92);
            bar->addChild(send);
        }
    }
    // Shortened for the rows only; reply() puts the full name into the text it shows in the field.
    const std::string name = optionName(SocialAccountManager::getSocialName());
    const auto& options = *message.select;
    const int count = std::min(static_cast<int>(options.size()), kMaxOptions);
    for (int i = 0; i < count; ++i) {
        const LmMessageSelect& option = *options[static_cast<size_t>(i)];
        // An option without a reply leaves its place empty.
        if (option.reply.empty())
            continue;
        std::string text(option.reply);
        replacePlayerName(text, name);
        auto item = MenuItem::create(optionRow(text, WIN_CENTER_X, false), optionRow(text, WIN_CENTER_X, true),
            [this](MenuItem& sender) { reply(sender); });
        // The tag is the index in message.select, not the place among the rows shown, so it still
        // names the right option when an empty one before it was skipped.
        item->setTag(i);
        item->setAnchorPoint(Vec2(0, 0));
        item->setPosition(0, 0);
        // The first option is the highest: i = 0 sits at 216, i = 1 at 108 and i = 2 at 0. Three
        // rows fill 324 of the panel's 420 and leave 96 at the top for the bar.
        panel->addChild(menuAt(item, Vec2(0, kOptionRowHeight * (kMaxOptions - 1 - i))));
    }
}

// Choosing an option does not send it yet. It puts a working Send button on the panel, shows the
// text in the field and stores row and option for submitComment(). Choosing another option before
// sending replaces both.
void WallScene::reply(MenuItem& sender)
{
    if (m_sending)
        return;
    Node* menu = sender.parent();
    Node* panel = menu ? menu->parent() : nullptr;
    if (!panel)
        return;
    // Undoes the sum made in pushBtnComment(), where the tag is row + kPanelTagBase.
    const int row = panel->tag() - kPanelTagBase;
    const int option = sender.tag();
    LmNewsFeed* post = nullptr;
    LmAvatar* avatar = nullptr;
    LmMessage* message = nullptr;
    // Row and option come from node tags, so they are checked against the current records before
    // either is used as an index.
    if (!postOfRow(row, post, avatar, message) || !message->select || option < 0 || static_cast<size_t>(option) >= message->select->size())
        return;

    auto send = sendButton([this](MenuItem& button) { submitComment(button); });
    send->setTag(row);
    panel->addChild(menuAt(send, Vec2(2 * WIN_CENTER_X - 144, kOptionPanelHeight), row));

    std::string text((*message->select)[static_cast<size_t>(option)]->reply);
    replacePlayerName(text, SocialAccountManager::getSocialName());
    // Counted after the name is filled in: 14 characters are shown whole, 15 become the first 14
    // and an ellipsis.
    if (utf8_strlen(text) > kChosenCharacters) {
        utf8_substr(text, kChosenCharacters);
        text += "…";
    }
    // The Send menus carry the row as their tag, which may be the label's tag too.
    Label* chosen = nullptr;
    // A menu with the same tag casts to null, which leaves chosen empty and lets the search go on
    // to the label behind it.
    for (const auto& child : panel->children()) {
        if (child->tag() == kChosenLabelTag && !chosen)
            chosen = dynamic_cast<Label*>(child.get());
    }
    if (chosen) {
        // Reusing the label keeps a second choice from being drawn over the first.
        chosen->setString(text);
    } else {
        auto label = Label::create(text, kBoldFont, 28);
        label->setColor(Color3B::black());
        label->setAnchorPoint(Vec2(0, 0));
        label->setPosition(70, 354);
        panel->addChild(label, 3, kChosenLabelTag);
    }
    m_optionChosen = true;
    m_answerRow = row;
    m_answerOption = option;
}

// Sends what reply() stored. The button passed in is not needed, and a tap before a choice does
// nothing.
void WallScene::submitComment(MenuItem&)
{
    if (m_sending || !m_optionChosen)
        return;
    LmNewsFeed* post = nullptr;
    LmAvatar* avatar = nullptr;
    LmMessage* message = nullptr;
    if (!postOfRow(m_answerRow, post, avatar, message) || !message->select
        || static_cast<size_t>(m_answerOption) >= message->select->size())
        return;
    // From here on reply(), submitInputComment(), onGossipNext() and this method return at once,
    // so a second tap cannot post a second answer.
    m_sending = true;
    sendAnalyticsSelect(message, (*message->select)[static_cast<size_t>(m_answerOption)].get(), avatar);
    showProgress(kSending, ProgressLayer::Corner);
    LmSenario::getInstance()->updateRequestCommentSelect(SceneIndexType::Wall, m_answerOption, avatar->scenario, m_answerRow);
}

// Touches are switched off while the panel slides in. editingBegan() gives them back to the screen
// and returnPressed() to the table.
void WallScene::openAnswerPanel(const LmMessage& message)
{
    setTouchEnabled(false);
    if (m_table)
        m_table->setTouchEnabled(false);
    auto panel = slideInPanel(kAnswerPanelHeight, nullptr);
    // A result left from an earlier answer must not let Send through before this text has been
    // edited.
    m_textValid = false;
    auto send = sendButton([this](MenuItem& button) { submitInputComment(button); });
    panel->addChild(menuAt(send, Vec2(2 * WIN_CENTER_X - 144, kAnswerPanelHeight), kSendMenuTag), 2, kSendMenuTag);
    m_answerRow = m_currentRow;

    // A desktop has no keyboard on screen: where a phone's would be, the panel says how the
    // "Done" key and Send go together.
    auto help = Label::create(kKeyboardHelp, "Courier New", 24, Size(560, 0), TextAlignment::Center);
    help->setColor(kHelpColor);
    help->setPosition(WIN_CENTER_X, 260);
    panel->addChild(help, 1);

    auto base = NineSliceSprite::create("img_textbase.png", kTextBaseRect, kTextBaseInsets);
    // The box is a child of the screen and not of the panel, so taking the old panel away does not
    // remove it.
    if (m_textBox)
        m_textBox->removeFromParent();
    m_textBox = EditBox::create(kTextBoxSize, base);
    m_textBox->setAnchorPoint(Vec2(0, 1));
    m_textBox->setReturnType(EditBoxReturnType::Done);
    m_textBox->setFontColor(Color3B::black());
    m_textBox->setDelegate(this);
    m_textBox->setMaxLength(kAnswerLength);
    // Cases 1 and 3 both take decimals, but 3 also replaces the general length limit set just
    // before with the numeric one. Any other value gives a plain single line.
    switch (message.dinputcon) {
    case 1:
        m_textBox->setInputMode(EditBoxInputMode::Decimal);
        break;
    case 2:
        m_textBox->setInputMode(EditBoxInputMode::EmailAddress);
        break;
    case 3:
        m_textBox->setInputMode(EditBoxInputMode::Decimal);
        m_textBox->setMaxLength(kNumericAnswerLength);
        break;
    default:
        m_textBox->setInputMode(EditBoxInputMode::SingleLine);
        break;
    }
    // With its top at 0 the box starts hidden below the lower edge, then rises with the panel's
    // own duration and easing so that the two appear to move as one.
    m_textBox->setPosition(51, 0);
    m_textBox->runAction(EaseAction::create(MoveTo::create(kPanelSlide, Vec2(51, kTextBoxTop)), Easing::Out));
    addChild(m_textBox, kTextBoxZ, kTextBoxTag);
    // Waits for the slide to end, so the keyboard opens on a box that has reached its place.
    scheduleOnce(kOpenKeyboardKey, [this](float) { openKeyboard(); }, kPanelSlide);
}

// Runs from a timer, and the panel may have been closed meanwhile; then there is no box on this
// screen and nothing happens.
void WallScene::openKeyboard()
{
    if (m_textBox && m_textBox->parent() == this)
        m_textBox->openKeyboard();
}

// While m_editing is set, onTouchBegan() refuses touches and submitInputComment() refuses to send.
void WallScene::editingBegan(EditBox&)
{
    m_editing = true;
    setTouchEnabled(true);
}

// Decides whether Send may work. A text of spaces is not empty here; submitInputComment() catches
// it after trimming.
void WallScene::editingEnded(EditBox& box)
{
    m_textValid = !box.text().empty() && !isEmoji(box.text());
    m_editing = false;
}

void WallScene::returnPressed(EditBox& box)
{
    // Settles the text here too, without relying on a separate end notice. A second run on the
    // same text gives the same result.
    editingEnded(box);
    if (m_table)
        m_table->setTouchEnabled(true);
}

void WallScene::submitInputComment(MenuItem&)
{
    // During an edit m_textValid still describes the text before it, so sending has to wait until
    // the edit has ended.
    if (m_editing || !m_textValid || m_sending || !m_textBox)
        return;
    LmNewsFeed* post = nullptr;
    LmAvatar* avatar = nullptr;
    LmMessage* message = nullptr;
    if (!postOfRow(m_answerRow, post, avatar, message))
        return;
    const std::string text = DeviceAccess::trim(m_textBox->text());
    // Nothing left after trimming: the story would take it for no answer at all and never
    // rebuild the wall, leaving it waiting behind the overlay.
    if (text.empty())
        return;
    m_sending = true;
    sendAnalyticsNazo(message, avatar, text, std::string(message->photo));
    showProgress(kSending, ProgressLayer::Corner);
    LmSenario::getInstance()->updateRequestCommentInput(SceneIndexType::Wall, text, avatar->scenario, m_answerRow);
}

// Drops the panel, the choice and the text box, then redraws the list. The redraw comes last so
// that it finds the flags cleared and both nodes gone.
void WallScene::closePanel()
{
    m_panelOpen = false;
    m_optionChosen = false;
    if (m_panel)
        m_panel->removeFromParent();
    m_panel = nullptr;
    if (m_textBox) {
        // Cut before the removal, so a box that ends its edit on the way out cannot call back into
        // this screen.
        m_textBox->setDelegate(nullptr);
        m_textBox->removeFromParent();
    }
    m_textBox = nullptr;
    reloadTableView();
}

bool WallScene::onTouchBegan(Touch& touch)
{
    if (m_editing)
        return false;
    const Vec2 point = convertToNodeSpace(touch.location);
    // y grows upwards and panels rise from the lower edge, so a larger y is the part above the
    // panel.
    if (m_panelOpen) {
        // The upper part of the screen closes the panel; the rest is the panel's.
        if (point.y > WIN_CENTER_Y + 12) {
            // Nor does the list take this touch as a tap on a row.
            m_closedPanelByTouch = true;
            closePanel();
            return true;
        }
        return false;
    }
    // A touch with no panel open starts afresh, so the mark from an earlier closing touch does not
    // swallow it.
    m_closedPanelByTouch = false;
    return touchesBegan(point);
}

// ---- hint chooser hooks

void WallScene::onReplyFocus()
{
    // Set again so that pushBtnComment() goes past the chooser even though hints remain.
    m_hintChooserShown = true;
    pushBtnComment(m_currentRow);
}

// Asks the story for a hint on the post whose comment button was pressed last, named by its aid
// and by its row.
void WallScene::onHintUpdate()
{
    LmNewsFeed* post = nullptr;
    LmAvatar* avatar = nullptr;
    LmMessage* message = nullptr;
    if (!postOfRow(m_currentRow, post, avatar, message))
        return;
    showProgress("", ProgressLayer::Corner);
    LmSenario::getInstance()->updateRequestHint(SceneIndexType::Wall, post->aid, m_currentRow);
}

// Without this the next press on the comment button would skip the chooser and go straight to the
// panel.
void WallScene::onHintCancel()
{
    m_hintChooserShown = false;
}

// The choice arrives ready made, so it is sent without a Send button. Post, character and message
// are looked up from m_currentRow instead of taken from the arguments, and the choice is checked
// against that message's options before it is used.
void WallScene::onGossipNext(LmAvatar*, LmMessage*, int choice)
{
    if (m_sending)
        return;
    LmNewsFeed* post = nullptr;
    LmAvatar* avatar = nullptr;
    LmMessage* message = nullptr;
    if (!postOfRow(m_currentRow, post, avatar, message) || !message->select || choice < 0
        || static_cast<size_t>(choice) >= message->select->size())
        return;
    m_sending = true;
    sendAnalyticsSelect(message, (*message->select)[static_cast<size_t>(choice)].get(), avatar);
    showProgress(kSending, ProgressLayer::Corner);
    LmSenario::getInstance()->updateRequestCommentSelect(SceneIndexType::Wall, choice, avatar->scenario, m_currentRow);
}

} // namespace qh
