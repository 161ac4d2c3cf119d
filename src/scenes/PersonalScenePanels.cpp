// The chat's answer panels: the options panel and the typed panel, and what they send. A panel
// is never closed in place: the chat is built anew, by the story after a send or by a tap above
// the panel.

#include "scenes/PersonalScene.h"

#include "app/AppGlobals.h"
#include "app/DeviceAccess.h"
#include "app/SocialAccountManager.h"
#include "engine/LmAvatar.h"
#include "engine/LmMessage.h"
#include "engine/LmMessageSelect.h"
#include "engine/LmNewsFeed.h"
#include "engine/LmSenario.h"
#include "foundation/TextUtils.h"
#include "platform/core/Log.h"
#include "platform/stage/ColorLayer.h"
#include "platform/stage/Label.h"
#include "platform/stage/Menu.h"
#include "platform/stage/MenuItem.h"
#include "platform/stage/MoveTo.h"
#include "platform/stage/NineSliceSprite.h"
#include "platform/stage/Sprite.h"
#include "platform/stage/SpriteBatch.h"
#include "scenes/SceneArt.h"
#include "foundation/UiText.h"

#include <algorithm>

namespace qh {

namespace {

// Opens the chat's answer panels and passes the player's answer to LmSenario. comment() decides
// between the hint chooser, the gossip chooser, the options panel and the typed panel. In the
// options panel reply() records a choice and submitComment() sends its index; in the typed panel
// the edit box callbacks keep m_inputValid up to date and submitInputComment() sends the trimmed
// text. The answer senders share m_sending, which is raised before a request goes out and makes
// them refuse another while it is set. The panel is found again through its tag,
// BaseTag::kChooser.
constexpr Color4B kPanelColor { 100, 112, 98, 255 };
constexpr int kPanelZ = 10;
constexpr int kTextBoxZ = 11;
constexpr float kSlide = 0.2f;
constexpr float kOptionsHeight = 420;
// Both panels start with their upper edge at 170 (420 - 250 here, 524 - 354 for the typed one) and
// slide up until their lower edge is at 0.
constexpr float kOptionsStart = -250;
constexpr float kTypedHeight = 524;
constexpr float kTypedStart = -354;
constexpr float kOptionSlot = 108;
constexpr size_t kMaxOptions = 3;
constexpr size_t kLongOptionBytes = 60;
constexpr int kChosenCharacters = 14;
constexpr int kShortNameCharacters = 3;
constexpr int kProgressText = 0;
constexpr int kProgressBusy = 2;
constexpr const char* kOpenKeyboardKey = "PersonalScene.openKeyboard";
constexpr const char* kSending = "Sending";
constexpr const char* kKeyboardHelp = "Type your answer, press Return when you are done, then tap Send.";
constexpr Color3B kHelpColor { 226, 232, 222 };

// Gives only the picture with its caption, or null without the artwork; taps need the menu item
// that sendButton() puts around it.
RefPtr<Sprite> sendLook(const char* name, Vec2 anchor, Vec2 position)
{
    auto look = cutoutSprite(name, anchor, position);
    if (look) {
        auto label = Label::create(uiText("Send"), "Courier New", 26);
        label->setColor(Color3B::white());
        label->setPosition(52, 32);
        look->addChild(label);
    }
    return look;
}

// The working Send: the active look centred in a larger touch area, hanging from its top left.
RefPtr<Menu> sendButton(Vec2 topLeft, MenuItem::Callback callback)
{
    auto area = Node::create();
    area->setContentSize(Size(144, 96));
    if (auto look = sendLook("send_active", { 0.5f, 0.5f }, { 72, 48 }))
        area->addChild(look);
    auto item = MenuItem::create(area, nullptr, std::move(callback));
    item->setAnchorPoint(Vec2(0, 1));
    item->setPosition(0, 0);
    auto menu = Menu::create({ item });
    menu->setPosition(topLeft);
    return menu;
}

// An empty string also gives false, since the search then finds nothing.
bool hasText(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n") != std::string::npos;
}

} // namespace

// The order of the checks is the order of the offers. A message with a hint first brings the hint
// chooser and leaves m_hintShown set; the next call passes that step, clears the flag and goes on
// to the answer. onReplyFocus() sets the flag itself to get past the hint. m_panelOpen is raised
// only for the two panels, not for the choosers.
void PersonalScene::comment()
{
    if (m_panelOpen || !m_currentMessage || !m_avatar)
        return;
    if (!m_currentMessage->hint().empty() && !m_hintShown) {
        m_hintShown = true;
        showHintSelect();
        return;
    }
    m_hintShown = false;
    if (m_avatar->getAvatarType() == 3 && m_currentMessage->hasSelect()) {
        showGossipSelect(m_avatar.get(), m_currentMessage.get());
        return;
    }
    m_panelOpen = true;
    frameBatch()->setVisible(false);
    if (m_currentMessage->hasSelect())
        openOptionsPanel();
    else
        openTypedPanel();
}

// Adds the sliding panel under the tag by which reply() and setPanelSendVisible() look it up, and
// lifts the list if the panel would cover the newest row. It needs m_table to exist.
RefPtr<Layer> PersonalScene::openPanelLayer(float height, float startY)
{
    auto panel = ColorLayer::create(kPanelColor, Size(2 * WIN_CENTER_X, height));
    panel->setPosition(0, startY);
    panel->runAction(MoveTo::create(kSlide, Vec2(0, 0)));
    addChild(panel, kPanelZ, BaseTag::kChooser);
    // The newest row, the question the panel answers, stays in view above the panel: the list
    // rises by as much as the panel would cover of it (a long list by the panel's height).
    const float tableY = m_table->position().y;
    float newestBottom = tableY;
    if (m_cellCount > 0) {
        const Rect newest = m_table->cellRect(m_cellCount - 1);
        // The lower bound of tableY covers a newest row scrolled below the table's edge, so the
        // list's lower edge never rises above the panel's top.
        newestBottom = std::max(tableY, m_table->container()->convertToWorldSpace(Vec2(0, newest.minY())).y);
    }
    // With a panel of 420 and the table at 92, a newest row ending at 200 moves the table by 220
    // to 312; one ending at 92 moves it by 328 to 420; one ending at 500 leaves it where it is.
    if (newestBottom < height)
        m_table->runAction(MoveTo::create(kSlide, Vec2(0, tableY + height - newestBottom)));
    return panel;
}

void PersonalScene::openOptionsPanel()
{
    auto panel = openPanelLayer(kOptionsHeight, kOptionsStart);
    if (auto bar = cutoutSprite("answer_bar", { 0, 1 }, { 0, kOptionsHeight })) {
        if (auto field = cutoutSprite("field_active", { 0, 1 }, { 51, 92 }))
            bar->addChild(field);
        // This Send is a picture only; the one that reacts to taps is added by reply() once an
        // option is chosen.
        if (auto send = sendLook("send_active", { 0, 1 }, { 516, 92 }))
            bar->addChild(send);
        panel->addChild(bar);
    }

    // The player's name in an option is shortened so the option fits its row.
    std::string name = SocialAccountManager::getSocialName();
    if (utf8_strlen(name) > kShortNameCharacters) {
        // The name is cut in place, so "Amelia" becomes "Ame..." while a name of three characters
        // stays whole.
        utf8_substr(name, kShortNameCharacters);
        name += "...";
    }
    const auto& options = m_currentMessage->select();
    for (size_t i = 0; i < std::min(kMaxOptions, options.size()); ++i) {
        std::string text(options[i].reply);
        if (text.empty())
            continue; // its place stays empty
        replaceString(text, "{player_name}", name);
        // The length is counted in bytes after the name is filled in, so text in multi-byte
        // characters turns long sooner: 21 characters of three bytes make 63 and get the smaller
        // font and wider row.
        const bool longText = text.size() > kLongOptionBytes;
        auto row = makeChooserRow(text, longText ? 24 : 28, longText ? 590 : 560);
        row->setPosition(0, 12);
        auto slot = Node::create();
        slot->setContentSize(Size(2 * WIN_CENTER_X, kOptionSlot));
        slot->addChild(row);
        auto item = MenuItem::create(slot, nullptr, [this](MenuItem& sender) { reply(sender); });
        // The tag is the index in the message's own option list, which reply() reads back and
        // submitComment() sends. Skipped empty options must therefore not shift the numbering.
        item->setTag(int(i));
        item->setAnchorPoint(Vec2(0, 0));
        item->setPosition(0, 0);
        auto menu = Menu::create({ item });
        menu->setTag(int(i));
        // The first option is on top: indexes 0, 1 and 2 give y 216, 108 and 0.
        menu->setPosition(0, kOptionSlot * float(kMaxOptions - 1 - i));
        panel->addChild(menu);
    }
}

// Only records and shows the choice; nothing is sent yet. Each further tap replaces the text and
// the index, so Send takes the option tapped last.
void PersonalScene::reply(MenuItem& item)
{
    if (m_sending || !m_currentMessage || !m_currentMessage->hasSelect())
        return;
    const int index = item.tag();
    const auto& options = m_currentMessage->select();
    if (index < 0 || size_t(index) >= options.size())
        return;
    RefPtr<Node> panel = childByTag(BaseTag::kChooser);
    if (!panel)
        return;
    std::string text(options[size_t(index)].reply);
    // The chosen line takes the full name, not the shortened one of the rows, and is then cut to
    // 14 characters as a whole.
    replaceString(text, "{player_name}", SocialAccountManager::getSocialName());
    if (utf8_strlen(text) > kChosenCharacters) {
        utf8_substr(text, kChosenCharacters);
        text += "…";
    }
    if (auto chosen = panel->childByTagAs<Label>(kChosenTextTag)) {
        chosen->setString(text);
    } else {
        // The first choice brings Send (the options' menus carry their indexes as tags).
        panel->addChild(sendButton(Vec2(2 * WIN_CENTER_X - 144, kOptionsHeight), [this](MenuItem&) { submitComment(); }));
        auto label = Label::create(text, "CourierNewPS-BoldMT", 28);
        label->setColor(Color3B::black());
        label->setAnchorPoint(Vec2(0, 0));
        label->setPosition(70, 354);
        panel->addChild(label, 0, kChosenTextTag);
    }
    m_optionChosen = true;
    m_chosenIndex = index;
}

// Touches on the scene and the list are switched off while the panel opens. editingBegan() gives
// the scene its touches back, and returnPressed() does so for the list, so both callbacks are
// needed to undo this.
void PersonalScene::openTypedPanel()
{
    setTouchEnabled(false);
    m_table->setTouchEnabled(false);
    auto panel = openPanelLayer(kTypedHeight, kTypedStart);
    if (auto bar = cutoutSprite("answer_bar", { 0, 1 }, { 0, kTypedHeight }))
        panel->addChild(bar, 0);
    if (auto idle = sendLook("send_inactive", { 0, 1 }, { 516, 510 }))
        panel->addChild(idle);
    auto send = sendButton(Vec2(2 * WIN_CENTER_X - 144, kTypedHeight), [this](MenuItem&) { submitInputComment(); });
    // Send stays hidden until takeTypedText() accepts the text; until then the inactive picture is
    // what the player sees.
    send->setVisible(false);
    panel->addChild(send, 0, kPanelSendTag);

    // A desktop shows no keyboard: where a phone's would be, the panel says how Return and Send
    // go together.
    auto help = Label::create(uiText(kKeyboardHelp), "Courier New", 24, Size(560, 0), TextAlignment::Center);
    help->setColor(kHelpColor);
    help->setPosition(WIN_CENTER_X, 260);
    panel->addChild(help, 1);

    auto background = NineSliceSprite::create("img_textbase.png", Rect(), Rect(10, 10, 432, 54));
    m_textBox = EditBox::create(Size(442, 64), background);
    refuseUnsendableCharacters(*m_textBox);
    m_textBox->setAnchorPoint(Vec2(0, 1));
    m_textBox->setFontColor(Color3B::black());
    m_textBox->setReturnType(EditBoxReturnType::Done);
    m_textBox->setDelegate(this);
    // Values 1 and 3 both ask for decimal input and differ only in length, 40 against 4. Any value
    // not listed gets a plain single line of 40.
    switch (m_currentMessage->dinputcon()) {
    case 1:
        m_textBox->setInputMode(EditBoxInputMode::Decimal);
        m_textBox->setMaxLength(40);
        break;
    case 2:
        m_textBox->setInputMode(EditBoxInputMode::EmailAddress);
        m_textBox->setMaxLength(40);
        break;
    case 3:
        m_textBox->setInputMode(EditBoxInputMode::Decimal);
        m_textBox->setMaxLength(4);
        break;
    default:
        m_textBox->setInputMode(EditBoxInputMode::SingleLine);
        m_textBox->setMaxLength(40);
        break;
    }
    m_textBox->setPosition(51, 170);
    // The box is a child of the scene, not of the panel, so it needs its own slide. It takes the
    // same time and ends at 514, 10 below the panel's top of 524.
    m_textBox->runAction(MoveTo::create(kSlide, Vec2(51, 514)));
    addChild(m_textBox, kTextBoxZ);
    // Waits as long as the slide lasts, so the keyboard is asked for when the box is due at its
    // final place.
    scheduleOnce(kOpenKeyboardKey, [this](float) { openKeyboard(); }, kSlide);
}

void PersonalScene::openKeyboard()
{
    if (m_textBox)
        m_textBox->openKeyboard();
}

// Meant for the typed panel, where kPanelSendTag marks the Send menu; in the options panel the
// same number, 1, is the tag of the second option's menu. Does nothing without a panel.
void PersonalScene::setPanelSendVisible(bool visible)
{
    if (RefPtr<Node> panel = childByTag(BaseTag::kChooser)) {
        if (RefPtr<Node> send = panel->childByTag(kPanelSendTag))
            send->setVisible(visible);
    }
}

// Decides whether the present text may be sent and shows or hides Send to match. Without a box the
// text counts as empty, so Send is hidden.
void PersonalScene::takeTypedText()
{
    // The conditional makes a temporary string and the reference keeps it alive, so text is a copy
    // that stays valid to the end of the method.
    const std::string& text = m_textBox ? m_textBox->text() : std::string();
    // Text of spaces only would be sent as nothing after trimming: it does not count.
    m_inputValid = !text.empty() && !isEmoji(text) && hasText(text);
    setPanelSendVisible(m_inputValid);
}

// The earlier verdict is dropped as soon as typing starts, since the text may change; Send returns
// only after the text has been checked again.
void PersonalScene::editingBegan(EditBox&)
{
    m_editing = true;
    setTouchEnabled(true);
    m_inputValid = false;
    setPanelSendVisible(false);
}

void PersonalScene::editingEnded(EditBox&)
{
    takeTypedText();
    m_editing = false;
}

// Repeats the work of editingEnded() with the same result, so the order in which the two arrive
// does not matter. Only this one makes the list respond to touches again.
void PersonalScene::returnPressed(EditBox&)
{
    takeTypedText();
    m_editing = false;
    if (m_table)
        m_table->setTouchEnabled(true);
}

// Uses the current message's photo, else the nearest earlier one: for idx 5 it looks at 4 down to
// 0 and skips gaps. The result is empty if none has a photo. The search needs m_avatar to be set.
std::string PersonalScene::photoForAnalytics() const
{
    if (!m_currentMessage)
        return {};
    if (!m_currentMessage->photo.empty())
        return std::string(m_currentMessage->photo);
    for (int32_t idx = m_currentMessage->idx - 1; idx >= 0; --idx) {
        if (const LmMessage* earlier = m_avatar->getMessage(idx); earlier && !earlier->photo.empty())
            return std::string(earlier->photo);
    }
    return {};
}

void PersonalScene::submitComment()
{
    if (m_sending || !m_optionChosen || !m_currentMessage || !m_currentMessage->hasSelect())
        return;
    const auto& options = m_currentMessage->select();
    // The index is checked again because the option list is read afresh here, after the tap that
    // chose it.
    if (size_t(m_chosenIndex) >= options.size())
        return;
    // Raised before the request, so a second tap on Send ends at the check at the top.
    m_sending = true;
    sendAnalyticsSelect(m_currentMessage.get(), &options[size_t(m_chosenIndex)], m_avatar.get());
    showProgress(uiText(kSending), kProgressBusy);
    LmSenario::getInstance()->updateRequestCommentSelect(SceneIndexType::Personal, m_chosenIndex, m_avatar->scenario, 0);
}

void PersonalScene::submitInputComment()
{
    if (m_editing || !m_inputValid || m_sending || !m_textBox || !m_currentMessage)
        return;
    // Trimming may leave nothing even though hasText() accepted the text, because the two need not
    // agree on what counts as blank; hence the second check.
    const std::string text = DeviceAccess::trim(m_textBox->text());
    if (text.empty()) {
        // An empty request would be dropped by the mailbox and leave "Sending" up for good.
        logLine("PersonalScene: the typed answer is empty once trimmed; nothing is sent");
        m_inputValid = false;
        setPanelSendVisible(false);
        return;
    }
    m_sending = true;
    sendAnalyticsNazo(m_currentMessage.get(), m_avatar.get(), text, photoForAnalytics());
    showProgress(uiText(kSending), kProgressBusy);
    LmSenario::getInstance()->updateRequestCommentInput(SceneIndexType::Personal, text, m_avatar->scenario, 0);
}

// Sends a choice made in the gossip chooser, without a panel or reply(). The given message is used
// if there is one, else the current one, and choice must be a valid index into its options. The
// avatar argument is ignored; m_avatar supplies the scenario.
void PersonalScene::onGossipNext(LmAvatar*, LmMessage* message, int choice)
{
    LmMessage* asked = message ? message : m_currentMessage.get();
    if (m_sending || !asked || !asked->hasSelect() || choice < 0 || size_t(choice) >= asked->select().size() || !m_avatar)
        return;
    m_sending = true;
    sendAnalyticsSelect(asked, &asked->select()[size_t(choice)], m_avatar.get());
    showProgress(uiText(kSending), kProgressBusy);
    LmSenario::getInstance()->updateRequestCommentSelect(SceneIndexType::Personal, choice, m_avatar->scenario, 0);
}

void PersonalScene::onReplyFocus()
{
    m_hintShown = true;
    comment();
}

// Asks for the hint without raising m_sending, so the request does not block an answer.
// m_hintShown is left as it is: if comment() set it, the next call goes on to the answer.
void PersonalScene::onHintUpdate()
{
    if (!m_avatar)
        return;
    sendAnalyticsHint(m_avatar.get(), photoForAnalytics());
    showProgress(uiText(kSending), kProgressText);
    LmSenario::getInstance()->updateRequestHint(SceneIndexType::Personal, m_avatar->scenario, 0);
}

// Clearing the flag makes the next comment() offer the hint again instead of going on to the
// answer.
void PersonalScene::onHintCancel()
{
    m_hintShown = false;
}

} // namespace qh
