/*
 * Shows the story's posts as a scrolling list. The rows come from the shared _newsfeeds_ and are
 * kept in the shared _walls_, where index 0 is the bottom row. init() picks the banner slots and
 * builds the rows, then creates the table, which calls back here for sizes, cells and touches. A
 * drawn banner row notes its slot in m_rowSlots, so that a later tap acts on the banner on show.
 * Loading more, pulling to refresh and reloading during the tutorial ask for a new scene, so the
 * page and scroll position live in globals. Comment and reply panels are left to m_panels.
 */
#include "scenes/WallScene.h"

#include "analytics/KPIManager.h"
#include "app/AppGlobals.h"
#include "app/DeviceAccess.h"
#include "download/ImageDownloadManager.h"
#include "engine/LmAvatar.h"
#include "engine/LmMessage.h"
#include "engine/LmNewsFeed.h"
#include "engine/LmSenario.h"
#include "engine/StoryState.h"
#include "platform/core/Clock.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Log.h"
#include "platform/stage/ColorLayer.h"
#include "platform/stage/Director.h"
#include "platform/stage/Label.h"
#include "platform/stage/Scene.h"
#include "platform/stage/Sprite.h"
#include "platform/stage/SpriteBatch.h"
#include "platform/stage/Touch.h"
#include "scenes/LmDialog.h"
#include "scenes/LmInPlayLayer.h"
#include "scenes/PhotoLayer.h"
#include "scenes/ProgressLayer.h"
#include "scenes/SceneArt.h"
#include "scenes/SceneGlobals.h"
#include "scenes/ScrollBarView.h"
#include "scenes/WallPostCell.h"
#include "foundation/UiText.h"

#include <algorithm>
#include <cmath>

namespace qh {

namespace {

constexpr const char* kBoldFont = "CourierNewPS-BoldMT";
constexpr Color3B kEmptyColor { 100, 100, 100 };
constexpr Color4B kWhite { 255, 255, 255, 255 };
constexpr int kPhotoViewerZ = 12;
// How far the list must be dragged past its resting top to refresh; update() also uses it as the
// highest offset at which a pull is considered.
constexpr float kPullDistance = 100;
constexpr int kPullCheckFrames = 30;
constexpr float kRefreshDelay = 0.2f;
constexpr const char* kRefreshKey = "refrashList";
constexpr int kTutorialWall = 5;
constexpr int kTutorialWallAnswered = 7;
constexpr int kTutorialChatList = 8;


float cardLeft()
{
    // Twice the centre is the full width, so a 640-wide screen and a 596-wide card would give a
    // left edge of 22.
    return (2 * WIN_CENTER_X - WallPostCell::kCardWidth) / 2;
}

} // namespace

RefPtr<Scene> WallScene::scene()
{
    return wrapInScene(create(), kTag, SceneIndexType::Wall);
}

RefPtr<WallScene> WallScene::create()
{
    // The reference is taken before init() runs, because init() already hands this layer to the
    // table and to its children.
    RefPtr<WallScene> layer(new WallScene);
    layer->init();
    return layer;
}

WallScene::~WallScene()
{
    // The table is reference-counted and may outlive this layer, so its pointers back here are
    // cleared first.
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setTableDelegate(nullptr);
    }
}

bool WallScene::init()
{
    // Taken before the viewer is made further down, so that all cells of this build measure time
    // from the same moment.
    m_buildTime = WallPostCell::buildTimeNow();
    m_panels.reset();
    _feedNum_ = 0;
    BaseScene::init();
    m_bannerCounter = 0;
    // Must run before the table loads: cellSizeForIndex() gives banner rows no height while
    // m_bannerSlots is empty.
    chooseBannerSlots();

    const float cx = WIN_CENTER_X;
    const float cy = WIN_CENTER_Y;
    if (auto title = cutoutSprite("title_wall", { 0.5f, 1 }, { cx, 2 * cy - 40 }))
        addChild(title, 3);
    if (auto tab = batchSprite(*frameBatch(), "tab_selected_wall", { 0, 0 }, { cx - 305, 2 }))
        frameBatch()->addChild(tab, 5);

    m_viewer = WallPostCell::viewerNow(m_buildTime, verticalScale());
    buildRows();
    // Sized after buildRows(), one entry per row; -1 means that no banner has been drawn in that
    // row yet.
    m_rowSlots.assign(_walls_.size(), -1);
    if (_newsfeeds_.empty()) {
        auto empty = Label::create(kEmptyText, kBoldFont, 40);
        empty->setColor(kEmptyColor);
        empty->setPosition(cx, cy);
        addChild(empty, 1, BaseTag::kEmptyWall);
        m_emptyLabelShown = true;
    }

    m_table = TableView::create(this, Size(2 * cx, 2 * cy - 220));
    m_table->setPosition(0, 90);
    m_table->setDirection(ScrollDirection::Vertical);
    m_table->setFillOrder(FillOrder::BottomUp);
    m_table->setTableDelegate(this);
    addChild(m_table, 1);
    m_scrollBar = ScrollBarView::create(m_table.get(), ScrollBarView::kVertical);
    m_table->reloadData();
    // Measured right after the reload, before a kept scroll position or a tutorial step moves the
    // list. Taken later, the threshold would depend on where the player was and not on the resting
    // top.
    m_pullThreshold = static_cast<int>(m_table->contentOffset().y) - static_cast<int>(kPullDistance);
    // After "Load more Feeds" the rows seen before stay where they were, the older ones below.
    if (_wallpage_ != 0)
        m_table->setContentOffset(Vec2(0, -(m_table->containerSize().height - _wallScrollOffset_)));

    setTouchEnabled(true);
    scheduleUpdate();

    DeviceAccess::sendShowPage("/wall");
    KPIManager::sharedInstance().sendPage("/wall", "");

    // The step is copied because the global may change just below: 5 becomes 6 before
    // checkTutorial() looks at it. Step 7 slides the list to its bottom end and step 8 jumps
    // there, offset 0 being the bottom.
    const int step = _tutorialProgress_;
    if (step != kTutorialFinished) {
        if (step == kTutorialWall)
            _tutorialProgress_ = kTutorialWall + 1;
        else if (step == kTutorialWallAnswered)
            m_table->setContentOffsetInDuration(Vec2(0, 0), kSlideDuration);
        else if (step == kTutorialChatList)
            m_table->setContentOffset(Vec2(0, 0));
        checkTutorial();
    }
    return true;
}

void WallScene::chooseBannerSlots()
{
    // The result is a cycle of slots that drawBanner() walks through. Without an in-play banner it
    // is simply 0, 1, 2 and so on. With one, each list entry is surrounded by in-play slots: two
    // entries give 999, 0, 999, 999, 999, 1, 999, 999. With neither source the cycle stays empty
    // and banner rows collapse.
    m_inPlay = LmInPlayLayer::hasCache() ? LmInPlayLayer::createWithCache() : nullptr;
    const int n = _bannerlist_ ? static_cast<int>(_bannerlist_->count()) : 0;
    m_bannerSlots.clear();
    if (!m_inPlay) {
        for (int i = 0; i < n; ++i)
            m_bannerSlots.push_back(i);
    } else if (n > 0) {
        for (int i = 0; i < n; ++i)
            m_bannerSlots.insert(m_bannerSlots.end(), { kInPlaySlot, i, kInPlaySlot, kInPlaySlot });
    } else {
        m_bannerSlots.push_back(kInPlaySlot);
    }
}

void WallScene::buildRows()
{
    LmSenario* story = LmSenario::getInstance();
    _walls_.clear();
    long total = static_cast<long>(_newsfeeds_.size());
    long budget = kPostsPerPage * (static_cast<long>(_wallpage_) + 1);
    // The first page examines the newest 11 posts, each further page 10 more; a post of a
    // disabled character still uses up its place.
    for (long i = total - 1; i >= 0 && budget >= 0; --i, --budget) {
        const RefPtr<LmNewsFeed>& post = _newsfeeds_[static_cast<size_t>(i)];
        if (story->checkDisableScenario(post->aid)) {
            // Posts of disabled characters leave the total as they are met, so that they don't
            // count as posts still to load.
            --total;
            continue;
        }
        post->feedIndex = static_cast<int32_t>(i);
        _walls_.push_back(post);
    }
    // Being stable, the sort leaves posts that compare equal in the loop's order, the higher feed
    // index first.
    std::stable_sort(_walls_.begin(), _walls_.end(), BaseScene::feedSortCompare);
    // Banners go in from the highest index down, so an insertion never shifts the places still to
    // be filled. With 11 posts they go in at 7 and then 3, which leaves three posts below the
    // lower banner. With 8 posts the second goes in at 0 and becomes the bottom row.
    const long posts = static_cast<long>(_walls_.size());
    // From the top, a banner follows every fourth post.
    for (long k = 1; k <= posts / 4; ++k)
        _walls_.insert(_walls_.begin() + (posts - 4 * k), RefPtr<LmNewsFeed>(new LmNewsFeed(LmNewsFeed::kRowCodeBanner)));
    // With 12 enabled posts the first page takes 11, so the load-more row is added at index 0,
    // after the banners have been placed.
    _isWallMax_ = posts >= total;
    if (!_isWallMax_)
        _walls_.insert(_walls_.begin(), RefPtr<LmNewsFeed>(new LmNewsFeed(kLoadMoreRowCode)));
}

void WallScene::refrashList()
{
    // The heights are measured before the new scene is made, because its table reads cellSize()
    // from each post while it is being built. A post whose character or message can't be found
    // keeps the height it had.
    initWallState();
    _walls_.clear();
    LmSenario* story = LmSenario::getInstance();
    for (const auto& post : _newsfeeds_) {
        if (!post->isPost)
            continue;
        LmAvatar* avatar = story->getAvatar(post->aid);
        LmMessage* message = avatar ? avatar->getMessage(post->idx) : nullptr;
        if (message)
            post->setCellHeight(story->getCellHeightSize(*message, *post));
    }
    Director::instance().replaceScene(WallScene::scene());
}

void WallScene::keepTableScrollOffset()
{
    // The distance from the top of the content down to the bottom of the view: the same rows stay
    // in view when a taller content is shown with that distance kept.
    if (m_table)
        _wallScrollOffset_ = m_table->containerSize().height + m_table->contentOffset().y;
}

int WallScene::bannerSlotOfRow(size_t row) const
{
    return row < m_rowSlots.size() ? m_rowSlots[row] : -1;
}

bool WallScene::postOfRow(int row, LmNewsFeed*& post, LmAvatar*& avatar, LmMessage*& message) const
{
    // The outputs are cleared first, but a false result can still leave post or avatar set, so
    // callers must go by the return value.
    post = nullptr;
    avatar = nullptr;
    message = nullptr;
    if (row < 0 || static_cast<size_t>(row) >= _walls_.size() || !_walls_[static_cast<size_t>(row)]->isPost)
        return false;
    post = _walls_[static_cast<size_t>(row)].get();
    avatar = LmSenario::getInstance()->getAvatar(post->aid);
    message = avatar ? avatar->getMessage(post->idx) : nullptr;
    return message != nullptr;
}

// ---- table

size_t WallScene::numberOfCells(TableView&)
{
    return _walls_.size();
}

Size WallScene::cellSizeForIndex(TableView&, size_t index)
{
    if (index >= _walls_.size())
        return {};
    const LmNewsFeed& row = *_walls_[index];
    if (row.isPost)
        return row.cellSize();
    // Without any slot the row stays in _walls_ at zero height, which keeps the row indexes
    // unchanged; cellAtIndex() then leaves its cell blank.
    if (row.idx == LmNewsFeed::kRowCodeBanner && m_bannerSlots.empty())
        return Size(kPseudoRowWidth, 0);
    return Size(kPseudoRowWidth, kPseudoRowHeight);
}

RefPtr<TableViewCell> WallScene::freshCell(TableView& table, size_t index)
{
    // A recycled cell is reset so that nothing of the row it showed before remains under the new
    // one.
    RefPtr<TableViewCell> cell = table.dequeueCell();
    if (cell)
        cell->reset();
    else
        cell = TableViewCell::create();
    cell->setTag(static_cast<int>(index));
    return cell;
}

RefPtr<TableViewCell> WallScene::cellAtIndex(TableView& table, size_t index)
{
    RefPtr<TableViewCell> cell = freshCell(table, index);
    if (index >= _walls_.size() || cellSizeForIndex(table, index).height <= 0)
        return cell;
    LmNewsFeed& row = *_walls_[index];
    if (!row.isPost) {
        drawPseudoRow(*cell, row, index);
        return cell;
    }
    LmNewsFeed* post = nullptr;
    LmAvatar* avatar = nullptr;
    LmMessage* message = nullptr;
    // A post whose character or message went missing (a content error) is an empty row.
    if (postOfRow(static_cast<int>(index), post, avatar, message))
        WallPostCell::draw(*cell, *post, *message, *avatar, m_viewer);
    return cell;
}

void WallScene::drawPseudoRow(TableViewCell& cell, const LmNewsFeed& row, size_t index)
{
    const float cx = WIN_CENTER_X;
    if (row.idx == kLoadMoreRowCode) {
        auto back = ColorLayer::create(kWhite, Size(kPseudoRowWidth, 120));
        back->setPosition(cardLeft(), 32);
        cell.addChild(back, 0, WallPostCell::kCardTag);
        auto label = Label::create(uiText(kLoadMoreText), kBoldFont, 26);
        label->setColor(Color3B::black());
        label->setPosition(cx, 92);
        cell.addChild(label, 2, WallPostCell::kNameTag);
        return;
    }
    if (row.idx == LmNewsFeed::kRowCodeBanner)
        drawBanner(cell, index);
}

void WallScene::drawBanner(TableViewCell& cell, size_t index)
{
    // Also protects the modulo below from dividing by zero.
    if (m_bannerSlots.empty())
        return;
    // Every banner row drawn, also again after scrolling, shows the next slot.
    const int slot = m_bannerSlots[m_bannerCounter % m_bannerSlots.size()];
    ++m_bannerCounter;
    // Remembered because the counter moves on: without it touchBanner() could not tell which
    // banner this row shows. A redraw overwrites the entry.
    if (index < m_rowSlots.size())
        m_rowSlots[index] = slot;
    const float left = cardLeft();
    if (slot == kInPlaySlot) {
        if (m_inPlay) {
            // Several rows can show the in-play banner at once and a node has only one parent, so
            // each row gets its own clone.
            auto copy = m_inPlay->clone();
            copy->setPosition(left, index == 0 ? 24 : 8);
            cell.addChild(copy);
            KPIManager::sharedInstance().sendBannerView(LmInPlayLayer::kBackground);
        }
        return;
    }
    // An image is preferred, and the text is drawn only when the record names no file or
    // getBannerImage() returns nothing. A record with neither leaves the row blank.
    auto* record = _bannerlist_ ? _bannerlist_->objectAtIndexAs<Dictionary>(static_cast<size_t>(slot)) : nullptr;
    if (!record)
        return;
    const std::string& file = record->stringForKey("file");
    if (auto image = file.empty() ? nullptr : getBannerImage(file)) {
        image->setAnchorPoint(Vec2(0, 0));
        image->setPosition(left, index == 0 ? 16 : 0);
        // Only the width is stretched to the row; the zero check avoids a division by zero.
        if (image->contentSize().width > 0)
            image->setScaleX(kPseudoRowWidth / image->contentSize().width);
        cell.addChild(image, 0);
        KPIManager::sharedInstance().sendBannerView(file);
        return;
    }
    const std::string& text = record->stringForKey("text");
    if (text.empty())
        return;
    auto back = ColorLayer::create(kWhite, Size(kPseudoRowWidth, 160));
    back->setPosition(left, 0);
    cell.addChild(back, 0, WallPostCell::kCardTag);
    // Wrapped inside the card: a banner's line is often wider than the row.
    auto label = Label::create(text, kBoldFont, 26, Size(kPseudoRowWidth - 40, 0));
    label->setColor(Color3B::black());
    label->setPosition(left + kPseudoRowWidth / 2, 80);
    cell.addChild(label, 2, WallPostCell::kNameTag);
}

void WallScene::tableCellTouched(TableView&, TableViewCell& cell, const CellTouch& touch)
{
    // Asked before anything else, so that the touch that closes a panel does not also act on the
    // row beneath it.
    if (m_panels.takeClosingTouch())
        return;
    if (isBusy() || m_panels.isOpen())
        return;
    const size_t row = cell.index();
    if (row >= _walls_.size())
        return;
    // Holds its own reference, so the record stays alive even if handling the tap clears or
    // rebuilds _walls_.
    RefPtr<LmNewsFeed> record = _walls_[row];
    if (record->isPost) {
        touchPost(row, *record, touch.inCell);
    } else if (record->idx == kLoadMoreRowCode) {
        // The page is raised and the scroll position stored before the transition, since the new
        // wall reads both in its init().
        ++_wallpage_;
        keepTableScrollOffset();
        makeTransitionWallScene(TransitionStyle::kPlain);
        setBusy(true);
    } else if (record->idx == LmNewsFeed::kRowCodeBanner && !m_bannerSlots.empty()
        && !LmInPlayLayer::iconUnder(cell, touch.location)) {
        touchBanner(row);
    }
}

void WallScene::touchPost(size_t row, LmNewsFeed& post, Vec2 inCell)
{
    // The areas are tested in order: photo, comment button, icons. A tap on the photo ends here
    // even when its message can't be found.
    LmNewsFeed::LayoutScratch& areas = post.layoutScratch();
    if (!areas.rect.isEmpty() && areas.rect.containsPoint(inCell)) {
        LmNewsFeed* unused = nullptr;
        LmAvatar* avatar = nullptr;
        LmMessage* message = nullptr;
        if (postOfRow(static_cast<int>(row), unused, avatar, message)) {
            auto viewer = PhotoLayer::create();
            viewer->setPhoto(std::string(message->photo), message->labelno(), std::string(message->sharetext()));
            addChild(viewer, kPhotoViewerZ);
        }
        return;
    }
    // The comment button works during the tutorial too; icons only once it is over.
    if (!post.isAnswered && !areas.buttons[0].isEmpty() && areas.buttons[0].containsPoint(inCell)) {
        pushBtnComment(static_cast<int>(row));
        return;
    }
    if (_tutorialProgress_ != kTutorialFinished)
        return;
    // An icon area without a text is unused and is skipped; otherwise the text is the id handed to
    // openProfile().
    for (size_t i = 0; i < WallPostCell::kIconAreaCount; ++i) {
        if (!areas.texts[i].empty() && areas.rects[i].containsPoint(inCell)) {
            openProfile(areas.texts[i]);
            return;
        }
    }
}

void WallScene::openProfile(const std::string& aid)
{
    // The globals are written before the transition is requested, and the busy flag then makes
    // tableCellTouched() ignore further taps.
    _personalId_ = aid;
    _prevscene_ = static_cast<int>(SceneIndexType::Wall);
    makeTransitionProfileScene(kTag);
    setBusy(true);
}

void WallScene::touchBanner(size_t row)
{
    const int slot = bannerSlotOfRow(row);
    // 999 marks the in-play banner and is no list index, so it is sorted out before the lookup;
    // -1, a row not yet drawn, opens nothing.
    if (slot == kInPlaySlot) {
        if (m_inPlay)
            m_inPlay->onClick();
        return;
    }
    auto* record = (_bannerlist_ && slot >= 0) ? _bannerlist_->objectAtIndexAs<Dictionary>(static_cast<size_t>(slot)) : nullptr;
    if (record && !record->stringForKey("url").empty())
        DeviceAccess::launchUrl(record->stringForKey("url"));
}

void WallScene::scrollViewDidScroll(ScrollView& view)
{
    if (m_scrollBar)
        m_scrollBar->refresh(view);
}

// ---- refresh

void WallScene::update(float)
{
    updateArrow();
    // The pull is looked at once in 31 frames.
    if (m_refreshCounter != 0) {
        if (++m_refreshCounter > kPullCheckFrames)
            m_refreshCounter = 0;
        return;
    }
    // Set before the early returns, so a look that finds no pull starts the wait as well.
    m_refreshCounter = 1;
    if (!m_table)
        return;
    // The offset falls as the list is pulled down. Resting at -1400 the threshold is -1500, so
    // -1520 refreshes and -1450 does not.
    const float y = m_table->contentOffset().y;
    if (y > kPullDistance)
        return;
    if (y < static_cast<float>(m_pullThreshold) && _tutorialProgress_ == kTutorialFinished) {
        logLine("refrash");
        showProgress("", ProgressLayer::Corner);
        // The short delay lets the progress layer appear before the rebuild replaces the scene.
        scheduleOnce(kRefreshKey, [this](float) { refrashList(); }, kRefreshDelay);
    }
}

void WallScene::reloadTableView()
{
    if (_tutorialProgress_ != kTutorialFinished) {
        Director::instance().replaceScene(WallScene::scene());
        return;
    }
    BaseScene::reloadTableView();
    m_buildTime = WallPostCell::buildTimeNow();
    // Renewed before the reload, because cellAtIndex() draws every post with m_viewer.
    m_viewer = WallPostCell::viewerNow(m_buildTime, verticalScale());
    if (m_table) {
        Vec2 offset = m_table->contentOffset();
        m_table->reloadData(ReloadOffset::Keep);
        // Past the resting end (pulled beyond the bottom, or a wall shorter than its view kept at
        // the top) the offset goes back to where the list rests.
        offset.y = std::min(offset.y, m_table->maxContainerOffset().y);
        m_table->setContentOffset(offset);
    }
    if (m_emptyLabelShown && !_newsfeeds_.empty()) {
        removeChildByTag(BaseTag::kEmptyWall);
        m_emptyLabelShown = false;
    }
}

void WallScene::onHeaderTap()
{
    scrollToTop(m_table.get());
}

// ---- comment and reply panels

std::string WallScene::hintAidOfPost(const LmNewsFeed& post) const
{
    return post.aid;
}

bool WallScene::onTouchBegan(Touch& touch)
{
    const Vec2 point = convertToNodeSpace(touch.location);
    // The panels see the touch first; only when they give no answer does it go on to the screen's
    // own handling.
    if (std::optional<bool> claimed = m_panels.touchBegan(point))
        return *claimed;
    return touchesBegan(point);
}

void WallScene::onReplyFocus()
{
    m_panels.onReplyFocus();
}

void WallScene::onHintUpdate()
{
    m_panels.onHintUpdate();
}

void WallScene::onHintCancel()
{
    m_panels.onHintCancel();
}

void WallScene::onGossipNext(LmAvatar*, LmMessage*, int choice)
{
    m_panels.onGossipNext(choice);
}

} // namespace qh
