#pragma once

#include "engine/ScreenRouter.h"
#include "platform/stage/MenuItem.h"
#include "platform/stage/TableView.h"
#include "scenes/BaseScene.h"
#include "scenes/PostPanels.h"
#include "scenes/WallPostCell.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qh {

class EditBox;
class LmInPlayLayer;
class LmNewsFeed;
class ScrollBarView;

// The wall: every post of the story, newest at the top, each a card with its comments; an in-feed
// banner after every fourth post and "Load more Feeds" at the bottom while older posts remain.
// Pulling the list down past its top rebuilds it. The comment button opens the hint chooser (while
// hints remain), then the option panel or the answer panel; what the player sends is posted to
// the story's mailbox, and the story rebuilds the wall once it has carried it out.
class WallScene final : public BaseScene, public TableViewDataSource, public TableViewDelegate, private PostPanelsHost {
public:
    static constexpr int kTag = ScreenRouter::TagWall;
    static constexpr int kPostsPerPage = 10;
    static constexpr int kInPlaySlot = 999;
    static constexpr int kTextBoxTag = PostPanels::kTextBoxTag;
    static constexpr int kPanelTagBase = PostPanels::kPanelTagBase;
    static constexpr int kChosenLabelTag = PostPanels::kChosenLabelTag;
    static constexpr int kSendMenuTag = PostPanels::kSendMenuTag;
    static constexpr int kLoadMoreRowCode = 0;
    static constexpr float kPseudoRowWidth = 596;
    static constexpr float kPseudoRowHeight = 188;
    static constexpr int kAnswerLength = PostPanels::kAnswerLength;
    static constexpr int kNumericAnswerLength = PostPanels::kNumericAnswerLength;
    static constexpr float kPanelSlide = PostPanels::kPanelSlide;
    static constexpr const char* kEmptyText = "There are no new posts.";
    static constexpr const char* kLoadMoreText = "Load more Feeds";

    // Builds the screen in a new scene (both tagged kTag) and sets _nowscene_.
    static RefPtr<Scene> scene();
    static RefPtr<WallScene> create();
    ~WallScene() override;

    bool init() override;

    // ---- hooks
    // Redraws from the story records, keeping the scroll position (during the tutorial: a new wall).
    void reloadTableView() override;
    void onHeaderTap() override;
    void onReplyFocus() override;
    void onHintUpdate() override;
    void onHintCancel() override;
    void onGossipNext(LmAvatar* avatar, LmMessage* message, int choice) override;

    // ---- rows
    // _walls_ from the newest posts of the current page, oldest first, with banner and
    // load-more rows; sets _isWallMax_.
    static void buildRows();
    // Rebuilds the wall from its first page with every post measured again (after a pull).
    void refrashList();
    // Remembers how far below the top of the content the view is, for the next build.
    void keepTableScrollOffset();

    // ---- comment and reply panels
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
    // Per frame: the tutorial arrow and the pull check.
    void update(float dt) override;

    // ---- state the tests read
    TableView* table() const { return m_table.get(); }
    ScrollBarView* scrollBar() const { return m_scrollBar.get(); }
    const std::vector<int>& bannerSlots() const { return m_bannerSlots; }
    // The slot a banner row showed last, or -1.
    int bannerSlotOfRow(size_t row) const;
    // Banner rows drawn so far.
    size_t bannerCounter() const { return m_bannerCounter; }
    int32_t buildTime() const { return m_buildTime; }
    int pullThreshold() const { return m_pullThreshold; }
    bool isPanelOpen() const { return m_panels.isOpen(); }
    bool isEditing() const { return m_panels.isEditing(); }
    bool isSending() const { return m_panels.isSending(); }
    bool isTextValid() const { return m_panels.isTextValid(); }
    bool hintChooserShown() const { return m_panels.hintChooserShown(); }
    int currentRow() const { return m_panels.currentRow(); }
    int panelTag() const { return m_panels.panelTag(); }
    EditBox* textBox() const { return m_panels.textBox(); }
    // The option or answer panel on screen, or null.
    Layer* panel() const { return m_panels.panel(); }
    LmInPlayLayer* inPlayBanner() const { return m_inPlay.get(); }

private:
    WallScene() = default;

    void chooseBannerSlots();
    RefPtr<TableViewCell> freshCell(TableView& table, size_t index);
    void drawPseudoRow(TableViewCell& cell, const LmNewsFeed& row, size_t index);
    void drawBanner(TableViewCell& cell, size_t index);
    void touchPost(size_t row, LmNewsFeed& post, Vec2 inCell);
    void touchBanner(size_t row);
    void openProfile(const std::string& aid);
    // The post of a row of _walls_, with its character and message; false for pseudo rows and
    // posts whose character or message is missing.
    bool postOfRow(int row, LmNewsFeed*& post, LmAvatar*& avatar, LmMessage*& message) const override;
    // Requests name a wall post by its row.
    int requestIndexOfRow(int row) const override { return row; }
    std::string hintAidOfPost(const LmNewsFeed& post) const override;
    void panelClosed() override { reloadTableView(); }
    TableView* panelTable() const override { return m_table.get(); }

    int32_t m_buildTime = 0;
    // The build time and the player as the cells show them, taken at each build and reload.
    WallPostCell::Viewer m_viewer;
    RefPtr<TableView> m_table;
    RefPtr<ScrollBarView> m_scrollBar;
    int m_pullThreshold = 0;
    int m_refreshCounter = 0;
    bool m_emptyLabelShown = false;
    RefPtr<LmInPlayLayer> m_inPlay;
    std::vector<int> m_bannerSlots;
    size_t m_bannerCounter = 0;
    std::vector<int> m_rowSlots;

    PostPanels m_panels { *this, *this, PostPanels::Settings {} };
};

} // namespace qh
