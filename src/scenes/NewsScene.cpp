/*
 * Lists the pending notices, merged to one row per character, and leads from a row to the profile
 * or the chat. init copies the chosen notices from _notifications_ into m_rows, and the table then
 * asks back through the data source methods for sizes and cells. Each cell carries its row number
 * as its tag, which is how a touch finds its notice again. The chosen character and the way back
 * travel to the next screen in globals, _personalId_ and _prevscene_.
 */
#include "scenes/NewsScene.h"

#include "analytics/KPIManager.h"
#include "app/AppGlobals.h"
#include "app/DeviceAccess.h"
#include "engine/LmAvatar.h"
#include "engine/LmNotification.h"
#include "engine/LmSenario.h"
#include "engine/StoryState.h"
#include "foundation/TextUtils.h"
#include "platform/stage/ColorLayer.h"
#include "platform/stage/Label.h"
#include "platform/stage/Sprite.h"
#include "platform/stage/SpriteBatch.h"
#include "scenes/SceneArt.h"
#include "foundation/UiText.h"

#include <ctime>
#include <set>

namespace qh {

namespace {

constexpr Color4B kRowColor { 234, 227, 179, 255 };
constexpr Color3B kDateColor { 200, 200, 250 };
constexpr Color3B kTextColor { 128, 128, 128 };
constexpr Color3B kEmptyColor { 100, 100, 100 };
constexpr int kKindComment = 2;

// The character a row stands for: dispaid when set, else aid. Notices with the same key share a
// row.
std::string keyOf(const LmNotification& notice)
{
    return notice.dispaid.empty() ? notice.aid : notice.dispaid;
}

// Month and day in the device's time zone. tm_mon counts from 0, so tm_mon 0 with tm_mday 5 gives
// "1/5".
std::string dateText(int32_t time)
{
    std::time_t when = time;
    std::tm local {};
    localtime_r(&when, &local);
    return std::to_string(local.tm_mon + 1) + "/" + std::to_string(local.tm_mday);
}

} // namespace

RefPtr<Scene> NewsScene::scene()
{
    return wrapInScene(create(), kTag, SceneIndexType::News);
}

RefPtr<NewsScene> NewsScene::create()
{
    RefPtr<NewsScene> layer(new NewsScene);
    layer->init();
    return layer;
}

// The table is reference counted and can outlive this screen, so its links back are cleared.
NewsScene::~NewsScene()
{
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setTableDelegate(nullptr);
    }
}

bool NewsScene::init()
{
    BaseScene::init();
    const float cx = WIN_CENTER_X;
    const float cy = WIN_CENTER_Y;
    if (auto title = cutoutSprite("title_notices", { 0.5f, 1 }, { cx, 2 * cy - 40 }))
        addChild(title, 3);
    if (auto tab = batchSprite(*frameBatch(), "tab_selected_notices", { 0, 0 }, { cx + 67, 2 }))
        frameBatch()->addChild(tab, 5);
    if (_notifications_.empty()) {
        auto empty = Label::create(kEmptyText, "CourierNewPS-BoldMT", 40);
        empty->setColor(kEmptyColor);
        empty->setPosition(cx, cy);
        addChild(empty, 1, BaseTag::kEmptyWall);
    }

    // Must come before the table is made and loaded, as numberOfCells and cellAtIndex read m_rows.
    initNotificationList();

    m_table = TableView::create(this, Size(2 * cx, 2 * cy - 216));
    m_table->setDirection(ScrollDirection::Vertical);
    m_table->setFillOrder(FillOrder::BottomUp);
    m_table->setTableDelegate(this);
    m_table->setPosition(0, 86);
    addChild(m_table, 1);
    m_table->reloadData();
    setTouchEnabled(true);

    DeviceAccess::sendShowPage("/notice");
    KPIManager::sharedInstance().sendPage("/notice", "");
    return true;
}

void NewsScene::initNotificationList()
{
    m_rows.clear();
    std::set<std::string> taken;
    for (const auto& notice : _notifications_) {
        // insert reports false for a key already taken, so the first notice of a character wins
        // and later ones are dropped: keys A, B, A give two rows. Null entries are skipped.
        if (notice && taken.insert(keyOf(*notice)).second)
            m_rows.push_back(notice);
    }
}

// Names the display character if the engine knows it, else the author, else shows the raw aid.
std::string NewsScene::noticeText(const LmNotification& notice)
{
    LmSenario* story = LmSenario::getInstance();
    LmAvatar* shown = notice.dispaid.empty() ? nullptr : story->getAvatar(notice.dispaid);
    LmAvatar* author = story->getAvatar(notice.aid);
    std::string text = shown ? shown->name : author ? author->name : notice.aid.str();
    if (notice.type == kKindComment)
        text += uiText("さんがコメントをしました。");
    else if (notice.type == LmNotification::TypeWall)
        text += uiText(" has posted a Feed.");
    else
        text += uiText(" has sent a Message.");
    // The limit counts characters, not bytes, and the ellipsis comes on top: 40 characters become
    // 34 and the ellipsis. The cut at a line break comes last, so a break within the kept part
    // also drops the ellipsis.
    if (utf8_strlen(text) > kTextCharacters) {
        utf8_substr(text, kTextCharacters);
        text += "…";
    }
    size_t lineBreak = text.find('\n');
    if (lineBreak != std::string::npos)
        text.erase(lineBreak);
    return text;
}

size_t NewsScene::numberOfCells(TableView&)
{
    return m_rows.size();
}

Size NewsScene::cellSizeForIndex(TableView&, size_t)
{
    return Size(2 * WIN_CENTER_X, kRowHeight);
}

RefPtr<TableViewCell> NewsScene::cellAtIndex(TableView&, size_t index)
{
    auto cell = TableViewCell::create();
    cell->setTag(int(index));
    if (index >= m_rows.size())
        return cell;
    const LmNotification& notice = *m_rows[index];
    LmSenario* story = LmSenario::getInstance();
    LmAvatar* shown = notice.dispaid.empty() ? nullptr : story->getAvatar(notice.dispaid);
    LmAvatar* author = story->getAvatar(notice.aid);
    LmAvatar* pictured = shown ? shown : author;

    cell->addChild(ColorLayer::create(kRowColor, Size(2 * WIN_CENTER_X, 158)), 0, 111);
    // A named icon that cannot be loaded leaves the row without one.
    RefPtr<Sprite> icon = pictured && !pictured->proficon.empty() ? Sprite::create(pictured->proficon) : cutoutSprite("default_icon");
    if (icon) {
        icon->setAnchorPoint(Vec2(0, 0));
        icon->setPosition(8, 4);
        icon->scaleToSize(Size(150, 150));
        cell->addChild(icon, 1, 100);
    }
    auto date = Label::create(dateText(notice.time), "Courier New", 24);
    date->setColor(kDateColor);
    date->setAnchorPoint(Vec2(0, 0));
    date->setPosition(520, 120);
    cell->addChild(date, 3);
    auto text = Label::create(noticeText(notice), "Courier New", 24);
    text->setColor(kTextColor);
    text->setAnchorPoint(Vec2(0, 0));
    text->setPosition(170, 80);
    cell->addChild(text, 4);
    return cell;
}

void NewsScene::tableCellTouched(TableView&, TableViewCell& cell, const CellTouch&)
{
    if (isBusy())
        return;
    int row = cell.tag();
    if (row < 0 || size_t(row) >= m_rows.size())
        return;
    const LmNotification& notice = *m_rows[size_t(row)];
    // The same choice as keyOf makes, so the screen opened belongs to the character the row stands
    // for.
    _personalId_ = notice.dispaid.empty() ? notice.aid : notice.dispaid;
    if (notice.type == LmNotification::TypeWall) {
        _prevscene_ = int(SceneIndexType::News);
        _isProfileUpdate_ = true;
        makeTransitionProfileScene(TransitionStyle::kPlain);
        // Until this screen is gone, further taps end at the isBusy check above.
        setBusy(true);
    } else if (notice.type == LmNotification::TypeMessage) {
        _prevscene_ = int(SceneIndexType::News);
        makeTransitionPersonalScene(TransitionStyle::kPlain);
        setBusy(true);
    }
}

// Builds a whole new screen, since m_rows is filled once in init and would not take up new
// notices.
void NewsScene::reloadTableView()
{
    makeTransitionNewsScene(TransitionStyle::kPlain);
}

void NewsScene::onHeaderTap()
{
    scrollToTop(m_table.get());
}

} // namespace qh

