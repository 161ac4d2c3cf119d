/*
 * Builds and runs the frame that story screens share. init lays out background, bars, tabs and
 * badges and schedules the driver, which asks the story for updates and runs them until the screen
 * starts to leave. A touch goes through touchesBegan to startTab and a transition, which builds
 * the target scene and hands it to the Director. Badges, tutorial covers, arrow and red screen are
 * children found again by tag, so calls can reuse or replace them. Page and scroll positions live
 * in globals, which the transitions reset before building the next screen.
 */
#include "scenes/BaseScene.h"

#include "app/AppGlobals.h"
#include "app/DeviceAccess.h"
#include "engine/LmAvatar.h"
#include "engine/LmNewsFeed.h"
#include "engine/LmSenario.h"
#include "engine/StoryState.h"
#include "platform/core/Log.h"
#include "platform/stage/ColorLayer.h"
#include "platform/stage/Director.h"
#include "platform/stage/Label.h"
#include "platform/stage/Scene.h"
#include "platform/stage/ScrollView.h"
#include "platform/stage/Sprite.h"
#include "platform/stage/SpriteBatch.h"
#include "platform/stage/TableView.h"
#include "platform/stage/Texture.h"
#include "scenes/ConfigScene.h"
#include "scenes/FriendListScene.h"
#include "scenes/LmDialog.h"
#include "scenes/MessageListScene.h"
#include "scenes/NewsScene.h"
#include "scenes/PersonalScene.h"
#include "scenes/PhotoLayer.h"
#include "scenes/ProfileScene.h"
#include "scenes/ProgressLayer.h"
#include "scenes/SceneArt.h"
#include "scenes/SceneGlobals.h"
#include "scenes/WallScene.h"

#include <cstdio>

namespace qh {

namespace {

constexpr Color4B kBackground { 217, 217, 217, 255 };
constexpr const char* kFrameAtlas = "parts1.png";
constexpr int kFrameBatchCapacity = 29;
// The z values make the overlap work: tab covers at 8 hide the badges at 6 and 7, the arrow at 9
// stays visible over the covers, and the red screen and then the progress overlay lie above all of
// these.
constexpr int kFrameZ = 2;
constexpr int kBadgeDiscZ = 6;
constexpr int kBadgeNumberZ = 7;
constexpr int kCoverZ = 8;
constexpr int kArrowZ = 9;
constexpr int kRedScreenZ = 13;
constexpr int kProgressZ = 16;
constexpr float kBadgeFontSize = 32;
// The red screen belongs to the stretch of story where the first flag is set and the second is not
// yet.
constexpr int kRedFlagStart = 118;
constexpr int kRedFlagEnd = 119;
constexpr uint8_t kRedOpacity = 200;
constexpr float kHeaderHeight = 132;
constexpr float kFooterHeight = 92;

constexpr const char* kTabIcons[BaseScene::kTabCount] = {
    "tab_icon_wall", "tab_icon_friends", "tab_icon_chats", "tab_icon_notices", "tab_icon_settings"
};
constexpr const char* kDimmedIcons[BaseScene::kTabCount] = {
    "tab_dimmed_wall", "tab_dimmed_friends", "tab_dimmed_chats", "tab_dimmed_notices", "tab_dimmed_settings"
};
// Cover and dimmed-icon tags by tab (the chats and friends tabs swap their numbers).
constexpr int kCoverTags[BaseScene::kTabCount] = { 55, 57, 56, 58, 59 };
constexpr int kDimmedTags[BaseScene::kTabCount] = { 50, 52, 51, 53, 54 };

// Disc and number are separate children of the screen, each with its own tag, so reloadTableView
// can change the number without touching the disc.
struct BadgeLayout {
    float discDx;
    float numberDx;
    int discTag;
    int numberTag;
};
// Wall, friends, chats, notices: positions relative to cx, at y 30 (disc) and 54 (number).
constexpr BadgeLayout kBadges[BaseScene::kBadgeCount] = {
    { -241, -219, 28, 29 },
    { -117, -91, 32, 33 },
    { 7, 33, 30, 31 },
    { 131, 157, 34, 35 },
};

// The unread count comes from the story when it has an instance and from the stored _msgNum_
// otherwise, so drawing a badge does not call getInstance before there is one.
int badgeCount(int index)
{
    switch (index) {
    case 0: return _feedNum_;
    case 1: return _pendingNum_;
    case 2: return LmSenario::hasInstance() ? LmSenario::getInstance()->openableUnreadMessages() : _msgNum_;
    default: return _notificationNum_;
    }
}

// A covered tab gets this zero-sized area; touchesBegan skips empty areas, so the tab cannot be
// hit.
constexpr Rect kDisabledArea { -1, -1, 0, 0 };

// Past two digits the number no longer fits the disc: "99+", drawn smaller.
std::string badgeText(int count)
{
    return count > 99 ? std::string("99+") : std::to_string(count);
}

// The scale is set in both cases because labels are reused: a count falling from 100 to 99 must
// bring the number back to full size.
void setBadgeNumber(Label& number, int count)
{
    number.setString(badgeText(count));
    number.setScale(count > 99 ? 0.72f : 1.0f);
}

} // namespace

BaseScene::BaseScene() = default;

BaseScene::~BaseScene() = default;

// The tag given to the scene is what getInstance later uses to find the layer. _nowscene_ changes
// here, when the scene is built, and not when it comes on display.
RefPtr<Scene> BaseScene::wrapInScene(RefPtr<BaseScene> layer, int tag, SceneIndexType index)
{
    auto scene = sceneWithLayer(std::move(layer), tag);
    _nowscene_ = static_cast<int>(index);
    return scene;
}

bool BaseScene::init()
{
    const float cx = WIN_CENTER_X;
    const float cy = WIN_CENTER_Y;
    m_touchLock = false;
    m_busy = false;
    m_tabGuard = false;
    m_progress = nullptr;
    m_openPanel = nullptr;
    m_arrowStep = -1;
    // Relative to a half height of 568: a 960 high screen has cy 480 and a scale of about 0.85.
    m_verticalScale = cy / 568;

    setContentSize(Director::instance().visibleSize());
    addChild(ColorLayer::create(kBackground), 0);

    m_frameBatch = SpriteBatch::create(kFrameAtlas, kFrameBatchCapacity);
    if (!m_frameBatch) {
        // A content folder without the frame image: the screen still works, without its frame.
        logLine("BaseScene: no frame image %s; the screen is drawn without its frame", kFrameAtlas);
        // The one-pixel blank texture keeps m_frameBatch non-null, which the batchSprite calls
        // below need since they dereference it.
        m_frameBatch = SpriteBatch::createWithTexture(Texture::createBlank(1, 1), kFrameBatchCapacity);
    }
    addChild(m_frameBatch, kFrameZ);
    if (auto header = batchSprite(*m_frameBatch, "header_bar", { 0.5f, 1 }, { cx, 2 * cy }))
        m_frameBatch->addChild(header, kFrameZ, BaseTag::kHeaderBar);
    if (auto footer = batchSprite(*m_frameBatch, "footer_bar", { 0.5f, 0 }, { cx, 0 }))
        m_frameBatch->addChild(footer, kFrameZ);
    // With cx 320 the icons start at x 15, 139, 263, 387 and 511.
    for (int i = 0; i < kTabCount; ++i) {
        if (auto icon = batchSprite(*m_frameBatch, kTabIcons[i], { 0, 0 }, { cx - 305 + 124.0f * i, 2 }))
            m_frameBatch->addChild(icon, kFrameZ);
    }

    for (int i = 0; i < kBadgeCount; ++i) {
        if (badgeCount(i) > 0)
            addBadge(i);
    }

    // A fifth of the screen width: with cx 320 each area is 128 wide and the last one runs from
    // 512 to 640.
    const float w = 0.4f * cx;
    for (int i = 0; i < kTabCount; ++i)
        m_tabAreas[i] = Rect(i * w, 0, w, 90);

    setTouchEnabled(true);
    // onExitTransitionStarted unschedules by this same key, so both places must keep using
    // kDriverKey.
    schedule(kDriverKey, [this](float) { noNotificationScheduler2(); }, kDriverInterval);

    effectRedScreen();
    DeviceAccess::cacheRewardVideo();
    return true;
}

// ---- hooks

void BaseScene::reloadTableView()
{
    // Brings each badge in line with its count: an existing number is updated in place, a missing
    // badge is added, and a count of zero or less removes disc and number.
    for (int i = 0; i < kBadgeCount; ++i) {
        int count = badgeCount(i);
        if (count > 0) {
            if (auto number = childByTagAs<Label>(kBadges[i].numberTag))
                setBadgeNumber(*number, count);
            else
                addBadge(i);
        } else {
            removeBadge(i);
        }
    }
}

void BaseScene::onAlertSelected(int tag, int)
{
    hideProgress();
    if (tag == kShareEndA || tag == kShareEndB)
        endShare();
}

// Only the first photo viewer among the children is asked to close its dialog. The screen's own
// dialog is closed next, and the report is sent whether or not a dialog was found.
void BaseScene::endShare()
{
    for (const auto& child : children()) {
        if (auto* viewer = dynamic_cast<PhotoLayer*>(child.get())) {
            viewer->removeLmDialog();
            break;
        }
    }
    removeLmDialog();
    LmDialog::sendKPI();
}

void BaseScene::notificationLaunch(const std::string& aid, bool)
{
    // A story screen is on display, so the tapped character's update can be asked for at once.
    if (!aid.empty())
        LmSenario::getInstance()->updateRequestAvater(aid);
}

void BaseScene::onGossipNext(LmAvatar*, LmMessage*, int)
{
}

// Does not look for an existing badge, so callers must, or a second pair with the same tags would
// be added. With cx 320 the wall badge has its disc at x 79 and its number at x 101.
void BaseScene::addBadge(int index)
{
    const float cx = WIN_CENTER_X;
    const BadgeLayout& layout = kBadges[index];
    if (auto disc = cutoutSprite("badge_disc", { 0, 0 }, { cx + layout.discDx, 30 }))
        addChild(disc, kBadgeDiscZ, layout.discTag);
    auto number = Label::create(badgeText(badgeCount(index)), "Courier New", kBadgeFontSize);
    setBadgeNumber(*number, badgeCount(index));
    number->setColor(Color3B::white());
    number->setPosition(cx + layout.numberDx, 54);
    addChild(number, kBadgeNumberZ, layout.numberTag);
}

void BaseScene::removeBadge(int index)
{
    removeChildByTag(kBadges[index].discTag);
    removeChildByTag(kBadges[index].numberTag);
}

// ---- driver and touches

void BaseScene::noNotificationScheduler2()
{
    // The request is filed before the pending check, so the same tick can already run it. While an
    // update is running no new request is filed, but one already pending still leads to
    // updateScenario.
    LmSenario* story = LmSenario::getInstance();
    if (!story->isUpdating())
        story->updateRequestAll();
    if (story->isUpdateRequested())
        story->updateScenario();
}

bool BaseScene::onTouchBegan(Touch& touch)
{
    return touchesBegan(convertToNodeSpace(touch.location));
}

// The order of the tests matters: the lock stops everything, tabs come before the tutorial check
// so that an uncovered tab works during the tutorial, and header taps count only once the tutorial
// is finished.
bool BaseScene::touchesBegan(Vec2 point)
{
    if (m_touchLock)
        return false;
    for (int i = 0; i < kTabCount; ++i) {
        if (!m_tabAreas[i].isEmpty() && m_tabAreas[i].containsPoint(point)) {
            // After one tab has started a transition, further tab touches are swallowed, so a
            // quick second tap cannot build and replace another scene.
            if (m_tabGuard)
                return true;
            m_tabGuard = true;
            startTab(i);
            return true;
        }
    }
    if (_tutorialProgress_ != kTutorialFinished)
        return false;
    if (auto title = childByTag(BaseTag::kHeaderTitle)) {
        if (title->boundingBox().containsPoint(point)) {
            onHeaderTap();
            return true;
        }
        // A screen with its own title reacts to the title alone; a touch beside it never reaches
        // the header bar test below.
        return false;
    }
    if (m_frameBatch) {
        if (auto header = m_frameBatch->childByTag(BaseTag::kHeaderBar)) {
            if (header->boundingBox().containsPoint(point))
                onHeaderTap();
        }
    }
    // A tap on the plain header bar also ends here: the hook has run, but the touch is reported as
    // not taken.
    return false;
}

void BaseScene::startTab(int tab)
{
    switch (tab) {
    case 0: makeTransitionWallScene(TransitionStyle::kPlain); break;
    case 1: makeTransitionFriendListScene(TransitionStyle::kPlain); break;
    case 2: makeTransitionMessageListScene(TransitionStyle::kPlain); break;
    case 3: makeTransitionNewsScene(TransitionStyle::kPlain); break;
    default: makeTransitionConfigScene(); break;
    }
}

// ---- transitions

void BaseScene::replaceWith(RefPtr<Scene> scene, int style, int leftStyle, int rightStyle)
{
    auto& director = Director::instance();
    if (style == leftStyle)
        director.replaceScene(std::move(scene), SceneTransition { SlideFrom::Left, kSlideDuration });
    else if (style == rightStyle)
        director.replaceScene(std::move(scene), SceneTransition { SlideFrom::Right, kSlideDuration });
    else
        director.replaceScene(std::move(scene));
}

void BaseScene::makeTransitionWallScene(int style)
{
    // The one transition here that does not call initWallState, so the wall's page and scroll
    // position survive a direct return to it.
    replaceWith(WallScene::scene(), style, TransitionStyle::kFromLeft, -1);
}

void BaseScene::makeTransitionFriendListScene(int style)
{
    initWallState();
    replaceWith(FriendListScene::scene(), style, TransitionStyle::kFromLeft, -1);
}

void BaseScene::makeTransitionMessageListScene(int style)
{
    initWallState();
    replaceWith(MessageListScene::scene(), style, TransitionStyle::kFromLeft, TransitionStyle::kFromRight);
}

void BaseScene::makeTransitionNewsScene(int style)
{
    initWallState();
    replaceWith(NewsScene::scene(), style, TransitionStyle::kFromLeft, -1);
}

void BaseScene::makeTransitionPersonalScene(int style)
{
    initWallState();
    _personal_list_offset_y_ = 0;
    size_t entries = 0;
    if (LmAvatar* avatar = LmSenario::getInstance()->getAvatar(_personalId_))
        entries = avatar->newsfeed.size();
    // Starts the list at its newest-indexed window: with two entries more than kWindowSize the
    // first index is 2, and with fewer entries, or no avatar, it is 0.
    _personal_list_first_index_ = entries > PersonalScene::kWindowSize ? int(entries - PersonalScene::kWindowSize) : 0;
    // Every style but 1 slides in from the right.
    int left = TransitionStyle::kFromLeft;
    // Passing style as its own right style makes the comparison in replaceWith succeed for it,
    // kPlain included; for kFromLeft the right slide is switched off.
    replaceWith(PersonalScene::scene(), style, left, style == left ? -1 : style);
}

void BaseScene::makeTransitionProfileScene(int style)
{
    initWallState();
    // The style is compared with itself, so the profile slides in from the right for each
    // TransitionStyle value.
    replaceWith(ProfileScene::scene(0), style, -1, style);
}

void BaseScene::makeTransitionConfigScene()
{
    initWallState();
    Director::instance().replaceScene(ConfigScene::scene());
}

void BaseScene::initWallState()
{
    _wallpage_ = 0;
    _wallScrollOffset_ = 0;
}

void BaseScene::scrollToTop(TableView* table)
{
    if (!table)
        return;
    // y grows upwards, so the top edges meet at view height minus container height: a 700 high
    // view over a 1500 high table gives -800, and over a 500 high one 200.
    float offset = table->viewSize().height - table->containerSize().height;
    table->setContentOffsetInDuration(Vec2(0, offset), kSlideDuration);
}

void BaseScene::addContentsLayer(RefPtr<Node> layer, float height)
{
    const float cx = WIN_CENTER_X;
    const float cy = WIN_CENTER_Y;
    // With cy 480 this is 960 - 92 - 132 = 736. A page 1000 high then scrolls and starts at offset
    // -264, which shows its top first.
    const float free = 2 * cy - kFooterHeight - kHeaderHeight;
    if (height > free) {
        auto view = ScrollView::create(Size(2 * cx, free));
        view->setPosition(0, kFooterHeight);
        view->setDirection(ScrollDirection::Vertical);
        view->setBounce(Bounce::Off);
        view->setContainer(layer);
        view->setContainerSize(Size(2 * cx, height));
        view->setContentOffset(Vec2(0, -(height - free)));
        addChild(view);
        return;
    }
    // The page hangs from the header: with cy 480 and a height of 500 it sits at y 328 and its top
    // meets the header's lower edge at 828.
    layer->setPosition(0, 2 * cy - kHeaderHeight - height);
    addChild(layer);
}

// ---- overlays and the tutorial frame

void BaseScene::showProgress(const std::string& text, int style)
{
    if (m_progress)
        return;
    m_progress = ProgressLayer::create(text, style);
    addChild(m_progress, kProgressZ);
}

void BaseScene::hideProgress()
{
    if (m_progress) {
        m_progress->removeFromParent();
        m_progress = nullptr;
    }
    setTouchEnabled(true);
}

// Cover and dimmed icon are created on first use and afterwards only shown or hidden, so repeated
// calls add no duplicates. The touch area changes along with them, even if the art could not be
// loaded.
void BaseScene::coverTab(int tab, bool covered)
{
    const float cx = WIN_CENTER_X;
    auto cover = childByTag(kCoverTags[tab]);
    auto dimmed = childByTag(kDimmedTags[tab]);
    if (covered) {
        if (!cover) {
            if (auto sprite = cutoutSprite("tab_cover", { 0, 0 }, { 128.0f * tab, 0 }))
                addChild(sprite, kCoverZ, kCoverTags[tab]);
        } else {
            cover->setVisible(true);
        }
        if (!dimmed) {
            if (auto sprite = cutoutSprite(kDimmedIcons[tab], { 0, 0 }, { cx - 305 + 124.0f * tab, 2 }))
                addChild(sprite, kCoverZ, kDimmedTags[tab]);
        } else {
            dimmed->setVisible(true);
        }
        m_tabAreas[tab] = kDisabledArea;
    } else {
        if (cover)
            cover->setVisible(false);
        if (dimmed)
            dimmed->setVisible(false);
        // Must stay the same rectangle that init gives the tab, or an uncovered tab would react in
        // a different place.
        const float w = 0.4f * cx;
        m_tabAreas[tab] = Rect(tab * w, 0, w, 90);
    }
}

void BaseScene::checkTutorial()
{
    const int step = _tutorialProgress_;
    if (step == kTutorialFinished)
        return;
    // Covers every tab except the one the step asks for: the wall at step 5, the chats at step 8.
    // Nothing is uncovered here; checkTutorial2 does that.
    for (int tab = 0; tab < kTabCount; ++tab) {
        bool open = (tab == 0 && step == 5) || (tab == 2 && step == 8);
        if (!open)
            coverTab(tab, true);
    }
    if (step != 1)
        checkAndDisplayArrowMark(step);
}

// Switches only the wall and chats tabs, in both directions, and leaves the other three as they
// are. Steps other than 5 and 8 cover both.
void BaseScene::checkTutorial2()
{
    const int step = _tutorialProgress_;
    if (step == kTutorialFinished)
        return;
    if (step == 5) {
        coverTab(0, false);
        checkAndDisplayArrowMark(5);
        coverTab(2, true);
        return;
    }
    coverTab(0, true);
    if (step == 8) {
        coverTab(2, false);
        checkAndDisplayArrowMark(8);
    } else {
        coverTab(2, true);
    }
}

// Picks the arrow's x and the nine heights it moves through for a step. A type without a path
// returns before the removal below, so an arrow already shown stays.
void BaseScene::checkAndDisplayArrowMark(int type)
{
    const float cx = WIN_CENTER_X;
    const float cy = WIN_CENTER_Y;
    constexpr std::array<float, 9> kChat { 196, 186, 181, 178, 176, 178, 181, 186, 196 };
    constexpr std::array<float, 9> kTabs { 120, 110, 105, 102, 100, 102, 105, 110, 120 };
    ArrowPath path;
    switch (type) {
    case 1: path = { 20, kChat }; break;
    case 3: path = { cx + 67, kTabs }; break;
    case 5: path = { 0, kTabs }; break;
    case 8: path = { cx - 57, kTabs }; break;
    case 9: {
        // The upward arrow mirrors the tab heights below a fixed line: with cy 480 the line is
        // 654, and the arrow moves from 534 up to 554 and back.
        float a = float(int(2 * cy - 146 - 160));
        path.x = cx - 59;
        for (size_t i = 0; i < path.heights.size(); ++i)
            path.heights[i] = a - kTabs[i];
        break;
    }
    default:
        return;
    }
    // One arrow at a time: a later step's arrow takes the place of the earlier one.
    removeChildByTag(BaseTag::kArrow);
    auto arrow = cutoutSprite(type == 9 ? "arrow_up" : "arrow_down", { 0, 0 }, { path.x, path.heights[0] });
    if (!arrow)
        return;
    addChild(arrow, kArrowZ, BaseTag::kArrow);
    m_arrow = path;
    m_arrowStep = 0;
}

void BaseScene::updateArrow()
{
    if (m_arrowStep == -1)
        return;
    auto arrow = childByTag(BaseTag::kArrow);
    if (!arrow)
        return;
    // Each height lasts four calls, so a full cycle takes 36: step 14 gives phase 3, and step 36
    // gives phase 9, past the last height, and starts over.
    int phase = m_arrowStep / 4;
    if (phase > 8) {
        m_arrowStep = 0;
        phase = 0;
    }
    arrow->setPosition(m_arrow.x, m_arrow.heights[phase]);
    ++m_arrowStep;
}

// Adds the overlay at most once, as the tag check stops a second copy, and never takes it away.
void BaseScene::effectRedScreen()
{
    LmSenario* story = LmSenario::getInstance();
    if (!story->checkLabelFlag(kRedFlagStart) || story->checkLabelFlag(kRedFlagEnd))
        return;
    if (childByTag(BaseTag::kRedScreen))
        return;
    auto red = Sprite::create("red.png");
    if (!red)
        return;
    red->setAnchorPoint(Vec2(0, 0));
    red->setPosition(0, 0);
    red->setOpacity(kRedOpacity);
    addChild(red, kRedScreenZ, BaseTag::kRedScreen);
}

// Closes the first dialog only and leaves the loop at once, so the child list is not walked
// further after dialogClose.
void BaseScene::removeLmDialog()
{
    for (const auto& child : children()) {
        if (auto* dialog = dynamic_cast<LmDialog*>(child.get())) {
            dialog->dialogClose();
            return;
        }
    }
}

void BaseScene::onEnter()
{
    Layer::onEnter();
    // The first run waits until this screen is the one on display: run while it is being built,
    // it would refresh the screen being left, and a screen rebuilt for that one (never shown)
    // would take the badges and report its page.
    noNotificationScheduler2();
}

void BaseScene::onExitTransitionStarted()
{
    unschedule(kDriverKey);
    Layer::onExitTransitionStarted();
}

BaseScene* BaseScene::getInstance()
{
    Scene* scene = Director::instance().runningScene();
    if (!scene)
        return nullptr;
    // Relies on wrapInScene having given scene and layer the same tag. A missing child or one that
    // is no BaseScene comes out of the cast as null, so callers must check.
    return dynamic_cast<BaseScene*>(scene->childByTag(scene->tag()).get());
}

bool BaseScene::feedSortCompare(const RefPtr<LmNewsFeed>& a, const RefPtr<LmNewsFeed>& b)
{
    return LmSenario::feedSortCompare(a, b);
}

} // namespace qh
