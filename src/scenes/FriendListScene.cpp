/*
 * Feeds the friend table from the shared _friends_ list, acting as both its data source and its
 * delegate. A cell's tag is its row's index in _friends_, so the list is sorted before the table
 * is loaded. A touched row leads to the share dialog or to the profile screen. The end of a share
 * comes back through onAlertSelected(), which opens the locked story, sorts again and reloads the
 * table.
 */
#include "scenes/FriendListScene.h"

#include "analytics/KPIManager.h"
#include "app/AppGlobals.h"
#include "app/DeviceAccess.h"
#include "engine/LmAvatar.h"
#include "engine/LmSenario.h"
#include "engine/StoryState.h"
#include "platform/stage/ColorLayer.h"
#include "platform/stage/Label.h"
#include "platform/stage/Sprite.h"
#include "platform/stage/SpriteBatch.h"
#include "scenes/LmDialog.h"
#include "scenes/SceneArt.h"

namespace qh {

namespace {

constexpr Color4B kRowColor { 250, 250, 250, 255 };
constexpr int kOtherGroupType = 2;

} // namespace

RefPtr<Scene> FriendListScene::scene()
{
    return wrapInScene(create(), kTag, SceneIndexType::FriendList);
}

RefPtr<FriendListScene> FriendListScene::create()
{
    RefPtr<FriendListScene> layer(new FriendListScene);
    layer->init();
    return layer;
}

FriendListScene::~FriendListScene()
{
    // The table was given this object as data source and delegate; clearing both keeps a table
    // that outlives the scene from calling into a destroyed one. m_table is null if init() never
    // reached its creation.
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setTableDelegate(nullptr);
    }
}

bool FriendListScene::init()
{
    // Zeroed on building, so reloadTableView() replaces the screen only for a count raised after
    // this point.
    _pendingNum_ = 0;
    BaseScene::init();
    const float cx = WIN_CENTER_X;
    const float cy = WIN_CENTER_Y;
    if (auto title = cutoutSprite("title_friends", { 0.5f, 1 }, { cx, 2 * cy - 40 }))
        addChild(title, 3);
    if (auto tab = batchSprite(*frameBatch(), "tab_selected_friends", { 0, 0 }, { cx - 181, 2 }))
        frameBatch()->addChild(tab, 5);

    // Has to come before reloadData(): it sets m_rowCount, which numberOfCells() hands to the
    // table.
    sortFriendList();

    m_table = TableView::create(this, Size(2 * cx, 2 * cy - 216));
    m_table->setDirection(ScrollDirection::Vertical);
    m_table->setFillOrder(FillOrder::TopDown);
    m_table->setTableDelegate(this);
    m_table->setPosition(0, 86);
    addChild(m_table, 1, kTableTag);
    m_table->reloadData();
    setTouchEnabled(true);

    DeviceAccess::sendShowPage("/friends");
    KPIManager::sharedInstance().sendPage("/friends", "");
    return true;
}

// Splits the list into three groups in one pass and joins them again, so characters keep their
// relative order inside a group. Null entries and disabled scenarios are erased from the global
// list itself, which keeps row numbers and list indexes equal. For other A, friend B, type-2 C,
// friend D the result is B, D, A, C.
void FriendListScene::sortFriendList()
{
    LmSenario* story = LmSenario::getInstance();
    AvatarList friends, others, lastGroup;
    for (const auto& avatar : _friends_) {
        if (!avatar || story->checkDisableScenario(avatar->scenario))
            continue;
        if (avatar->isFriend)
            friends.push_back(avatar);
        else if (avatar->getAvatarType() != kOtherGroupType)
            others.push_back(avatar);
        else
            lastGroup.push_back(avatar);
    }
    _friends_.clear();
    _friends_.insert(_friends_.end(), friends.begin(), friends.end());
    _friends_.insert(_friends_.end(), others.begin(), others.end());
    _friends_.insert(_friends_.end(), lastGroup.begin(), lastGroup.end());
    // A snapshot of the size at the last sort; _friends_ is global and can change afterwards, so
    // code that uses a row still checks it against the live size.
    m_rowCount = _friends_.size();
}

// Locked while the character carries flag 112 and the story's own label 112 is unset. Once that
// label is set, no row counts as locked.
bool FriendListScene::isShareLocked(const LmAvatar& avatar) const
{
    return !LmSenario::getInstance()->checkLabelFlag(kShareFlag) && avatar.isExistFlag(kShareFlag);
}

size_t FriendListScene::numberOfCells(TableView&)
{
    return m_rowCount;
}

Size FriendListScene::cellSizeForIndex(TableView&, size_t)
{
    return Size(2 * WIN_CENTER_X, kRowHeight);
}

RefPtr<TableViewCell> FriendListScene::cellAtIndex(TableView&, size_t index)
{
    auto cell = TableViewCell::create();
    cell->setTag(int(index));
    // A row beyond the current list stays blank instead of reading past its end.
    if (index >= _friends_.size())
        return cell;
    const LmAvatar& avatar = *_friends_[index];
    // Paints 158 of the row's 160 units, which leaves a strip of 2 between neighbouring rows.
    cell->addChild(ColorLayer::create(kRowColor, Size(2 * WIN_CENTER_X, 158)), 0, 111);
    // A locked row ends here with the banner alone, even for a friend: name, icon and "new" mark
    // are left out.
    if (isShareLocked(avatar)) {
        if (auto banner = Sprite::create(kShareBanner)) {
            banner->setAnchorPoint(Vec2(0, 0));
            banner->setPosition(0, 0);
            cell->addChild(banner);
        }
        return cell;
    }
    auto placeIcon = [&](RefPtr<Sprite> icon, float x) {
        if (!icon)
            return; // an icon that does not load leaves the row without one
        icon->setAnchorPoint(Vec2(0, 0));
        icon->setPosition(x, 4);
        icon->scaleToSize(Size(150, 150));
        cell->addChild(icon, 1, 11);
    };
    auto name = Label::create(avatar.isFriend ? avatar.name : "???", "CourierNewPS-BoldMT", 32);
    name->setColor(Color3B::black());
    name->setAnchorPoint(Vec2(0, 0));
    name->setPosition(170, 94);
    if (avatar.isFriend) {
        // The default icon stands in for an empty path only; a path that fails to load gets no
        // replacement.
        placeIcon(avatar.proficon.empty() ? cutoutSprite("default_icon") : Sprite::create(avatar.proficon), 8);
        cell->addChild(name, 2, 12);
        if (avatar.isNew) {
            if (auto mark = cutoutSprite("new_mark", { 0, 0 }, { 10, 114 }))
                cell->addChild(mark, 4, 18);
        }
    } else {
        placeIcon(cutoutSprite("silhouette"), 10);
        cell->addChild(name, 2, 12);
    }
    return cell;
}

void FriendListScene::tableCellTouched(TableView&, TableViewCell& cell, const CellTouch&)
{
    if (isBusy())
        return;
    // The tag was set by cellAtIndex() and may be older than the list, hence the range check
    // before it is used as an index.
    int row = cell.tag();
    if (row < 0 || size_t(row) >= _friends_.size())
        return;
    const LmAvatar& avatar = *_friends_[size_t(row)];
    // The lock is tested first, so a locked friend opens the share dialog and not the profile. A
    // character who is neither locked nor a friend does not react.
    if (isShareLocked(avatar)) {
        onShareUnlockButton(avatar.scenario);
    } else if (avatar.isFriend) {
        // The profile's character and the screen to return to travel in globals, so both are set
        // before the transition is requested.
        _personalId_ = avatar.scenario;
        _prevscene_ = int(SceneIndexType::FriendList);
        makeTransitionProfileScene(kTag);
        setBusy(true);
    }
}

void FriendListScene::onShareUnlockButton(const std::string& aid)
{
    auto dialog = LmDialog::create();
    dialog->setShareUnlock(aid);
    // Above the tab badges, so its veil dims them with the rest of the screen.
    addChild(dialog, kShareDialogZ);
}

void FriendListScene::onAlertSelected(int tag, int button)
{
    if (tag != kShareEndA && tag != kShareEndB) {
        BaseScene::onAlertSelected(tag, button);
        return;
    }
    removeLmDialog();
    hideProgress();
    // The request flag is static in LmDialog and can still be read after the dialog is removed.
    // The story is opened before the sort and the reload, so that both see the new lock state; the
    // scroll offset is kept so the list does not jump.
    if (LmDialog::isShareUnlockRequest()) {
        LmSenario::getInstance()->openShareUnlock();
        sortFriendList();
        m_table->reloadData(ReloadOffset::Keep);
    }
    endShare();
}

void FriendListScene::reloadTableView()
{
    if (_pendingNum_ > 0)
        makeTransitionFriendListScene(TransitionStyle::kPlain);
    else
        BaseScene::reloadTableView();
}

void FriendListScene::onHeaderTap()
{
    scrollToTop(m_table.get());
}

void FriendListScene::clearNewMarks()
{
    for (const auto& avatar : _friends_) {
        if (avatar)
            avatar->isNew = false;
    }
}

// The marks are cleared only when leaving begins, so they stay visible for the whole visit and are
// gone on the next one.
void FriendListScene::onExitTransitionStarted()
{
    clearNewMarks();
    BaseScene::onExitTransitionStarted();
}

} // namespace qh
