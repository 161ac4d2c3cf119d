/*
 * Shows the conversations as a table, one row for each listed entry whose scenario is not
 * disabled, and opens the chat of the row that is touched. init gathers the entries into m_rows,
 * and the row count, the cells and the touch handling work from that list, so indices keep their
 * meaning until makeMessageList runs again. The chat learns which character to show, and where the
 * player came from, through the globals _personalId_ and _prevscene_. While the tutorial is
 * unfinished, entering the screen also records its step.
 */
#include "scenes/MessageListScene.h"

#include "analytics/KPIManager.h"
#include "app/AppGlobals.h"
#include "app/DeviceAccess.h"
#include "app/SocialAccountManager.h"
#include "engine/LmAvatar.h"
#include "engine/LmMessage.h"
#include "engine/LmNewsFeed.h"
#include "engine/LmSenario.h"
#include "engine/StoryState.h"
#include "foundation/TextUtils.h"
#include "platform/stage/ColorLayer.h"
#include "platform/stage/Label.h"
#include "platform/stage/Sprite.h"
#include "platform/stage/SpriteBatch.h"
#include "scenes/SceneArt.h"

namespace qh {

namespace {

constexpr Color4B kReadRow { 250, 250, 250, 255 };
constexpr Color4B kUnreadRow { 234, 227, 179, 255 };
constexpr Color3B kPreviewColor { 128, 128, 128 };
constexpr int kTutorialMessageList = 9;

// The character's icon when it has one that loads, else the silhouette.
RefPtr<Sprite> rowIcon(const LmAvatar* avatar)
{
    RefPtr<Sprite> icon;
    if (avatar && !avatar->proficon.empty())
        icon = Sprite::create(avatar->proficon);
    if (!icon)
        icon = cutoutSprite("silhouette");
    return icon;
}

} // namespace

RefPtr<Scene> MessageListScene::scene()
{
    return wrapInScene(create(), kTag, SceneIndexType::MessageList);
}

RefPtr<MessageListScene> MessageListScene::create()
{
    RefPtr<MessageListScene> layer(new MessageListScene);
    layer->init();
    return layer;
}

MessageListScene::~MessageListScene()
{
    // The table holds plain pointers to this scene and may be kept alive by another reference, so
    // they are cleared. m_table is null when init never got as far as making it.
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setTableDelegate(nullptr);
    }
}

bool MessageListScene::init()
{
    m_opening = false;
    BaseScene::init();
    const float cx = WIN_CENTER_X;
    const float cy = WIN_CENTER_Y;
    if (auto title = cutoutSprite("title_messages", { 0.5f, 1 }, { cx, 2 * cy - 40 }))
        addChild(title, 3);
    if (auto tab = batchSprite(*frameBatch(), "tab_selected_chats", { 0, 0 }, { cx - 57, 2 }))
        frameBatch()->addChild(tab, 5);

    // The rows must be there before the table, which asks this scene for their number when it
    // loads.
    makeMessageList();

    // The 216 points left out are 86 below the table, its y position, and 130 above. On a screen
    // 1136 high the table is 920 high and ends at y 1006.
    m_table = TableView::create(this, Size(2 * cx, 2 * cy - 216));
    m_table->setDirection(ScrollDirection::Vertical);
    m_table->setFillOrder(FillOrder::BottomUp);
    m_table->setTableDelegate(this);
    m_table->setPosition(0, 86);
    addChild(m_table, 1, kTableTag);
    m_table->reloadData();
    setTouchEnabled(true);

    DeviceAccess::sendShowPage("/message");
    KPIManager::sharedInstance().sendPage("/message", "");

    if (_tutorialProgress_ != kTutorialFinished) {
        // The step is set before checkTutorial runs, and the save comes last so that it includes
        // the new progress. Updates are scheduled only when there is an arrow to move.
        _tutorialProgress_ = kTutorialMessageList;
        checkTutorial();
        if (arrowStep() != -1)
            scheduleUpdate();
        LmSenario::getInstance()->save();
    }
    return true;
}

void MessageListScene::makeMessageList()
{
    m_rows.clear();
    LmSenario* story = LmSenario::getInstance();
    for (const auto& entry : story->messageList()) {
        // Dropping null entries here lets the other methods dereference a row without a check.
        // Five entries with one null and one disabled give rows 0 to 2.
        if (entry && !story->checkDisableScenario(entry->aid))
            m_rows.push_back(entry);
    }
}

std::string MessageListScene::previewText(const LmNewsFeed& entry)
{
    LmSenario* story = LmSenario::getInstance();
    LmAvatar* avatar = story->getAvatar(entry.aid);
    LmMessage* message = avatar ? avatar->getMessage(entry.idx) : nullptr;
    // An unknown character or message gives an empty preview, and the row is still drawn.
    if (!message)
        return {};
    std::string text(message->message);
    replacePlayerName(text, SocialAccountManager::getSocialName());
    replaceEventPoint(text, entry.wparam, entry.mparam);
    // Counted in characters, not bytes, and after the placeholders are filled in, so the limit
    // applies to the text as shown.
    if (utf8_strlen(text) > kPreviewCharacters) {
        utf8_substr(text, kPreviewCharacters);
        text += "…";
    }
    size_t lineBreak = text.find('\n');
    // Keeps the first line only. This comes after the shortening, so a break inside the kept part
    // removes the dots as well: a long text starting with "Hi" and a line break shows just "Hi".
    if (lineBreak != std::string::npos)
        text.erase(lineBreak);
    return text;
}

size_t MessageListScene::numberOfCells(TableView&)
{
    return m_rows.size();
}

Size MessageListScene::cellSizeForIndex(TableView&, size_t)
{
    return Size(2 * WIN_CENTER_X, kRowHeight);
}

RefPtr<TableViewCell> MessageListScene::cellAtIndex(TableView&, size_t index)
{
    auto cell = TableViewCell::create();
    // The tag is how tableCellTouched gets from a cell back to its row.
    cell->setTag(int(index));
    if (index >= m_rows.size())
        return cell;
    const LmNewsFeed& entry = *m_rows[index];
    LmAvatar* avatar = LmSenario::getInstance()->getAvatar(entry.aid);

    // The colour is fixed when the cell is made, so a change of isRead shows only after the cell
    // is built again.
    cell->addChild(ColorLayer::create(entry.isRead ? kReadRow : kUnreadRow, Size(2 * WIN_CENTER_X, 158)), 0, 111);
    if (auto icon = rowIcon(avatar)) {
        icon->setAnchorPoint(Vec2(0, 0));
        icon->setPosition(8, 4);
        // Icons of any size end up 150 wide, from x 8 to 158, which keeps them clear of the texts
        // starting at 170.
        icon->scaleToSize(Size(150, 150));
        cell->addChild(icon, 1, 100);
    }
    // Falls back to the character's id when the story does not know the avatar.
    auto name = Label::create(avatar ? avatar->name : entry.aid.str(), "CourierNewPS-BoldMT", 32);
    name->setColor(Color3B::black());
    name->setAnchorPoint(Vec2(0, 0));
    name->setPosition(170, 110);
    cell->addChild(name, 2);
    auto preview = Label::create(previewText(entry), "Courier New", 24);
    preview->setColor(kPreviewColor);
    preview->setAnchorPoint(Vec2(0, 0));
    preview->setPosition(170, 80);
    cell->addChild(preview, 4);
    return cell;
}

void MessageListScene::tableCellTouched(TableView&, TableViewCell& cell, const CellTouch&)
{
    int row = cell.tag();
    // m_opening stays set once a row is opened, so a quick second touch cannot start another
    // transition.
    if (row < 0 || size_t(row) >= m_rows.size() || m_opening)
        return;
    m_opening = true;
    // Both globals must be set before the transition, which takes no argument naming the chat.
    _personalId_ = m_rows[size_t(row)]->aid;
    _prevscene_ = int(SceneIndexType::MessageList);
    makeTransitionPersonalScene(TransitionStyle::kPlain);
}

void MessageListScene::reloadTableView()
{
    // The offset is put back by hand after the reload, so the player's place in the list is kept.
    // m_rows is not gathered again; the cells are rebuilt from the same entries.
    Vec2 offset = m_table->contentOffset();
    m_table->reloadData(ReloadOffset::Keep);
    m_table->setContentOffset(offset);
    BaseScene::reloadTableView();
}

void MessageListScene::onHeaderTap()
{
    scrollToTop(childByTagAs<TableView>(kTableTag).get());
}

void MessageListScene::update(float)
{
    updateArrow();
}

} // namespace qh
