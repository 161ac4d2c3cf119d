#pragma once

#include "app/ScreenHooks.h"
#include "engine/StoryState.h"
#include "platform/stage/Layer.h"
#include "platform/stage/Scene.h"

#include <array>
#include <string>

namespace qh {

class Label;
class LmAvatar;
class LmMessage;
class LmMessageSelect;
class LmNewsFeed;
class MenuItem;
class ProgressLayer;
class Scene;
class Sprite;
class SpriteBatch;
class TableView;

// Fixed tags on a story screen's layer.
namespace BaseTag {
inline constexpr int kHeaderTitle = 27; // a title a screen puts in the header
inline constexpr int kRedScreen = 45;
inline constexpr int kEmptyWall = 48;
inline constexpr int kArrow = 49;
inline constexpr int kChooser = 20;
inline constexpr int kHeaderBar = 54396; // in the frame batch
inline constexpr int kDimmedIconFirst = 50; // 50..54 by the cover table
inline constexpr int kCoverFirst = 55; // 55..59 by the cover table
} // namespace BaseTag

// Slide styles of the transition operations.
namespace TransitionStyle {
inline constexpr int kPlain = 0;
inline constexpr int kFromLeft = 1;
inline constexpr int kFromRight = 2;
} // namespace TransitionStyle

// The frame every story screen derives from: background, header, the five tabs and four badges,
// the periodic driver that moves the story on, the tab and header touches, the transitions
// between story screens, the tutorial covers and arrow, the red screen, the progress overlay and
// the hint and gossip choosers. The story reaches the screen on display through the hooks.
class BaseScene : public Layer, public StoryScreenHooks {
public:
    static constexpr int kTabCount = 5;
    static constexpr int kBadgeCount = 4;
    static constexpr float kDriverInterval = 1.0f;
    static constexpr float kSlideDuration = 0.2f;
    static constexpr const char* kDriverKey = "noNotificationScheduler2";

    ~BaseScene() override;

    // The base building step; every screen's own init calls it first. Always true.
    virtual bool init();

    // ---- hooks, in slot order
    // Redraws from the story records; the base redraws the badges.
    virtual void reloadTableView();
    static constexpr int kShareEndA = 100004;
    static constexpr int kShareEndB = 100005;
    // A native dialog's answer; the base hides the progress overlay, and at the end of a share
    // closes the share dialogs and reports the share (endShare).
    void onAlertSelected(int tag, int button) override;
    // Hands a tapped notification to the application.
    void notificationLaunch(const std::string& aid, bool flag) override;
    virtual void onHeaderTap() { }
    virtual void onReplyFocus() { }
    virtual void onHintUpdate() { }
    virtual void onHintCancel() { }
    virtual void onGossipNext(LmAvatar* avatar, LmMessage* message, int choice);

    // ---- driver and touches
    // Files an update-all request unless an update runs, then runs any pending request.
    void noNotificationScheduler2();
    // Tabs and the header; true when a tab or a header title took the touch.
    bool touchesBegan(Vec2 point);

    // ---- transitions (the target screen is built at once and replaces the running scene)
    void makeTransitionWallScene(int style);
    void makeTransitionFriendListScene(int style);
    void makeTransitionMessageListScene(int style);
    void makeTransitionNewsScene(int style);
    void makeTransitionPersonalScene(int style);
    void makeTransitionProfileScene(int style);
    void makeTransitionConfigScene();
    // Forgets the wall's extra pages and scroll position.
    void initWallState();
    void scrollToTop(TableView* table);
    // A content page under the header; taller than the free height it scrolls.
    void addContentsLayer(RefPtr<Node> layer, float height);

    // ---- overlays and tutorial frame
    // Adds the overlay unless one is shown (then nothing changes, not even the text).
    void showProgress(const std::string& text, int style);
    // Removes the overlay if any and turns the screen's touches back on in every case.
    void hideProgress();
    void checkTutorial();
    void checkTutorial2();
    void checkAndDisplayArrowMark(int type);
    // Per frame from the screens that show an arrow.
    void updateArrow();
    void effectRedScreen();
    void removeLmDialog();
    // The end of a share on whichever screen offered it: a photo viewer's share dialog and the
    // screen's own close, and the share is reported.
    void endShare();

    // ---- hint and gossip choosers, and the analytics of answers
    void showHintSelect();
    void onHintSelect(MenuItem& item);
    void showGossipSelect(LmAvatar* avatar, LmMessage* message);
    void onGossipSelect(MenuItem& item);
    void onRewardComplete() override;
    void sendAnalyticsSelect(LmMessage* message, const LmMessageSelect* option, LmAvatar* avatar);
    void sendAnalyticsNazo(LmMessage* message, LmAvatar* avatar, const std::string& answer, const std::string& riddle);
    // The hint asked for on the riddle that sendAnalyticsNazo names alike.
    void sendAnalyticsHint(LmAvatar* avatar, const std::string& riddle);

    // The story screen on display (the running scene's child with its tag), or null.
    static BaseScene* getInstance();
    // Ascending sort number.
    static bool feedSortCompare(const RefPtr<LmNewsFeed>& a, const RefPtr<LmNewsFeed>& b);

    // ---- state the screens and tests read
    float verticalScale() const { return m_verticalScale; }
    SpriteBatch* frameBatch() const { return m_frameBatch.get(); }
    const std::array<Rect, kTabCount>& tabAreas() const { return m_tabAreas; }
    bool isTouchLocked() const { return m_touchLock; }
    void setTouchLock(bool locked) { m_touchLock = locked; }
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy) { m_busy = busy; }
    bool tabGuard() const { return m_tabGuard; }
    int arrowStep() const { return m_arrowStep; }
    ProgressLayer* progressLayer() const { return m_progress.get(); }
    Layer* openPanel() const { return m_openPanel.get(); }
    int panelKind() const { return m_panelKind; }
    int chosenOption() const { return m_chosenOption; }

    void onEnter() override;
    void onExitTransitionStarted() override;
    bool onTouchBegan(Touch& touch) override;

protected:
    BaseScene();

    // The factories' common step: a new scene holding the screen layer, both carrying the tag;
    // sets _nowscene_.
    static RefPtr<Scene> wrapInScene(RefPtr<BaseScene> layer, int tag, SceneIndexType index);
    // Opens a chooser: slides it in, replacing any open one; rows are added by the caller.
    RefPtr<Layer> openChooserFrame();
    // A chooser row: the text on three stretched slices; height R = the row's content height.
    // The answer panels use it with a smaller font and a wider text for long options.
    RefPtr<Layer> makeChooserRow(const std::string& text, float fontSize = 28, float textWidth = 560);

private:
    struct ArrowPath {
        float x = 0;
        std::array<float, 9> heights {};
    };

    void addBadge(int index);
    void removeBadge(int index);
    void coverTab(int tab, bool covered);
    void startTab(int tab);
    void replaceWith(RefPtr<Scene> scene, int style, int leftStyle, int rightStyle);
    void closeOpenPanel();

    float m_verticalScale = 1;
    RefPtr<SpriteBatch> m_frameBatch;
    std::array<Rect, kTabCount> m_tabAreas {};
    bool m_touchLock = false;
    bool m_busy = false;
    bool m_tabGuard = false;
    int m_arrowStep = -1;
    ArrowPath m_arrow;
    RefPtr<ProgressLayer> m_progress;
    RefPtr<Layer> m_openPanel;
    int m_panelKind = 0;
    RefPtr<LmAvatar> m_gossipAvatar;
    RefPtr<LmMessage> m_gossipMessage;
    int m_chosenOption = 0;
};

} // namespace qh
