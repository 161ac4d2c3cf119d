// The comment and reply panels of the wall and the profiles: the option panel, the answer panel
// with its text box, the hint chooser's hooks, and the requests they post to the story's mailbox.

#include "scenes/PostPanels.h"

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
#include "platform/stage/TableView.h"
#include "scenes/BaseScene.h"
#include "scenes/ProgressLayer.h"
#include "scenes/SceneArt.h"
#include "scenes/WallPostCell.h"
#include "foundation/UiText.h"

#include <algorithm>
#include <utility>

namespace qh {

namespace {

constexpr Color4B kPanelColor { 100, 112, 98, 255 };
constexpr Color3B kPressedTint { 200, 200, 200 };
constexpr int kPanelZ = 10;
constexpr int kTextBoxZ = 11;
constexpr float kOptionRowHeight = 108;
constexpr int kMaxOptions = 3;
constexpr size_t kLongOptionBytes = 60;
constexpr int kChosenCharacters = 14;
constexpr int kShortNameCharacters = 3;
constexpr float kSliceStretch = 15.0f / 14.0f;
constexpr const char* kBoldFont = "CourierNewPS-BoldMT";
constexpr const char* kSending = "Sending";
constexpr const char* kOpenKeyboardKey = "openKeyboard";
// Above this height (WIN_CENTER_Y plus it) a touch closes an open panel.
constexpr float kCloseAbove = 12;
constexpr Size kTextBoxSize { 442, 64 };
// The box hangs from its top left corner: 64 high with its top at 514, it covers 450 to 514 and
// ends 10 below the top of the 524 high answer panel.
constexpr float kTextBoxTop = 514;
constexpr const char* kKeyboardHelp = "Type your answer, press Return when you are done, then tap Send.";
constexpr Color3B kHelpColor { 226, 232, 222 };
constexpr Rect kTextBaseRect { 0, 0, 452, 74 };
// Leaves a border of 10 on each side of the 452 by 74 picture: 10 + 432 + 10 across, 10 + 54 + 10
// upwards.
constexpr Rect kTextBaseInsets { 10, 10, 432, 54 };

RefPtr<Menu> menuAt(RefPtr<MenuItem> item, Vec2 position, int tag = Node::kNoTag)
{
    auto menu = Menu::create({ std::move(item) });
    menu->setPosition(position);
    menu->setTag(tag);
    return menu;
}

RefPtr<Sprite> sendLook()
{
    auto send = cutoutSprite("send_active");
    if (send) {
        auto label = Label::create(uiText("Send"), "Courier New", 26);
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
    // The fill takes its vertical scale from the row, so a 90 high row stretches it 9 times, while
    // the top and bottom edges stay at 1.
    const Slice slices[] = {
        { "option_row_fill", { 0.5f, 0 }, 0, height / 10 },
        { "option_row_top", { 0.5f, 1 }, height, 1 },
        { "option_row_bottom", { 0.5f, 0 }, 2, 1 },
    };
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
    if (utf8_strlen(name) >= kShortNameCharacters + 1) {
        utf8_substr(name, kShortNameCharacters);
        name += "...";
    }
    return name;
}

// The label wraps at a fixed width, and its height, taken as at least 66, sets the row's: 66 + 24
// gives 90. Placed 12 up in a container of fixed height 108, such a row ends at 102. The fixed
// container lets openOptionPanel() stack the menus at equal steps. The font shrinks by the text's
// bytes, not characters, so multi-byte text gets there sooner.
RefPtr<Node> optionRow(const std::string& text, float centerX, bool pressed)
{
    const bool small = text.size() > kLongOptionBytes;
    auto label = Label::create(text, kBoldFont, small ? 24 : 28, Size(small ? 590 : 560, 0));
    label->setColor(Color3B::black());
    label->setAnchorPoint(Vec2(0, 0.5f));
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
    container->setContentSize(Size(2 * centerX, kOptionRowHeight));
    container->addChild(row);
    return container;
}

} // namespace

PostPanels::PostPanels(BaseScene& screen, PostPanelsHost& host, Settings settings)
    : m_screen(screen)
    , m_host(host)
    , m_settings(settings)
{
}

// The screen may keep the text box alive after this object is gone, and the box would then call a
// dead delegate.
PostPanels::~PostPanels()
{
    if (m_textBox)
        m_textBox->setDelegate(nullptr);
}

// Sending raises m_sending and nothing else in this class lowers it, so no further answer can be
// posted until this has run.
void PostPanels::reset()
{
    m_panelOpen = false;
    m_hintChooserShown = false;
    m_optionChosen = false;
    m_textValid = false;
    m_editing = false;
    m_sending = false;
    m_closedByTouch = false;
}

// Puts the panel just below the screen's bottom edge and slides it up to 0. A previous panel is
// taken off first, and m_chosenLabel is dropped with it because that label was its child; reply()
// would otherwise write into a label no longer shown. A caller that passes bar gets the answer bar
// through it, which may be null.
RefPtr<Layer> PostPanels::slideInPanel(float height, RefPtr<Node>* bar)
{
    auto panel = ColorLayer::create(kPanelColor, Size(2 * WIN_CENTER_X, height));
    panel->setPosition(0, -height);
    panel->runAction(EaseAction::create(MoveTo::create(kPanelSlide, Vec2(0, 0)), Easing::Out));
    if (m_panel)
        m_panel->removeFromParent();
    m_panel = panel;
    m_chosenLabel = nullptr;
    m_screen.addChild(panel, kPanelZ, m_panelTag);
    auto answerBar = cutoutSprite("answer_bar", { 0, 1 }, { 0, height });
    if (answerBar)
        panel->addChild(answerBar, 1);
    if (bar)
        *bar = answerBar;
    return panel;
}

// The normal and pressed looks are built separately, since a node can have one parent at a time.
// The item hangs from its top edge, so a menu placed at the panel's height lines it up with the
// panel's top.
RefPtr<MenuItem> PostPanels::sendButton(MenuItem::Callback callback)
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
    if (auto* pressed = item->selectedImage(); pressed && !pressed->children().empty())
        pressed->children().front()->setColor(kPressedTint);
    item->setAnchorPoint(Vec2(0, 1));
    item->setPosition(0, 0);
    return item;
}

// Leads to one of three outcomes: the hint chooser, the option panel or the answer panel.
// m_panelOpen goes up first and comes down again wherever no panel results; left up, it would make
// later presses return at once.
void PostPanels::pushBtnComment(int row)
{
    if (m_panelOpen)
        return;
    m_panelOpen = true;
    LmNewsFeed* post = nullptr;
    LmAvatar* avatar = nullptr;
    LmMessage* message = nullptr;
    if (!m_host.postOfRow(row, post, avatar, message)) {
        m_panelOpen = false;
        return;
    }
    // Stored before the chooser can appear, because its hooks find the post through m_currentRow
    // and reply() gets the row back from the tag.
    m_currentRow = row;
    m_panelTag = row + kPanelTagBase;
    // With hintFeedNum() at 3 and hintNum at 1 the first press shows the chooser. onReplyFocus()
    // then calls again with m_hintChooserShown set, which skips this branch, and the flag is
    // cleared below so that a later press can offer the chooser again.
    if (message->hintFeedNum() > post->hintNum && !m_hintChooserShown) {
        m_hintChooserShown = true;
        m_panelOpen = false;
        m_screen.showHintSelect();
        return;
    }
    m_hintChooserShown = false;
    if (message->hasSelect())
        openOptionPanel(*message);
    else
        openAnswerPanel(*message);
    keepPostInView(*post, *message, message->hasSelect() ? kOptionPanelHeight : kAnswerPanelHeight);
}

// Measures how far the question's lower edge lies under the panel's top and raises it by that
// much, by scrolling first and then by moving the table. With a 420 high panel and the edge at
// 300, lift is 120; if the list can scroll only 80 further, the table itself moves up 40, and
// m_listRaisedBy keeps that 40 for lowerList().
void PostPanels::keepPostInView(LmNewsFeed& post, const LmMessage& message, float panelHeight)
{
    TableView* table = m_host.panelTable();
    const Rect button = post.layoutScratch().buttons[0];
    if (!table || m_currentRow < 0 || static_cast<size_t>(m_currentRow) >= table->numberOfCells() || button.isEmpty())
        return;
    // The question's text, no more: a photo under it may stay under the panel.
    const Rect row = table->cellRect(static_cast<size_t>(m_currentRow));
    const float textBottom = row.minY() + WallPostCell::questionBottom(message, button);
    const float questionBottom = table->container()->convertToWorldSpace(Vec2(0, textBottom)).y;
    float lift = panelHeight - questionBottom;
    if (lift <= 0)
        return;
    Vec2 offset = table->contentOffset();
    // An offset already beyond the maximum becomes the upper bound itself, so the scroll is never
    // negative and std::clamp gets bounds in the right order.
    const float scrolled = std::clamp(offset.y + lift, offset.y, std::max(offset.y, table->maxContainerOffset().y)) - offset.y;
    offset.y += scrolled;
    table->setContentOffset(offset);
    lift -= scrolled;
    if (lift > 0) {
        m_listRaisedBy = lift;
        table->setPosition(table->position() + Vec2(0, lift));
    }
}

// Takes back exactly the stored amount and zeroes it, so a second call, or one for a list that was
// never raised, moves nothing.
void PostPanels::lowerList()
{
    if (m_listRaisedBy == 0)
        return;
    if (TableView* table = m_host.panelTable())
        table->setPosition(table->position() - Vec2(0, m_listRaisedBy));
    m_listRaisedBy = 0;
}

void PostPanels::openOptionPanel(const LmMessage& message)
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
    const std::string name = optionName(SocialAccountManager::getSocialName());
    const auto& options = message.select();
    const int count = std::min(static_cast<int>(options.size()), kMaxOptions);
    for (int i = 0; i < count; ++i) {
        const LmMessageSelect& option = options[static_cast<size_t>(i)];
        // An option without a reply leaves its place empty.
        if (option.reply.empty())
            continue;
        std::string text(option.reply);
        replacePlayerName(text, name);
        auto item = MenuItem::create(optionRow(text, WIN_CENTER_X, false), optionRow(text, WIN_CENTER_X, true),
            [this](MenuItem& sender) { reply(sender); });
        // The tag is the index into select(), not the count of rows shown: if option 0 has no
        // reply, the next row still carries 1, which reply() needs to find the right text.
        item->setTag(i);
        item->setAnchorPoint(Vec2(0, 0));
        item->setPosition(0, 0);
        // The first option goes on top: indexes 0, 1 and 2 land at heights 216, 108 and 0.
        panel->addChild(menuAt(item, Vec2(0, kOptionRowHeight * (kMaxOptions - 1 - i))));
    }
}

// Choosing posts nothing yet. It records the row and option for submitComment(), puts a working
// Send button over the drawn one and shows the start of the text in the field. The row comes from
// the panel's tag: 51 - 46 is row 5.
void PostPanels::reply(MenuItem& sender)
{
    if (m_sending || !m_panel)
        return;
    const int row = m_panelTag - kPanelTagBase;
    const int option = sender.tag();
    LmNewsFeed* post = nullptr;
    LmAvatar* avatar = nullptr;
    LmMessage* message = nullptr;
    if (!m_host.postOfRow(row, post, avatar, message) || !message->hasSelect() || option < 0
        || static_cast<size_t>(option) >= message->select().size())
        return;

    auto send = sendButton([this](MenuItem& button) { submitComment(button); });
    send->setTag(row);
    m_panel->addChild(menuAt(send, Vec2(2 * WIN_CENTER_X - 144, kOptionPanelHeight), row));

    std::string text(message->select()[static_cast<size_t>(option)].reply);
    // The rows show the shortened name, but here the full name goes in and the finished text is
    // cut instead: 20 characters become the first 14 and an ellipsis.
    replacePlayerName(text, SocialAccountManager::getSocialName());
    if (utf8_strlen(text) > kChosenCharacters) {
        utf8_substr(text, kChosenCharacters);
        text += "…";
    }
    // Held by reference: the Send menus carry the row as their tag, which may be the label's.
    if (m_chosenLabel) {
        m_chosenLabel->setString(text);
    } else {
        m_chosenLabel = Label::create(text, kBoldFont, 28);
        m_chosenLabel->setColor(Color3B::black());
        m_chosenLabel->setAnchorPoint(Vec2(0, 0));
        m_chosenLabel->setPosition(70, 354);
        m_panel->addChild(m_chosenLabel, 3, kChosenLabelTag);
    }
    m_optionChosen = true;
    m_answerRow = row;
    m_answerOption = option;
}

// Looks the post up again rather than keeping pointers from reply(), and checks the option against
// the message's present list. m_sending goes up before the request, so a second tap on Send
// returns at once.
void PostPanels::submitComment(MenuItem&)
{
    if (m_sending || !m_optionChosen)
        return;
    LmNewsFeed* post = nullptr;
    LmAvatar* avatar = nullptr;
    LmMessage* message = nullptr;
    if (!m_host.postOfRow(m_answerRow, post, avatar, message) || !message->hasSelect()
        || static_cast<size_t>(m_answerOption) >= message->select().size())
        return;
    m_sending = true;
    m_screen.sendAnalyticsSelect(message, &message->select()[static_cast<size_t>(m_answerOption)], avatar);
    m_screen.showProgress(uiText(kSending), ProgressLayer::Corner);
    LmSenario::getInstance()->updateRequestCommentSelect(m_settings.scene, m_answerOption, avatar->scenario, m_host.requestIndexOfRow(m_answerRow));
}

// Switches off the touches of both the screen and the list while the text box comes in. They
// return at different moments: the screen's in editingBegan(), the list's in returnPressed() or
// closePanel(). A change to one of these methods has to keep that pairing.
void PostPanels::openAnswerPanel(const LmMessage& message)
{
    m_screen.setTouchEnabled(false);
    if (TableView* table = m_host.panelTable())
        table->setTouchEnabled(false);
    auto panel = slideInPanel(kAnswerPanelHeight, nullptr);
    m_textValid = false;
    auto send = sendButton([this](MenuItem& button) { submitInputComment(button); });
    panel->addChild(menuAt(send, Vec2(2 * WIN_CENTER_X - 144, kAnswerPanelHeight), kSendMenuTag), 2, kSendMenuTag);
    m_answerRow = m_currentRow;

    // A desktop has no keyboard on screen: where a phone's would be, the panel says how the
    // "Done" key and Send go together.
    auto help = Label::create(uiText(kKeyboardHelp), "Courier New", 24, Size(560, 0), TextAlignment::Center);
    help->setColor(kHelpColor);
    help->setPosition(WIN_CENTER_X, 260);
    panel->addChild(help, 1);

    auto base = NineSliceSprite::create("img_textbase.png", kTextBaseRect, kTextBaseInsets);
    // Must come before m_textBox is overwritten, or an earlier box would stay on the screen with
    // this object as its delegate.
    dropTextBox();
    m_textBox = EditBox::create(kTextBoxSize, base);
    refuseUnsendableCharacters(*m_textBox);
    m_textBox->setAnchorPoint(Vec2(0, 1));
    m_textBox->setReturnType(EditBoxReturnType::Done);
    m_textBox->setFontColor(Color3B::black());
    m_textBox->setDelegate(this);
    // The length follows the answer kind whatever the keyboard setting: kind 3 allows 4
    // characters, any other kind 40.
    m_textBox->setMaxLength(message.dinputcon() == 3 ? kNumericAnswerLength : kAnswerLength);
    EditBoxInputMode mode = EditBoxInputMode::SingleLine;
    if (m_settings.keyboard == Keyboard::ByAnswerKind) {
        switch (message.dinputcon()) {
        case 1:
        case 3:
            mode = EditBoxInputMode::Decimal;
            break;
        case 2:
            mode = EditBoxInputMode::EmailAddress;
            break;
        default:
            break;
        }
    }
    m_textBox->setInputMode(mode);
    // The box is a child of the screen, not of the panel, so it needs its own slide, of the same
    // duration so that both arrive together. For the same reason closePanel() has to remove it
    // separately.
    m_textBox->setPosition(51, 0);
    m_textBox->runAction(EaseAction::create(MoveTo::create(kPanelSlide, Vec2(51, kTextBoxTop)), Easing::Out));
    m_screen.addChild(m_textBox, kTextBoxZ, kTextBoxTag);
    if (m_settings.lock == TouchLock::UntilKeyboard)
        m_screen.setTouchLock(true);
    m_screen.scheduleOnce(kOpenKeyboardKey, [this](float) { openKeyboard(); }, kPanelSlide);
}

// Runs from the timer set in openAnswerPanel(), by which time the panel may have been closed. The
// lock is therefore released first, whatever became of the box, and the keyboard opens only for a
// box still on this screen.
void PostPanels::openKeyboard()
{
    if (m_settings.lock == TouchLock::UntilKeyboard)
        m_screen.setTouchLock(false);
    if (m_textBox && m_textBox->parent() == &m_screen)
        m_textBox->openKeyboard();
}

void PostPanels::editingBegan(EditBox&)
{
    m_editing = true;
    m_screen.setTouchEnabled(true);
}

void PostPanels::editingEnded(EditBox& box)
{
    m_textValid = !box.text().empty() && !isEmoji(box.text());
    m_editing = false;
}

// Runs editingEnded() itself, so the text is judged and m_editing is down by the time Send is
// tapped; submitInputComment() refuses while either is missing.
void PostPanels::returnPressed(EditBox& box)
{
    editingEnded(box);
    if (TableView* table = m_host.panelTable())
        table->setTouchEnabled(true);
}

void PostPanels::submitInputComment(MenuItem&)
{
    if (m_editing || !m_textValid || m_sending || !m_textBox)
        return;
    LmNewsFeed* post = nullptr;
    LmAvatar* avatar = nullptr;
    LmMessage* message = nullptr;
    if (!m_host.postOfRow(m_answerRow, post, avatar, message))
        return;
    // editingEnded() accepts any text that is neither empty nor emoji, so three spaces pass there
    // and can be caught only after trimming.
    const std::string text = DeviceAccess::trim(m_textBox->text());
    // Nothing left after trimming: the story would take it for no answer at all and never
    // rebuild the screen, leaving it waiting behind the overlay.
    if (text.empty())
        return;
    // Raised after the empty check, so a refused blank answer leaves Send usable for another try.
    m_sending = true;
    m_screen.sendAnalyticsNazo(message, avatar, text, std::string(message->photo));
    m_screen.showProgress(uiText(kSending), ProgressLayer::Corner);
    LmSenario::getInstance()->updateRequestCommentInput(m_settings.scene, text, avatar->scenario, m_host.requestIndexOfRow(m_answerRow));
}

// The delegate goes first, so that a box being taken off the screen cannot call back into this
// object.
void PostPanels::dropTextBox()
{
    if (m_textBox) {
        m_textBox->setDelegate(nullptr);
        m_textBox->removeFromParent();
    }
    m_textBox = nullptr;
}

// Undoes what opening the panel did, the raised list included, and tells the host last, so that
// its redraw finds the panel gone and the list back in its place.
void PostPanels::closePanel()
{
    m_panelOpen = false;
    m_optionChosen = false;
    if (m_panel)
        m_panel->removeFromParent();
    m_panel = nullptr;
    m_chosenLabel = nullptr;
    dropTextBox();
    lowerList();
    // The answer panel switched the list's touches off; a keyboard closed without Return
    // would leave the list frozen until the screen is built anew.
    if (TableView* table = m_host.panelTable())
        table->setTouchEnabled(true);
    m_host.panelClosed();
}

std::optional<bool> PostPanels::touchBegan(Vec2 point)
{
    if (m_editing)
        return false;
    if (!m_panelOpen) {
        // A new touch clears a mark nobody collected, which would otherwise swallow a later tap on
        // a row.
        m_closedByTouch = false;
        return std::nullopt;
    }
    // The upper part of the screen closes the panel; the rest is the panel's. A panel that
    // reaches higher (the answer panel, with its text box near its top) keeps all of itself.
    const float panelTop = m_panel ? m_panel->contentSize().height : 0;
    // With WIN_CENTER_Y at 480 the limit is 492 for the 420 high option panel, but 524 for the
    // answer panel, whose text box reaches 514 and would otherwise close the panel when touched
    // near its top.
    if (point.y > std::max(WIN_CENTER_Y + kCloseAbove, panelTop)) {
        // Nor does the list take this touch as a tap on a row.
        m_closedByTouch = true;
        closePanel();
        return true;
    }
    return false;
}

bool PostPanels::takeClosingTouch()
{
    return std::exchange(m_closedByTouch, false);
}

// ---- hint chooser hooks

void PostPanels::onReplyFocus()
{
    // Set before the call, so that pushBtnComment() passes over the chooser and opens the panel
    // for the row it stored earlier.
    m_hintChooserShown = true;
    pushBtnComment(m_currentRow);
}

void PostPanels::onHintUpdate()
{
    LmNewsFeed* post = nullptr;
    LmAvatar* avatar = nullptr;
    LmMessage* message = nullptr;
    if (!m_host.postOfRow(m_currentRow, post, avatar, message))
        return;
    m_screen.sendAnalyticsHint(avatar, std::string(message->photo));
    m_screen.showProgress("", ProgressLayer::Corner);
    LmSenario::getInstance()->updateRequestHint(m_settings.scene, m_host.hintAidOfPost(*post), m_host.requestIndexOfRow(m_currentRow));
}

void PostPanels::onHintCancel()
{
    // Without this the next press of the comment button would go straight to the panel instead of
    // offering the chooser again.
    m_hintChooserShown = false;
}

// Posts the choice at once, with no panel and no Send in between, which is why it works from
// m_currentRow and not from the answer row that reply() records. It shares m_sending with the two
// Send buttons, so one pending answer blocks the others.
void PostPanels::onGossipNext(int choice)
{
    if (m_sending)
        return;
    LmNewsFeed* post = nullptr;
    LmAvatar* avatar = nullptr;
    LmMessage* message = nullptr;
    if (!m_host.postOfRow(m_currentRow, post, avatar, message) || !message->hasSelect() || choice < 0
        || static_cast<size_t>(choice) >= message->select().size())
        return;
    m_sending = true;
    m_screen.sendAnalyticsSelect(message, &message->select()[static_cast<size_t>(choice)], avatar);
    m_screen.showProgress(uiText(kSending), ProgressLayer::Corner);
    LmSenario::getInstance()->updateRequestCommentSelect(m_settings.scene, choice, avatar->scenario, m_host.requestIndexOfRow(m_currentRow));
}

} // namespace qh
