/*
 * Runs the chat with one character: a table of message rows, an answer bar below it and the
 * tutorial steps that pass through it. init looks the character up by _personalId_, lays out the
 * entries from _personal_list_first_index_ on and marks entries read. Loading older entries or
 * closing a panel replaces the scene with a new one, and the window's start and scroll offset pass
 * to it in globals. New messages instead refresh the table in place through reloadTableView. A
 * timer turns answers to read, while update fades the prompt and watches for the pull that loads
 * older entries.
 */
#include "scenes/PersonalScene.h"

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
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/stage/ColorLayer.h"
#include "platform/stage/Director.h"
#include "platform/stage/Label.h"
#include "platform/stage/Scene.h"
#include "platform/stage/Sprite.h"
#include "platform/stage/SpriteBatch.h"
#include "platform/storage/FileUtils.h"
#include "scenes/PhotoLayer.h"
#include "scenes/SceneArt.h"
#include "scenes/SceneGlobals.h"
#include "scenes/ScrollBarView.h"
#include "foundation/UiText.h"

#include <algorithm>
#include <cstdio>

namespace qh {

namespace {

constexpr const char* kReadMarksKey = "PersonalScene.readMarks";
constexpr const char* kReflashKey = "PersonalScene.reflash";
constexpr float kReadMarksInterval = 1.0f;
constexpr float kReflashDelay = 0.2f;
constexpr float kTableY = 182;
constexpr float kRefreshedTableY = 186;
// The table's height is the screen's minus this; the refresh compares against 306.
constexpr float kTableMargin = 314;
constexpr float kRefreshMargin = 306;
constexpr float kPullDistance = 100;
constexpr int kBackgroundWidthSource = 480;
constexpr uint8_t kWashAlpha = 128;
constexpr int kSilentFlag = 111;
constexpr int kProgressBusy = 2;
constexpr int kPlayerNameCharacters = 15;
constexpr int kPromptOpacityStep = 4;
constexpr int kTutorialListStep = 9;
constexpr int kTutorialChatStep = 10;
constexpr int kTutorialLastStep = 11;
constexpr Color3B kPromptColor { 60, 60, 60 };
constexpr Rect kNoArea { -1, -1, 0, 0 };

RefPtr<Label> buttonLabel(const char* text, float size)
{
    auto label = Label::create(text, "Courier New", size);
    label->setColor(Color3B::white());
    return label;
}

} // namespace

RefPtr<Scene> PersonalScene::scene()
{
    return wrapInScene(create(), kTag, SceneIndexType::Personal);
}

RefPtr<PersonalScene> PersonalScene::create()
{
    RefPtr<PersonalScene> layer(new PersonalScene);
    layer->init();
    return layer;
}

PersonalScene::~PersonalScene()
{
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setTableDelegate(nullptr);
    }
    if (m_textBox)
        m_textBox->setDelegate(nullptr);
}

size_t PersonalScene::entryCount() const
{
    return m_avatar ? m_avatar->newsfeed.size() : 0;
}

LmNewsFeed* PersonalScene::entryAt(size_t index) const
{
    return index < entryCount() ? m_avatar->newsfeed[index].get() : nullptr;
}

bool PersonalScene::init()
{
    LmSenario* story = LmSenario::getInstance();
    story->save();
    BaseScene::init();
    const float cy = WIN_CENTER_Y;

    m_editing = false;
    m_hintShown = false;
    m_sending = false;
    m_avatar = story->getAvatar(_personalId_);
    if (!m_avatar)
        logLine("PersonalScene: no character \"%s\"; the chat is empty", _personalId_.c_str());
    const size_t count = entryCount();
    // The stored start may have been set for a longer list. Clamping it to 0..count keeps the
    // unsigned subtraction below from wrapping: 30 entries with a start of 12 give 18 cells.
    _personal_list_first_index_ = std::clamp(_personal_list_first_index_, 0, int(count));
    m_cellCount = count - size_t(_personal_list_first_index_);
    makeMessageList();

    if (m_avatar)
        createMassageBg(m_avatar->messageBg);
    addFixedLayout();

    LmNewsFeed* newest = m_avatar ? m_avatar->latestEntry() : nullptr;
    m_currentMessage = newest ? RefPtr<LmMessage>(m_avatar->getMessage(newest->idx)) : nullptr;
    m_barActive = canAnswer(m_currentMessage.get());
    setBarLook(m_barActive);
    if (m_barActive && _tutorialProgress_ != kTutorialFinished)
        checkAndDisplayArrowMark(1);

    m_table = TableView::create(this, Size(2 * WIN_CENTER_X, 2 * cy - kTableMargin));
    m_table->setDirection(ScrollDirection::Vertical);
    m_table->setFillOrder(FillOrder::TopDown);
    m_table->setTableDelegate(this);
    m_table->setPosition(0, kTableY);
    addChild(m_table, 1);
    m_scrollBar = ScrollBarView::create(m_table.get(), ScrollBarView::kVertical);
    m_table->reloadData();

    // sumContentHeight takes one off _msgNum_ for each entry it marks, so a changed count means
    // that something was marked; the base reload further down depends on it.
    const int before = _msgNum_;
    sumContentHeight(true);
    const bool markedRead = _msgNum_ != before;

    // 0 means that no offset was handed over. A stored offset is limited to the range of the new
    // table, and cleared after use so that the next chat does not open at it.
    if (_personal_list_offset_y_ != 0) {
        // Rebuilt after loading older entries: the rows on display stay where they were.
        Vec2 restored(0, _personal_list_offset_y_);
        Vec2 lowest = m_table->minContainerOffset();
        Vec2 highest = m_table->maxContainerOffset();
        restored.y = std::clamp(restored.y, lowest.y, highest.y);
        m_table->setContentOffset(restored);
        _personal_list_offset_y_ = 0;
    } else if (m_contentHeight > m_table->viewSize().height) {
        m_table->setContentOffset(Vec2(0, 0));
    }

    setTouchEnabled(true);
    m_panelOpen = false;
    m_optionChosen = false;
    m_chosenIndex = 0;

    const std::string name = m_avatar ? m_avatar->name : std::string();
    char page[256];
    std::snprintf(page, sizeof page, "%s/%s", "/personal", name.c_str());
    DeviceAccess::sendShowPage(page);
    KPIManager::sharedInstance().sendPage("/personal", m_avatar ? m_avatar->scenario : std::string());

    if (markedRead)
        BaseScene::reloadTableView();

    scheduleUpdate();
    schedule(kReadMarksKey, [this](float) { refreshReadMarks(); }, kReadMarksInterval);

    // reloadTableView compares against this to tell whether the tutorial has moved on since.
    m_tutorialSeen = _tutorialProgress_;
    if (_tutorialProgress_ != kTutorialFinished) {
        // The last step ends the tutorial here without checkTutorial, so the back button stays
        // usable. The list step becomes the chat step first, and the step is noted again after
        // that, or the next reload would take the change for progress.
        if (_tutorialProgress_ == kTutorialLastStep) {
            _tutorialProgress_ = kTutorialFinished;
        } else {
            if (_tutorialProgress_ == kTutorialListStep)
                _tutorialProgress_ = kTutorialChatStep;
            m_tutorialSeen = _tutorialProgress_;
            checkTutorial();
        }
        story->save();
    }
    return true;
}

// Reads m_cellCount and the window's start, so both must be set first. Item i of m_params belongs
// to table cell i and to newsfeed entry first + i; with a start of 12, cell 0 is entry 12.
void PersonalScene::makeMessageList()
{
    std::string name = SocialAccountManager::getSocialName();
    if (utf8_strlen(name) > kPlayerNameCharacters)
        utf8_substr(name, kPlayerNameCharacters);
    m_params.clear();
    m_params.reserve(m_cellCount);
    const size_t first = size_t(_personal_list_first_index_);
    for (size_t i = 0; i < m_cellCount; ++i) {
        if (LmNewsFeed* entry = entryAt(first + i))
            m_params.push_back(LmPersonalCellParam::create(*entry, int(first + i), name));
    }
    m_lastCellHeight = m_params.empty() ? 0 : int(m_params.back()->cellHeight);
}

// Tries the given image, then "_back.jpg" and "_back.png" named after _personalId_. A file that
// exists but does not load falls through to the next choice, and if none is left the chat has
// neither a background nor the pale wash over it.
void PersonalScene::createMassageBg(const std::string& image)
{
    const float cx = WIN_CENTER_X;
    const float cy = WIN_CENTER_Y;
    RefPtr<Sprite> background;
    if (!image.empty() && FileUtils::instance().isFileExist(image))
        background = Sprite::create(image);
    if (!background) {
        // A 640 x 480 picture cut to the screen's aspect.
        const int w = int(cx / cy * kBackgroundWidthSource);
        // Centred on x 320. A 640 x 960 screen has cx 320 and cy 480, so w is 320 / 480 * 480 =
        // 320 and the cut runs from x 160 to x 480.
        const Rect cut(float(320 - w / 2), 0, float(w), float(kBackgroundWidthSource));
        for (const char* suffix : { "_back.jpg", "_back.png" }) {
            const std::string name = _personalId_ + suffix;
            if (FileUtils::instance().isFileExist(name)) {
                background = Sprite::create(name, cut);
                if (background)
                    break;
            }
        }
    }
    if (!background)
        return;
    background->scaleToSize(Size(2 * cx, 2 * cy - kTableMargin));
    background->setAnchorPoint(Vec2(0.5f, 1));
    background->setPosition(cx, 2 * cy - 132);
    addChild(background);
    addChild(ColorLayer::create(Color4B { 255, 255, 255, kWashAlpha }));
}

void PersonalScene::addFixedLayout()
{
    const float cx = WIN_CENTER_X;
    const float cy = WIN_CENTER_Y;
    if (auto header = cutoutSprite("header_bar", { 0.5f, 1 }, { cx, 2 * cy }))
        addChild(header, 2);
    auto title = Label::create(m_avatar ? m_avatar->name : std::string(), "Courier New", 48);
    title->setColor(Color3B::white());
    title->setPosition(cx, 2 * cy - 92);
    addChild(title, 3, BaseTag::kHeaderTitle);
    if (auto back = backButton("back_button", { 10, 2 * cy - 52 }))
        addChild(back, 5);
    m_backArea = Rect(0, 2 * cy - 130, 118, 88);
    if (auto bar = cutoutSprite("chat_bottom_bar", { 0, 0 }, { 0, 76 }))
        addChild(bar, 4);
}

void PersonalScene::setBarLook(bool active)
{
    auto send = childByTagAs<Sprite>(kSendTag);
    if (!send) {
        send = cutoutSprite("send_inactive", { 0, 1 }, { 516, 170 });
        if (!send)
            return;
        auto label = buttonLabel(uiText("Send").c_str(), 26);
        label->setPosition(52, 32);
        send->addChild(label);
        addChild(send, 4, kSendTag);
    }
    send->setTextureRect(cutout(active ? "send_active" : "send_inactive").rect);

    auto field = childByTagAs<Sprite>(kFieldTag);
    if (!field) {
        field = cutoutSprite("field_inactive", { 0, 1 }, { 51, 170 });
        if (!field)
            return;
        addChild(field, 4, kFieldTag);
    }
    field->setTextureRect(cutout(active ? "field_active" : "field_inactive").rect);

    auto prompt = childByTag(kPromptTag);
    if (!prompt) {
        auto label = Label::create(uiText("Comment"), "CourierNewPS-BoldMT", 28);
        label->setColor(kPromptColor);
        label->setAnchorPoint(Vec2(0, 1));
        label->setPosition(62, 152);
        addChild(label, 5, kPromptTag);
        prompt = label;
    }
    prompt->setVisible(active);
    m_promptOpacity = 0;
    m_promptStep = kPromptOpacityStep;
    prompt->setOpacity(0);
    m_commentArea = active ? Rect(4, 84, 2 * WIN_CENTER_X - 8, 120) : kNoArea;
    m_barActive = active;
}

// Needs lastmsgid to be set (-1 means none) and equal to nextmsgid, a newest entry without a
// choice or an answer, and a message with neither stop nor wait. A message with end set still
// counts if hasSelect is true.
bool PersonalScene::canAnswer(const LmMessage* message) const
{
    if (!m_avatar || !message || m_avatar->lastmsgid == -1 || m_avatar->lastmsgid != m_avatar->nextmsgid)
        return false;
    const LmNewsFeed* newest = m_avatar->latestEntry();
    if (!newest || newest->selectIndex >= 0 || newest->isAnswered)
        return false;
    if (message->stop || message->wait != 0)
        return false;
    return !message->end || message->hasSelect();
}

// The height covers the whole newsfeed, also the entries before the window. With markRead, unread
// entries are marked with one shared time and each takes one off _msgNum_.
void PersonalScene::sumContentHeight(bool markRead)
{
    m_contentHeight = 0;
    if (!m_avatar)
        return;
    const int32_t now = Clock::current().now();
    for (const auto& entry : m_avatar->newsfeed) {
        m_contentHeight += entry->cellSize().height;
        if (!markRead || entry->isRead)
            continue;
        const LmMessage* message = m_avatar->getMessage(entry->idx);
        if (message && message->labelno() == kSilentFlag)
            continue;
        entry->setRead(now);
        --_msgNum_;
    }
}

void PersonalScene::refreshReadMarks()
{
    if (!m_table)
        return;
    const int32_t now = Clock::current().now();
    for (size_t i = 0; i < m_params.size(); ++i) {
        // Only the changed rows are drawn again, so the list does not move.
        if (m_params[i]->refreshReadMark(now) && m_params[i]->replyHeight != -1)
            m_table->updateCellAtIndex(i);
    }
}

void PersonalScene::rebuild()
{
    setBusy(true);
    setTouchEnabled(false);
    Director::instance().replaceScene(PersonalScene::scene());
}

// Moves the window's start back by one window. If the window were 20 entries, a list of 65
// starting at 45 would go to min(25, 45) = 25, then to 5, and then to 0, as 5 is less than a
// window. The rows still run to the newest entry, so the list grows with each pull.
void PersonalScene::reflash()
{
    const int count = int(entryCount());
    const int first = _personal_list_first_index_;
    const int window = int(kWindowSize);
    _personal_list_first_index_ = (count <= window || first < window) ? 0 : std::min(first - window, count - window);
    // Where the rows are now, after any spring back since the pull began.
    if (m_table)
        _personal_list_offset_y_ = m_table->contentOffset().y;
    rebuild();
}

// An aid of another character leaves the table alone, but the tutorial check before it and the red
// screen and base reload after it still run. While the screen is busy, nothing is done.
void PersonalScene::reloadTableView(const std::string& aid)
{
    if (isBusy())
        return;
    const int step = _tutorialProgress_;
    if (step != kTutorialFinished && step != m_tutorialSeen) {
        LmSenario::getInstance()->updateRequestAll();
        // The last step rebuilds because checkTutorial has covered the back button and emptied its
        // touch area; a new scene has both in order.
        if (step == kTutorialLastStep) {
            _tutorialProgress_ = kTutorialFinished;
            m_tutorialSeen = kTutorialFinished;
            rebuild();
            return;
        }
        if (step == kTutorialListStep)
            _tutorialProgress_ = kTutorialChatStep;
        m_tutorialSeen = _tutorialProgress_;
        checkTutorial2();
    }

    if (m_avatar && (aid.empty() || aid == m_avatar->scenario)) {
        const size_t count = entryCount();
        const size_t first = count > kWindowSize ? count - kWindowSize : 0;
        _personal_list_first_index_ = int(first);
        m_cellCount = count - first;
        makeMessageList();
        m_table->reloadData();
        sumContentHeight(false);
        // The slide is for content higher than the screen less kRefreshMargin. With a last row of
        // 140 the offset starts at -140 and runs to 0.
        if (m_contentHeight > 2 * WIN_CENTER_Y - kRefreshMargin) {
            // The newest row slides in from below.
            m_table->setContentOffset(Vec2(0, float(-m_lastCellHeight)));
            m_table->setContentOffsetInDuration(Vec2(0, 0), kSlideDuration);
            m_table->setPosition(0, kRefreshedTableY);
        }
        RefPtr<LmMessage> latest(m_avatar->getMessage(m_avatar->lastmsgid));
        if (canAnswer(latest.get())) {
            m_currentMessage = latest;
            // An active bar is not set again, as that would restart the prompt's fade from 0.
            if (!m_barActive) {
                setBarLook(true);
                if (_tutorialProgress_ != kTutorialFinished)
                    checkAndDisplayArrowMark(1);
            }
        }
    }
    effectRedScreen();
    BaseScene::reloadTableView();
}

void PersonalScene::checkTutorial()
{
    const float cy = WIN_CENTER_Y;
    if (auto back = backButton("back_button_disabled", { 10, 2 * cy - 52 }, Color3B { 150, 150, 150 }))
        addChild(back, 8);
    m_backArea = kNoArea;
    BaseScene::checkTutorial();
}

// The container's lowest offset less 100: with a minimum of -500 the pull must pass -600.
int PersonalScene::pullThreshold() const
{
    return m_table ? int(m_table->minContainerOffset().y - kPullDistance) : 0;
}

void PersonalScene::onHeaderTap()
{
    scrollToTop(m_table.get());
}

void PersonalScene::update(float)
{
    updateArrow();
    if (Node* prompt = childByTag(kPromptTag).get(); prompt && prompt->isVisible()) {
        // Goes up by 4 an update and turns at the ends: 64 updates reach 256, which is held at
        // 255, and 64 more bring it to -1, held at 0. The limits come before the cast to uint8_t,
        // where 256 would wrap to 0.
        m_promptOpacity += m_promptStep;
        if (m_promptOpacity >= 255) {
            m_promptOpacity = 255;
            m_promptStep = -kPromptOpacityStep;
        } else if (m_promptOpacity <= 0) {
            m_promptOpacity = 0;
            m_promptStep = kPromptOpacityStep;
        }
        prompt->setOpacity(uint8_t(m_promptOpacity));
    }
    // A start of 0 means there is nothing older to load. The delay leaves time for the overlay to
    // show before the rebuild, and setBusy keeps the next update from starting a second load.
    if (!isBusy() && _personal_list_first_index_ != 0 && m_table && m_table->contentOffset().y < float(pullThreshold())) {
        showProgress("", kProgressBusy);
        _personal_list_offset_y_ = m_table->contentOffset().y;
        scheduleOnce(kReflashKey, [this](float) { reflash(); }, kReflashDelay);
        setBusy(true);
    }
}

// The order decides who gets a touch: the back button works even with a panel open, a panel blocks
// the comment field and the rest, and what nothing here takes goes on to touchesBegan. While
// m_editing is set, every touch is refused.
bool PersonalScene::onTouchBegan(Touch& touch)
{
    if (m_editing)
        return false;
    const Vec2 point = convertToNodeSpace(touch.location);
    if (!m_backArea.isEmpty() && m_backArea.containsPoint(point)) {
        setBusy(true);
        if (_prevscene_ == int(SceneIndexType::News))
            makeTransitionNewsScene(TransitionStyle::kFromLeft);
        else
            makeTransitionMessageListScene(TransitionStyle::kFromLeft);
        return true;
    }
    if (m_panelOpen) {
        // A panel is closed by building the chat anew; what was chosen or typed is dropped. The
        // touch must be above the panel: the typed panel reaches above the middle of the screen.
        Node* panel = childByTag(BaseTag::kChooser).get();
        const float panelTop = panel ? panel->contentSize().height : 0;
        if (point.y > std::max(WIN_CENTER_Y + 12, panelTop)) {
            rebuild();
            return true;
        }
        return false;
    }
    if (!m_commentArea.isEmpty() && m_commentArea.containsPoint(point)) {
        if (_tutorialProgress_ != kTutorialFinished)
            removeChildByTag(BaseTag::kArrow);
        comment();
        return true;
    }
    return touchesBegan(point);
}

void PersonalScene::tableCellTouched(TableView&, TableViewCell& cell, const CellTouch& touch)
{
    if (isBusy() || m_panelOpen)
        return;
    const size_t index = cell.index() + size_t(_personal_list_first_index_);
    LmNewsFeed* entry = entryAt(index);
    if (!entry || cell.index() == TableViewCell::kNoIndex)
        return;
    // The hit areas were filled when the row was laid out and are measured from the top of the
    // cell, hence touch.fromTop. The photo is tested first and also works during the tutorial; the
    // icon's way to the profile waits until the tutorial is finished.
    LmNewsFeed::LayoutScratch& hits = entry->layoutScratch();
    if (!hits.rect.isEmpty() && hits.rect.containsPoint(touch.fromTop)) {
        if (const LmMessage* message = m_avatar->getMessage(entry->idx)) {
            auto viewer = PhotoLayer::create();
            viewer->setPhoto(std::string(message->photo), message->labelno(), std::string(message->sharetext()));
            addChild(viewer, 12);
        }
        return;
    }
    if (_tutorialProgress_ != kTutorialFinished)
        return;
    const std::string& target = hits.texts[0];
    if (!target.empty() && hits.rects[0].containsPoint(touch.fromTop)) {
        _personalId_ = target;
        _prevscene_ = int(SceneIndexType::Personal);
        makeTransitionProfileScene(TransitionStyle::kFromRight);
        setBusy(true);
    }
}

void PersonalScene::scrollViewDidScroll(ScrollView& view)
{
    if (m_scrollBar)
        m_scrollBar->refresh(view);
}

void PersonalScene::onExitTransitionStarted()
{
    // The timer goes first, since refreshReadMarks walks the m_params emptied below.
    unschedule(kReadMarksKey);
    BaseScene::onExitTransitionStarted();
    m_params.clear();
}

} // namespace qh
