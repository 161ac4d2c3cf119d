#pragma once

#include "engine/ScreenRouter.h"
#include "platform/stage/TableView.h"
#include "scenes/BaseScene.h"
#include "scenes/PostPanels.h"
#include "scenes/WallPostCell.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qh {

class LmAvatar;
class LmMessage;
class LmNewsFeed;
class ScrollBarView;
class Sprite;

// A character's profile page: the header with the cover picture, the icon, the name, the profile
// text and the "Message" button, then every wall post of the character, newest first, each with
// its comments and its comment button (answering works as on the wall). With DEF_PLAYER_AID it
// is the player's own profile: only the header, and no taps on the list.
class ProfileScene final : public BaseScene, public TableViewDataSource, public TableViewDelegate, private PostPanelsHost {
public:
    static constexpr int kTag = ScreenRouter::TagProfile;
    // Update requests name posts by their index in _newsfeeds_; the map holds this many rows.
    static constexpr size_t kMaxPostRows = 300;
    static constexpr float kHeaderBaseHeight = 820;
    static constexpr int kMessageMenuTag = 21;
    static constexpr int kIconTag = 11;
    static constexpr int kNameTag = 12;
    static constexpr int kPhotoViewerZ = 12;
    static constexpr const char* kPlayerId = "1234";

    // Builds the screen in a new scene (both tagged kTag) and sets _nowscene_.
    static RefPtr<Scene> scene(int argument);
    static RefPtr<ProfileScene> create(int argument);
    ~ProfileScene() override;

    bool init() override;

    // ---- hooks
    // Redraws the rows with the crowd comments released by now, keeping the scroll position.
    void reloadTableView() override;
    void onHeaderTap() override;
    void onReplyFocus() override;
    void onHintUpdate() override;
    void onHintCancel() override;
    void onGossipNext(LmAvatar* avatar, LmMessage* message, int choice) override;

    // The "Message" button: the chat, or the message list while the character has written none.
    void replaceMessageListScene();
    // The cover picture: the named image, else the owner's "_back.jpg" or "_back.png"; null
    // when none loads.
    static RefPtr<Sprite> createProfileBg(const std::string& image);

    // ---- comment and reply panels (as the wall's; requests name the post by its wall index)
    void pushBtnComment(int row) { m_panels.pushBtnComment(row); }
    void reply(MenuItem& sender) { m_panels.reply(sender); }
    void submitComment(MenuItem& sender) { m_panels.submitComment(sender); }
    void submitInputComment(MenuItem& sender) { m_panels.submitInputComment(sender); }
    void openKeyboard() { m_panels.openKeyboard(); }

    // ---- table
    size_t numberOfCells(TableView& table) override;
    Size cellSizeForIndex(TableView& table, size_t index) override;
    RefPtr<TableViewCell> cellAtIndex(TableView& table, size_t index) override;
    void tableCellTouched(TableView& table, TableViewCell& cell, const CellTouch& touch) override;
    void scrollViewDidScroll(ScrollView& view) override;

    bool onTouchBegan(Touch& touch) override;
    void onExitTransitionStarted() override;

    // ---- state the tests read
    bool isOwnProfile() const { return m_ownProfile; }
    LmAvatar* owner() const { return m_owner.get(); }
    TableView* table() const { return m_table.get(); }
    ScrollBarView* scrollBar() const { return m_scrollBar.get(); }
    // Post rows first (oldest first), the header last.
    const std::vector<RefPtr<LmNewsFeed>>& rows() const { return m_rows; }
    size_t postRowCount() const { return m_postRows; }
    // The post's index in _newsfeeds_, or -1 for the header and rows out of range.
    int feedIndexOfRow(size_t row) const;
    int32_t renderTime() const { return m_renderTime; }
    const Rect& backArea() const { return m_backArea; }
    // The height of the owner's profile text as the header lays it out.
    float profileTextHeight() const { return m_profileTextHeight; }
    const PostPanels& panels() const { return m_panels; }

private:
    // Posts whose crowd comments were released since they were measured are measured again and
    // the list redrawn in place (the profile has no pull to do it).
    void showReleasedComments();
    ProfileScene() = default;

    void addFixedLayout();
    void buildRows();
    void scrollToStart();
    // The render time and the player as the post rows show them.
    void takeViewer();
    void drawHeader(TableViewCell& cell, LmNewsFeed& header);
    void touchHeader(LmNewsFeed& header, Vec2 inCell);
    void touchPost(size_t row, LmNewsFeed& post, Vec2 inCell);
    // The author and message of a post row; false for the header and posts whose character or
    // message is missing.
    bool postOfRow(size_t row, LmAvatar*& author, LmMessage*& message) const;
    bool postOfRow(int row, LmNewsFeed*& post, LmAvatar*& avatar, LmMessage*& message) const override;
    int requestIndexOfRow(int row) const override;
    // The profile's hint requests name its owner.
    std::string hintAidOfPost(const LmNewsFeed& post) const override;
    void panelClosed() override { reloadTableView(); }
    TableView* panelTable() const override { return m_table.get(); }
    void openPhoto(const std::string& photo, int labelNumber, const std::string& shareText);

    bool m_ownProfile = false;
    RefPtr<LmAvatar> m_owner;
    std::vector<RefPtr<LmNewsFeed>> m_rows;
    std::array<int, kMaxPostRows> m_feedIndex {};
    size_t m_postRows = 0;
    int32_t m_renderTime = 0;
    WallPostCell::Viewer m_viewer;
    float m_profileTextHeight = 0;
    RefPtr<TableView> m_table;
    RefPtr<ScrollBarView> m_scrollBar;
    Rect m_backArea;
    PostPanels m_panels { *this, *this, { SceneIndexType::Profile, PostPanels::Keyboard::General, PostPanels::TouchLock::UntilKeyboard } };
};

} // namespace qh
