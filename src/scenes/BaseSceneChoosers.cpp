// The hint and gossip choosers of every story screen, and the analytics of choices and answers.

#include "scenes/BaseScene.h"

#include "analytics/KPIManager.h"
#include "app/AppGlobals.h"
#include "app/DeviceAccess.h"
#include "engine/LmAvatar.h"
#include "engine/LmMessage.h"
#include "engine/LmMessageSelect.h"
#include "platform/stage/ColorLayer.h"
#include "platform/stage/Director.h"
#include "platform/stage/Label.h"
#include "platform/stage/Menu.h"
#include "platform/stage/MenuItem.h"
#include "platform/stage/MoveTo.h"
#include "platform/stage/Scene.h"
#include "platform/stage/Sprite.h"
#include "scenes/SceneArt.h"
#include "scenes/SceneGlobals.h"
#include "scenes/TapNoticeLayer.h"
#include "foundation/UiText.h"

#include <algorithm>
#include <cmath>

namespace qh {

namespace {

// The colour, height and start position below belong to the frame that both choosers share. The
// frame starts 250 units below its resting place and slides up to y 0 in 0.2 seconds.
constexpr Color4B kChooserColor { 100, 112, 98, 255 };
constexpr float kChooserHeight = 420;
constexpr float kChooserStartY = -250;
constexpr float kSlideIn = 0.2f;
constexpr int kChooserZ = 10;
constexpr float kHintRowHeight = 108;
constexpr float kRowWidth = 600;
// One horizontal factor serves the fill, top and bottom slices of a row, so their side edges stay
// in line. Changing it for a single slice would break the outline.
constexpr float kSliceStretch = 15.0f / 14.0f;
constexpr int kPanelHint = 0;
constexpr int kPanelGossip = 1;
// Must differ from the row tags 0 and 1, because onHintSelect treats every other tag as a cancel.
constexpr int kOutsideTag = -1;
constexpr const char* kRowFont = "CourierNewPS-BoldMT";
constexpr const char* kNoVideoNotice = "数分後にもう一度お試しください";

RefPtr<Menu> menuOf(RefPtr<MenuItem> item, int tag)
{
    auto menu = Menu::create({ std::move(item) });
    menu->setTag(tag);
    menu->setPosition(0, 0);
    return menu;
}

} // namespace

// Builds the part common to both choosers: the sliding panel, the answer bar drawn as decoration,
// and two tap areas. The caller adds its own rows to the returned layer. The outside area reports
// to onHintSelect whichever chooser is open, so a tap there ends in onHintCancel for gossip as
// well.
RefPtr<Layer> BaseScene::openChooserFrame()
{
    const float cx = WIN_CENTER_X;
    const float cy = WIN_CENTER_Y;
    auto chooser = ColorLayer::create(kChooserColor, Size(2 * cx, kChooserHeight));
    chooser->setPosition(0, kChooserStartY);
    chooser->runAction(MoveTo::create(kSlideIn, Vec2(0, 0)));
    // m_openPanel can hold one panel only. An earlier one has to come off the screen before the
    // pointer is overwritten, or closeOpenPanel could no longer reach it.
    closeOpenPanel();
    addChild(chooser, kChooserZ, BaseTag::kChooser);
    m_openPanel = chooser;

    // The field and the send button are children of the bar, so without the bar's image neither is
    // drawn. The tap areas further down do not depend on any of these images.
    if (auto bar = cutoutSprite("answer_bar", { 0, 1 }, { 0, kChooserHeight })) {
        if (auto field = cutoutSprite("field_active", { 0, 1 }, { 51, 92 }))
            bar->addChild(field);
        if (auto send = cutoutSprite("send_inactive", { 0, 1 }, { 516, 92 })) {
            auto label = Label::create(uiText("Send"), "Courier New", 26);
            label->setPosition(52, 32);
            send->addChild(label);
            bar->addChild(send);
        }
        chooser->addChild(bar);
    }

    // A tap that no row takes cancels; taps on the chooser's empty area do nothing.
    auto outside = MenuItem::createArea(Director::instance().visibleSize(), [this](MenuItem& item) { onHintSelect(item); });
    outside->setTag(kOutsideTag);
    outside->setPosition(cx, cy);
    chooser->addChild(menuOf(outside, Node::kNoTag));
    auto blank = MenuItem::createArea(Size(640, kChooserHeight), nullptr);
    blank->setPosition(320, 210);
    chooser->addChild(menuOf(blank, Node::kNoTag));
    return chooser;
}

// The row grows with its text: the label wraps at textWidth with its height left open, and the row
// takes that height, but at least two text lines, plus padding. With a scale of 1, a line height
// of 30 and a label 100 high, that is max(100, 60) + 24 = 124.
RefPtr<Layer> BaseScene::makeChooserRow(const std::string& text, float fontSize, float textWidth)
{
    const float cx = WIN_CENTER_X;
    const float s = m_verticalScale;
    auto label = Label::create(text, kRowFont, fontSize, Size(textWidth, 0));
    label->setColor(Color3B::black());
    label->setAnchorPoint(Vec2(0, 0.5f));
    const float rowHeight = std::max(s * label->contentSize().height, 2.0f * FONT_HEIGHT_MIDDLE_3 * s) + 24 * s;

    auto row = Layer::create();
    row->setContentSize(Size(kRowWidth, rowHeight));
    // The fill stands on the row's bottom edge and is stretched by a tenth of the row height. A
    // row of 124 gives a factor of 12.4, which makes a slice 10 units high reach the top. The two
    // end slices keep their own height.
    if (auto fill = cutoutSprite("option_row_fill", { 0.5f, 0 }, { cx, 0 })) {
        fill->setScaleX(kSliceStretch);
        fill->setScaleY(rowHeight / 10);
        row->addChild(fill);
    }
    if (auto top = cutoutSprite("option_row_top", { 0.5f, 1 }, { cx, rowHeight })) {
        top->setScaleX(kSliceStretch);
        row->addChild(top);
    }
    if (auto bottom = cutoutSprite("option_row_bottom", { 0.5f, 0 }, { cx, 2 })) {
        bottom->setScaleX(kSliceStretch);
        row->addChild(bottom);
    }
    label->setPosition(50, rowHeight / 2);
    row->addChild(label);
    return row;
}

// Does nothing when no panel is open. Clearing the pointer makes a repeated call harmless.
void BaseScene::closeOpenPanel()
{
    if (m_openPanel) {
        m_openPanel->removeFromParent();
        m_openPanel = nullptr;
    }
}

void BaseScene::showHintSelect()
{
    const float cx = WIN_CENTER_X;
    static const char* const kRows[] = { "I know the answer!", "Hint please!" };
    constexpr int kRowCount = 2;
    m_panelKind = kPanelHint;
    auto chooser = openChooserFrame();
    for (int i = 0; i < kRowCount; ++i) {
        auto row = makeChooserRow(uiText(kRows[i]));
        row->setPosition(0, 12);
        auto container = Node::create();
        container->setContentSize(Size(2 * cx, kHintRowHeight));
        container->addChild(row);
        auto item = MenuItem::create(container, nullptr, [this](MenuItem& sender) { onHintSelect(sender); });
        // The tag is the index in kRows, and onHintSelect gives 0 and 1 fixed meanings. Reordering
        // the texts means changing that method too.
        item->setTag(i);
        item->setAnchorPoint(Vec2(0, 0));
        item->setPosition(0, 0);
        auto menu = menuOf(item, 0);
        // Rows are stacked from the bottom, with the first on top: row 0 lands at 2 * 108 - 108 =
        // 108 and row 1 at 0.
        menu->setPosition(0, (kRowCount - i) * kHintRowHeight - kHintRowHeight);
        chooser->addChild(menu);
    }
    // Tapping the field means "I know the answer!".
    auto field = MenuItem::createArea(Size(442, 64), [this](MenuItem& sender) { onHintSelect(sender); });
    field->setTag(0);
    field->setPosition(272, 372);
    chooser->addChild(menuOf(field, Node::kNoTag));
}

void BaseScene::onHintSelect(MenuItem& item)
{
    // The item sits inside the panel that the next call takes down, so its tag is copied first.
    const int tag = item.tag();
    closeOpenPanel();
    if (tag == 0) {
        onReplyFocus();
    } else if (tag == 1) {
        setTouchEnabled(false);
        onHintUpdate();
        onHintCancel();
    } else {
        onHintCancel();
    }
}

// Keeps the avatar, the message and the panel kind in members, because the choice is only passed
// on in onRewardComplete, long after this call has returned. The RefPtrs hold both objects until
// then. When no video is available a notice appears instead of the chooser.
void BaseScene::showGossipSelect(LmAvatar* avatar, LmMessage* message)
{
    m_panelKind = kPanelGossip;
    m_gossipAvatar = RefPtr<LmAvatar>(avatar);
    m_gossipMessage = RefPtr<LmMessage>(message);
    m_chosenOption = 0;
    if (!DeviceAccess::hasAnyTalkVideo()) {
        auto notice = TapNoticeLayer::create();
        notice->setText(kNoVideoNotice);
        if (Scene* scene = Director::instance().runningScene())
            scene->addChild(notice);
        return;
    }
    auto chooser = openChooserFrame();
    // Without options the frame stays open with no rows, and a tap outside it is the way to close
    // it.
    if (!message || !message->hasSelect())
        return;
    float y = 0;
    bool first = true;
    int index = 0;
    for (const auto& option : message->select()) {
        auto row = makeChooserRow(std::string(option.reply));
        const float rowHeight = row->contentSize().height;
        // Rows run downwards from y 312 with a gap of 12. Two rows of height 124 get y = 312 - 124
        // = 188, then 188 - 124 - 12 = 52. The fraction is then cut off, so each row starts on a
        // whole unit.
        y = first ? 312 - rowHeight : y - rowHeight - 12;
        y = std::trunc(y);
        first = false;
        auto item = MenuItem::create(row, nullptr, [this](MenuItem& sender) { onGossipSelect(sender); });
        // The tag is the option's position in message->select(). It becomes m_chosenOption and
        // finally the last argument of onGossipNext.
        item->setTag(index++);
        item->setAnchorPoint(Vec2(0, 0));
        item->setPosition(0, 0);
        auto menu = menuOf(item, 0);
        menu->setPosition(0, y);
        chooser->addChild(menu);
    }
}

void BaseScene::onGossipSelect(MenuItem& item)
{
    m_chosenOption = item.tag();
    closeOpenPanel();
    // The choice is sent only once the video has been watched.
    DeviceAccess::playAnyTalkVideo();
}

// The panel is already closed here, so m_panelKind, set when a chooser was last requested, decides
// where the reward goes. The gossip branch uses the avatar, message and option stored along the
// way.
void BaseScene::onRewardComplete()
{
    if (m_panelKind == kPanelGossip)
        onGossipNext(m_gossipAvatar.get(), m_gossipMessage.get(), m_chosenOption);
    else if (m_panelKind == kPanelHint)
        onHintUpdate();
}

// Sends nothing unless all three pointers are set. For an avatar named "A" and message 12, the
// event has category "A/選択肢" and action "/12", while KPIManager gets the two joined as "A/選択肢/12".
void BaseScene::sendAnalyticsSelect(LmMessage* message, const LmMessageSelect* option, LmAvatar* avatar)
{
    if (!message || !option || !avatar)
        return;
    const std::string category = avatar->name + "/選択肢";
    const std::string action = "/" + std::to_string(message->idx);
    const std::string reply(option->reply);
    DeviceAccess::sendEvent("", category, action, reply, 0);
    KPIManager::sharedInstance().sendSelect(category + action, reply);
}

// Each answer goes out as two events, one under a category that carries the result and one under
// the plain riddle, which thus gathers right and wrong answers together. A wrong "cat" to riddle
// "r1" of avatar "A" is sent under "A/謎/r1=不正解" and "A/謎/r1", both with "ng".
void BaseScene::sendAnalyticsNazo(LmMessage* message, LmAvatar* avatar, const std::string& answer, const std::string& riddle)
{
    if (!message || !avatar)
        return;
    const std::string base = avatar->name + "/謎/" + riddle;
    const bool correct = message->checkSuccess(answer);
    const char* outcome = correct ? "ok" : "ng";
    DeviceAccess::sendEvent("", base + (correct ? "=正解" : "=不正解"), outcome, answer, 0);
    DeviceAccess::sendEvent("", base, outcome, answer, 0);
    KPIManager::sharedInstance().sendRiddle(base, correct, answer);
}

// Uses the same key as the riddle's answers in sendAnalyticsNazo, so both can be matched. It goes
// to KPIManager alone, with no device event.
void BaseScene::sendAnalyticsHint(LmAvatar* avatar, const std::string& riddle)
{
    if (avatar)
        KPIManager::sharedInstance().sendHint(avatar->name + "/謎/" + riddle);
}

} // namespace qh
