#pragma once

#include "engine/ScreenRouter.h"
#include "platform/stage/TableView.h"
#include "scenes/BaseScene.h"

#include <string>

namespace qh {

// The friend list behind tab 2: friends (icon, name, "new" mark) first, then the characters not
// met yet ("???"); a character whose story is locked behind sharing shows the share banner.
class FriendListScene final : public BaseScene, public TableViewDataSource, public TableViewDelegate {
public:
    static constexpr int kTag = ScreenRouter::TagFriendList;
    static constexpr int kTableTag = 29381;
    static constexpr int kShareFlag = 112;
    static constexpr float kRowHeight = 160;
    static constexpr const char* kShareBanner = "share_unlock.png";
    static constexpr int kShareDialogZ = 12;

    static RefPtr<Scene> scene();
    static RefPtr<FriendListScene> create();
    ~FriendListScene() override;

    bool init() override;
    void reloadTableView() override;
    void onHeaderTap() override;
    void onAlertSelected(int tag, int button) override;
    void onExitTransitionStarted() override;

    // Re-orders _friends_ into friends, others, type-2 others; drops disabled characters.
    void sortFriendList();
    void onShareUnlockButton(const std::string& aid);
    TableView* table() const { return m_table.get(); }

    size_t numberOfCells(TableView& table) override;
    Size cellSizeForIndex(TableView& table, size_t index) override;
    RefPtr<TableViewCell> cellAtIndex(TableView& table, size_t index) override;
    void tableCellTouched(TableView& table, TableViewCell& cell, const CellTouch& touch) override;

private:
    FriendListScene() = default;
    bool isShareLocked(const LmAvatar& avatar) const;
    void clearNewMarks();

    RefPtr<TableView> m_table;
    size_t m_rowCount = 0;
};

} // namespace qh
