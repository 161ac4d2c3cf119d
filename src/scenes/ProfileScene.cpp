/*
 * Shows one character's page, or the player's own, as a table filled from the bottom up: post rows
 * oldest first, then the header as the last row and so at the top. init reads the global
 * _personalId_, measures the profile text, collects the posts from _newsfeeds_ and only then
 * creates the table, which calls back for counts, sizes and cells. Drawing stores touch areas in a
 * row's layoutScratch, and the touch methods test taps against them. Comment panels are delegated
 * to m_panels, which reaches posts through the postOfRow and requestIndexOfRow callbacks. A timer
 * watches for comments that become visible while the page is open.
 */
#include "scenes/ProfileScene.h"

#include "app/AppGlobals.h"
#include "app/DeviceAccess.h"
#include "app/SocialAccountManager.h"
#include "engine/CellHeightMeter.h"
#include "engine/LmAvatar.h"
#include "engine/LmMessage.h"
#include "engine/LmNewsFeed.h"
#include "engine/LmSenario.h"
#include "engine/StoryState.h"
#include "foundation/TextUtils.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/stage/ImageSprite.h"
#include "platform/stage/Label.h"
#include "platform/stage/Menu.h"
#include "platform/stage/MenuItem.h"
#include "platform/stage/Scene.h"
#include "platform/stage/Sprite.h"
#include "platform/stage/Touch.h"
#include "platform/storage/FileUtils.h"
#include "scenes/LmDialog.h"
#include "scenes/PhotoLayer.h"
#include "scenes/SceneArt.h"
#include "scenes/ScrollBarView.h"
#include "scenes/WallPostCell.h"
#include "foundation/UiText.h"

#include <algorithm>

namespace qh {

namespace {

constexpr const char* kTextFont = "Courier New";
constexpr const char* kBoldFont = "CourierNewPS-BoldMT";
constexpr float kProfileTextSize = 26;
constexpr float kProfileTextWidth = 600;
constexpr float kNameSize = 32;
constexpr float kPlayerNameSize = 24;
constexpr float kNameX = 236;
// The name keeps this far from the right edge.
constexpr float kNameMargin = 16;
constexpr float kHeaderIcon = 180;
constexpr float kBackgroundHeight = 780;
constexpr int kPlayerNameCharacters = 15;
// Taken off the screen height for the table. With kTableY at 90, that leaves 90 units below the
// list and 130 above it for the title and back button.
constexpr float kTableMargin = 220;
constexpr float kTableY = 90;
// Without _isProfileUpdate_ the list opens with this part of the header (times the screen's
// vertical scale) above the view: the top of the cover is hidden.
constexpr float kHiddenHeaderPart = 0.3f;
constexpr const char* kReleasedCommentsKey = "releasedComments";


RefPtr<Sprite> iconOrDefault(const std::string& name)
{
    // An empty name and an image that fails to load both end at the default icon, and the result
    // can still be null if that cutout is missing, so callers test it.
    RefPtr<Sprite> icon = name.empty() ? nullptr : createImageSprite(name);
    return icon ? icon : cutoutSprite("default_icon");
}

bool belongsTo(const LmNewsFeed& post, const std::string& owner)
{
    // A non-empty dispaid overrides the author: a post with aid "a" and dispaid "b" is listed on
    // b's page and not on a's.
    return post.dispaid.empty() ? post.aid == owner : post.dispaid == owner;
}

} // namespace

RefPtr<Scene> ProfileScene::scene(int argument)
{
    return wrapInScene(create(argument), kTag, SceneIndexType::Profile);
}

RefPtr<ProfileScene> ProfileScene::create(int)
{
    RefPtr<ProfileScene> layer(new ProfileScene);
    layer->init();
    return layer;
}

// The table is reference counted and may outlive this scene, while its data source and delegate
// point back here, so both links are cut first.
ProfileScene::~ProfileScene()
{
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setTableDelegate(nullptr);
    }
}

bool ProfileScene::init()
{
    LmSenario* story = LmSenario::getInstance();
    story->save();
    m_renderTime = WallPostCell::buildTimeNow();
    m_panels.reset();
    BaseScene::init();

    // On the player's own page m_owner stays null, which makes buildRows produce the header alone.
    // An unknown character takes the same path, so code below has to test m_owner even when
    // m_ownProfile is false.
    m_ownProfile = _personalId_ == DEF_PLAYER_AID;
    m_owner = m_ownProfile ? nullptr : RefPtr<LmAvatar>(story->getAvatar(_personalId_));
    if (!m_ownProfile && !m_owner)
        logLine("ProfileScene: no character \"%s\"; the profile shows an empty header", _personalId_.c_str());
    addFixedLayout();

    // This label is only measured, never added. Its text, font, size and width must match the
    // label in drawHeader, or the header's height and the positions above the text no longer fit.
    // buildRows needs the height, so the measuring comes first.
    auto text = Label::create(m_owner ? m_owner->profile : std::string(), kBoldFont, kProfileTextSize, Size(kProfileTextWidth, 0));
    m_profileTextHeight = text->contentSize().height;
    takeViewer();
    buildRows();

    m_table = TableView::create(this, Size(2 * WIN_CENTER_X, 2 * WIN_CENTER_Y - kTableMargin));
    m_table->setDirection(ScrollDirection::Vertical);
    m_table->setFillOrder(FillOrder::BottomUp);
    m_table->setTableDelegate(this);
    m_table->setPosition(0, kTableY);
    addChild(m_table, 1);
    m_scrollBar = ScrollBarView::create(m_table.get(), ScrollBarView::kVertical);
    m_table->reloadData();
    scrollToStart();

    // The qualified call runs the base class part alone; the override would reload the table that
    // has just been filled and positioned.
    BaseScene::reloadTableView();
    setTouchEnabled(true);
    // The callback captures this, and onExitTransitionStarted removes it under the same key.
    schedule(kReleasedCommentsKey, [this](float) { showReleasedComments(); }, kDriverInterval);
    return true;
}

void ProfileScene::showReleasedComments()
{
    if (!m_table || isBusy())
        return;
    LmSenario* story = LmSenario::getInstance();
    const int32_t now = Clock::current().now();
    bool measured = false;
    // Heights are updated for all changed posts first and the table is reloaded once afterwards,
    // however many posts changed. Nothing is reloaded when no count differs.
    for (size_t row = 0; row < m_postRows && row < m_rows.size(); ++row) {
        LmNewsFeed& post = *m_rows[row];
        LmAvatar* author = story->getAvatar(post.aid);
        LmMessage* message = author ? author->getMessage(post.idx) : nullptr;
        // The count of comments visible at this moment is compared with the one kept in the post:
        // if 3 were counted before and 5 are visible now, the row needs a new height. Posts
        // without a message or without such comments are passed over.
        if (!message || !message->hasGaya() || CellHeightMeter::visibleCrowdComments(*message, post, now) == post.visibleGayaCount)
            continue;
        post.setCellHeight(story->getCellHeightSize(*message, post));
        measured = true;
    }
    if (measured)
        reloadTableView();
}

void ProfileScene::addFixedLayout()
{
    const float cx = WIN_CENTER_X;
    const float cy = WIN_CENTER_Y;
    if (auto title = cutoutSprite("title_profile", { 0.5f, 1 }, { cx, 2 * cy - 40 }))
        addChild(title, 3);
    if (auto back = backButton("back_button", { 10, 2 * cy - 52 }))
        addChild(back, 5);
    // The back button is hit-tested by hand in onTouchBegan, so this area works even if the button
    // image is missing. It spans x from 10 to 118, and its top edge is at 2 * cy - 52, the height
    // given to the button.
    m_backArea = Rect(10, 2 * cy - 120, 108, 68);
}

void ProfileScene::buildRows()
{
    m_rows.clear();
    m_postRows = 0;
    if (m_owner) {
        std::vector<size_t> owned;
        for (size_t i = 0; i < _newsfeeds_.size(); ++i) {
            // Null entries in _newsfeeds_ are skipped. The indexes are gathered before any row is
            // made because the cut below needs the total.
            if (_newsfeeds_[i] && _newsfeeds_[i]->isPost && belongsTo(*_newsfeeds_[i], m_owner->scenario))
                owned.push_back(i);
        }
        // The newest posts are the ones right under the header; the oldest give way.
        size_t first = 0;
        if (owned.size() > kMaxPostRows) {
            // With 305 posts and a limit of 300, first becomes 5 and positions 5 to 304 are kept.
            // The limit also keeps m_feedIndex within bounds, and the posts left out are not
            // marked read here.
            first = owned.size() - kMaxPostRows;
            logLine("ProfileScene: %s has %zu posts; the oldest %zu are not listed", m_owner->scenario.c_str(), owned.size(), first);
        }
        LmSenario* story = LmSenario::getInstance();
        const int32_t now = Clock::current().now();
        for (size_t k = first; k < owned.size(); ++k) {
            const RefPtr<LmNewsFeed>& post = _newsfeeds_[owned[k]];
            LmAvatar* author = story->getAvatar(post->aid);
            LmMessage* message = author ? author->getMessage(post->idx) : nullptr;
            if (!post->isRead) {
                // The wall clears its badge without marking its posts read: the count stays at 0.
                if (!(message && message->isInvisible()) && _feedNum_ > 0)
                    --_feedNum_;
                // Every listed post is marked read, even one whose message is invisible and so did
                // not lower the counter.
                post->setRead(now);
            }
            // Without a message the height stays as it was, but the row is still added, so m_rows
            // and m_feedIndex keep the same numbering.
            if (message)
                post->setCellHeight(story->getCellHeightSize(*message, *post));
            // Entry n of m_feedIndex belongs to entry n of m_rows. Both grow together here, before
            // the header is appended, so the header has no feed index.
            m_feedIndex[m_postRows++] = static_cast<int>(owned[k]);
            m_rows.push_back(post);
        }
    }
    RefPtr<LmNewsFeed> header(new LmNewsFeed(LmNewsFeed::kRowCodeWallHeader));
    // As tall as it is drawn from the start, so that scrolling past it lands on the newest post.
    header->setCellSize(Size(2 * WIN_CENTER_X, m_profileTextHeight + kHeaderBaseHeight));
    m_rows.push_back(header);
}

void ProfileScene::scrollToStart()
{
    // The flag works once: it is read and cleared before the early return, so the next profile
    // opened starts in the normal position.
    const bool scrolledPastHeader = _isProfileUpdate_;
    _isProfileUpdate_ = false;
    if (!m_owner) {
        // The header alone: its foot on the foot of the view, where the player's icon and name
        // are, and its empty top above the view.
        m_table->setContentOffset(Vec2(0, m_table->maxContainerOffset().y));
        return;
    }
    // The first load shows the top of the header.
    Vec2 offset = m_table->contentOffset();
    // Raising the offset moves the content up and hides the top of the header. With a vertical
    // scale of 1 the normal start hides 0.3 * 820 = 246 units; after a profile update the whole
    // header height, 820 plus the text, is passed.
    offset.y += scrolledPastHeader ? kHeaderBaseHeight + m_profileTextHeight : kHiddenHeaderPart * kHeaderBaseHeight * verticalScale();
    // A short list rests at its end rather than float above empty space.
    offset.y = std::clamp(offset.y, m_table->minContainerOffset().y, m_table->maxContainerOffset().y);
    m_table->setContentOffset(offset);
}

void ProfileScene::takeViewer()
{
    // Uses m_renderTime, which must be current beforehand; init and reloadTableView both set it
    // first. The age is overridden afterwards because viewerNow replaces the whole struct.
    m_viewer = WallPostCell::viewerNow(m_renderTime, verticalScale());
    m_viewer.age = WallPostCell::PostAge::Hidden;
}

int ProfileScene::feedIndexOfRow(size_t row) const
{
    // The bound is m_postRows and not the array's size: entries never filled are 0, which would
    // wrongly name the first post of _newsfeeds_.
    return row < m_postRows ? m_feedIndex[row] : -1;
}

// ---- table

size_t ProfileScene::numberOfCells(TableView&)
{
    return m_rows.size();
}

Size ProfileScene::cellSizeForIndex(TableView&, size_t index)
{
    // An index past the end gets an empty size, which covers a table that still asks after
    // onExitTransitionStarted has cleared the rows.
    return index < m_rows.size() ? m_rows[index]->cellSize() : Size();
}

RefPtr<TableViewCell> ProfileScene::cellAtIndex(TableView& table, size_t index)
{
    // A recycled cell still carries the row it showed before, so it is reset before anything is
    // drawn into it.
    RefPtr<TableViewCell> cell = table.dequeueCell();
    if (cell)
        cell->reset();
    else
        cell = TableViewCell::create();
    cell->setTag(static_cast<int>(index));
    if (index >= m_rows.size())
        return cell;
    LmNewsFeed& row = *m_rows[index];
    if (!row.isPost) {
        drawHeader(*cell, row);
        return cell;
    }
    LmAvatar* author = nullptr;
    LmMessage* message = nullptr;
    // A post whose character or message went missing (a content error) is an empty row.
    if (postOfRow(index, author, message))
        WallPostCell::draw(*cell, row, *message, *author, m_viewer);
    return cell;
}

bool ProfileScene::postOfRow(int row, LmNewsFeed*& post, LmAvatar*& avatar, LmMessage*& message) const
{
    // Can set post and still return false, when the row exists but its character or message does
    // not. A negative row gives a null post, and the cast below turns -1 into the largest size_t,
    // which the other overload rejects as out of range while clearing both pointers.
    post = row >= 0 && static_cast<size_t>(row) < m_postRows ? m_rows[static_cast<size_t>(row)].get() : nullptr;
    return postOfRow(static_cast<size_t>(row), avatar, message);
}

int ProfileScene::requestIndexOfRow(int row) const
{
    return row >= 0 ? feedIndexOfRow(static_cast<size_t>(row)) : -1;
}

std::string ProfileScene::hintAidOfPost(const LmNewsFeed&) const
{
    return _personalId_;
}

bool ProfileScene::postOfRow(size_t row, LmAvatar*& author, LmMessage*& message) const
{
    author = nullptr;
    message = nullptr;
    if (row >= m_postRows)
        return false;
    author = LmSenario::getInstance()->getAvatar(m_rows[row]->aid);
    message = author ? author->getMessage(m_rows[row]->idx) : nullptr;
    // A message is only looked up through an author, so true guarantees that both pointers are
    // set. On false the author may still be non-null.
    return message != nullptr;
}

void ProfileScene::scrollViewDidScroll(ScrollView& view)
{
    // The delegate is set before the scroll bar is created, so a scroll callback can arrive while
    // there is none.
    if (m_scrollBar)
        m_scrollBar->refresh(view);
}

RefPtr<Sprite> ProfileScene::createProfileBg(const std::string& image)
{
    FileUtils& files = FileUtils::instance();
    // Tried in order. With an empty image and a _personalId_ of "a01", the candidates are
    // a01_back.jpg and then a01_back.png. A file that exists but fails to load does not end the
    // search.
    for (const std::string& name : { image, _personalId_ + "_back.jpg", _personalId_ + "_back.png" }) {
        if (name.empty() || !files.isFileExist(name))
            continue;
        if (RefPtr<Sprite> cover = createImageSprite(name))
            return cover;
    }
    return nullptr;
}

void ProfileScene::drawHeader(TableViewCell& cell, LmNewsFeed& header)
{
    // Coordinates start at the cell's bottom left. The profile text stands at y 190 and grows
    // upward, so whatever lies above it is shifted by its height t: for t = 100 the icon sits at y
    // 367 in a cell 920 high.
    const float t = m_profileTextHeight;
    if (auto background = cutoutSprite("profile_background", { 0, 0 }, { 0, 40 })) {
        // Stretches the picture to a height of 780 whatever its own: one 390 high gets a scale of
        // 2.
        background->setScaleY(kBackgroundHeight / background->contentSize().height);
        cell.addChild(background, 0);
    }
    if (auto strip = cutoutSprite("profile_bottom_strip", { 0, 0 }, { 0, 40 }))
        cell.addChild(strip, 0);

    if (!m_ownProfile) {
        if (auto look = cutoutSprite("message_button")) {
            auto label = Label::create(uiText("Message"), kTextFont, 32);
            label->setColor(Color3B::white());
            label->setPosition(135, 30);
            look->addChild(label);
            auto item = MenuItem::create(look, nullptr, [this](MenuItem&) { replaceMessageListScene(); });
            auto menu = Menu::create({ item });
            menu->setPosition(346, 92);
            cell.addChild(menu, 3, kMessageMenuTag);
        }
    }

    auto text = Label::create(m_owner ? m_owner->profile : std::string(), kBoldFont, kProfileTextSize, Size(kProfileTextWidth, 0));
    text->setColor(Color3B::black());
    text->setAnchorPoint(Vec2(0, 0));
    text->setPosition(18, 190);
    cell.addChild(text, 2);

    if (!m_ownProfile) {
        if (auto cover = createProfileBg(m_owner ? m_owner->profileBg : std::string())) {
            cover->setAnchorPoint(Vec2(0, 0));
            cover->setPosition(0, t + 360);
            cell.addChild(cover, 1);
        }
    }
    // The frame starts 5 units left of and below the icon, which leaves an even border on those
    // sides.
    if (auto frame = cutoutSprite("icon_frame", { 0, 0 }, { 18, t + 262 }))
        cell.addChild(frame, 1, kIconTag);
    if (auto icon = iconOrDefault(m_ownProfile ? SocialAccountManager::getImageName() : m_owner ? m_owner->proficon : std::string())) {
        icon->setAnchorPoint(Vec2(0, 0));
        icon->setPosition(23, t + 267);
        icon->scaleToSize(Size(kHeaderIcon, kHeaderIcon));
        cell.addChild(icon, 1, kIconTag);
    }

    RefPtr<Label> name;
    if (m_ownProfile) {
        std::string player = SocialAccountManager::getSocialName();
        // Length is counted in UTF-8 characters and not bytes, so a name of 15 multi-byte
        // characters still passes uncut.
        if (utf8_strlen(player) > kPlayerNameCharacters)
            utf8_substr(player, kPlayerNameCharacters);
        name = Label::create(player + "\n(ID:" + kPlayerId + ")", kBoldFont, kPlayerNameSize);
    } else {
        const std::string shown = m_owner ? m_owner->name : std::string();
        const std::string id = m_owner && !m_owner->extraparam1.empty() ? "(ID:" + m_owner->extraparam1 + ")" : std::string();
        name = Label::create(shown + id, kBoldFont, kNameSize);
        // A name too long for the room beside the icon takes two lines, as the player's does.
        const float width = 2 * WIN_CENTER_X - kNameX - kNameMargin;
        if (!id.empty() && name->contentSize().width > width)
            name = Label::create(shown + "\n" + id, kBoldFont, kPlayerNameSize, Size(width, 0));
    }
    name->setColor(Color3B::black());
    name->setAnchorPoint(Vec2(0, 0));
    name->setPosition(kNameX, t + 292);
    cell.addChild(name, 2, kNameTag);

    // The same rectangle as the icon above, in cell coordinates, for touchHeader. Moving the icon
    // means changing both.
    header.layoutScratch().rect = Rect(23, t + 267, kHeaderIcon, kHeaderIcon);
    header.setCellSize(Size(2 * WIN_CENTER_X, t + kHeaderBaseHeight));
}

// ---- touches

void ProfileScene::tableCellTouched(TableView&, TableViewCell& cell, const CellTouch& touch)
{
    // Asked before all other checks, so a tap that closes a panel does not also act on the row
    // beneath it.
    if (m_panels.takeClosingTouch())
        return;
    if (isBusy() || isTouchLocked() || m_ownProfile || m_panels.isOpen())
        return;
    const size_t index = cell.index();
    if (index >= m_rows.size())
        return;
    // Holds its own reference, so the post stays alive even if the handler leads to m_rows being
    // cleared.
    RefPtr<LmNewsFeed> row = m_rows[index];
    if (row->isPost)
        touchPost(index, *row, touch.inCell);
    else
        touchHeader(*row, touch.inCell);
}

void ProfileScene::touchPost(size_t row, LmNewsFeed& post, Vec2 inCell)
{
    LmAvatar* author = nullptr;
    LmMessage* message = nullptr;
    if (!postOfRow(row, author, message))
        return;
    const LmNewsFeed::LayoutScratch& areas = post.layoutScratch();
    // The photo is tested first, then the comment button, then the icons; the first area that
    // contains the point takes the tap. Empty rectangles are skipped.
    if (!areas.rect.isEmpty() && areas.rect.containsPoint(inCell)) {
        openPhoto(std::string(message->photo), message->labelno(), std::string(message->sharetext()));
        return;
    }
    if (WallPostCell::isAnswerable(post, *message) && !areas.buttons[0].isEmpty() && areas.buttons[0].containsPoint(inCell)) {
        pushBtnComment(static_cast<int>(row));
        return;
    }
    for (size_t i = 0; i < WallPostCell::kIconAreaCount; ++i) {
        if (!areas.texts[i].empty() && areas.rects[i].containsPoint(inCell)) {
            // The next profile reads _personalId_ in its init, so it is set before the transition.
            // With _prevscene_ set to FriendList, that page's back button leads to the friend list
            // and not back here.
            _personalId_ = areas.texts[i];
            _prevscene_ = static_cast<int>(SceneIndexType::FriendList);
            makeTransitionProfileScene(TransitionStyle::kFromRight);
            setBusy(true);
            return;
        }
    }
}

void ProfileScene::touchHeader(LmNewsFeed& header, Vec2 inCell)
{
    const Rect& icon = header.layoutScratch().rect;
    // Without an owner there is no picture to open, so the tap does nothing.
    if (m_owner && !icon.isEmpty() && icon.containsPoint(inCell))
        openPhoto(m_owner->proficon, 0, PhotoLayer::kNoShare);
}

void ProfileScene::openPhoto(const std::string& photo, int labelNumber, const std::string& shareText)
{
    auto viewer = PhotoLayer::create();
    viewer->setPhoto(photo, labelNumber, shareText);
    // Placed above the table at 1, the title at 3 and the back button at 5.
    addChild(viewer, kPhotoViewerZ);
}

bool ProfileScene::onTouchBegan(Touch& touch)
{
    // Returning false leaves the touch unclaimed. This comes before the back area, so going back
    // is blocked too while touches are locked or a panel is being edited.
    if (isTouchLocked() || m_panels.isEditing())
        return false;
    const Vec2 point = convertToNodeSpace(touch.location);
    if (m_backArea.containsPoint(point)) {
        if (_prevscene_ == static_cast<int>(SceneIndexType::News))
            makeTransitionNewsScene(TransitionStyle::kFromLeft);
        else if (_prevscene_ == static_cast<int>(SceneIndexType::Personal))
            makeTransitionPersonalScene(TransitionStyle::kFromLeft);
        else
            makeTransitionFriendListScene(TransitionStyle::kFromLeft);
        return true;
    }
    // The condition tests whether the panels gave an answer, not what it was: a returned false is
    // passed on as it is, and only an empty optional falls through to the base handling.
    if (std::optional<bool> claimed = m_panels.touchBegan(point))
        return *claimed;
    return touchesBegan(point);
}

void ProfileScene::replaceMessageListScene()
{
    // The button is on the list: it is ignored whenever the list's rows are.
    if (isBusy() || isTouchLocked() || m_panels.isOpen())
        return;
    setBusy(true);
    if (!m_owner || m_owner->lastmsgid == -1) {
        makeTransitionMessageListScene(TransitionStyle::kFromRight);
        return;
    }
    // Recorded only for the chat; the message list branch above leaves _prevscene_ unchanged.
    _prevscene_ = static_cast<int>(SceneIndexType::Profile);
    makeTransitionPersonalScene(TransitionStyle::kFromRight);
}

// ---- hooks

void ProfileScene::reloadTableView()
{
    BaseScene::reloadTableView();
    // The new time must precede takeViewer, and both must precede the reload, because the cells
    // are drawn with m_viewer. The rows themselves are not rebuilt, so posts added to _newsfeeds_
    // since init do not appear.
    m_renderTime = WallPostCell::buildTimeNow();
    takeViewer();
    if (!m_table)
        return;
    Vec2 offset = m_table->contentOffset();
    m_table->reloadData(ReloadOffset::Keep);
    // The kept offset may exceed the new maximum if the content's size changed, so it is capped
    // before being set again.
    offset.y = std::min(offset.y, m_table->maxContainerOffset().y);
    m_table->setContentOffset(offset);
}

void ProfileScene::onHeaderTap()
{
    scrollToTop(m_table.get());
}

void ProfileScene::onReplyFocus()
{
    m_panels.onReplyFocus();
}

void ProfileScene::onHintUpdate()
{
    m_panels.onHintUpdate();
}

void ProfileScene::onHintCancel()
{
    m_panels.onHintCancel();
}

void ProfileScene::onGossipNext(LmAvatar*, LmMessage*, int choice)
{
    m_panels.onGossipNext(choice);
}

void ProfileScene::onExitTransitionStarted()
{
    // The timer stops before the rows go. With m_postRows at 0, later lookups find no post and
    // feedIndexOfRow returns -1.
    unschedule(kReleasedCommentsKey);
    BaseScene::onExitTransitionStarted();
    m_rows.clear();
    m_postRows = 0;
}

} // namespace qh
