#pragma once

#include "engine/ScreenRouter.h"
#include "platform/stage/TableView.h"
#include "scenes/BaseScene.h"

#include <vector>

namespace qh {

class LmNotification;

// The notices: one row per character with pending notices (a post, a comment or a message),
// oldest at the bottom. A post notice opens the profile, a message notice the chat.
class NewsScene final : public BaseScene, public TableViewDataSource, public TableViewDelegate {
public:
    static constexpr int kTag = ScreenRouter::TagNews;
    static constexpr float kRowHeight = 160;
    static constexpr int kTextCharacters = 34;
    static constexpr const char* kEmptyText = "There are no new notices.";

    static RefPtr<Scene> scene();
    static RefPtr<NewsScene> create();
    ~NewsScene() override;

    bool init() override;
    void reloadTableView() override;
    void onHeaderTap() override;

    // One row per key (display character, else character), the first notice of each.
    void initNotificationList();
    const std::vector<RefPtr<LmNotification>>& rows() const { return m_rows; }
    TableView* table() const { return m_table.get(); }
    // The row's sentence, cut as shown.
    static std::string noticeText(const LmNotification& notice);

    size_t numberOfCells(TableView& table) override;
    Size cellSizeForIndex(TableView& table, size_t index) override;
    RefPtr<TableViewCell> cellAtIndex(TableView& table, size_t index) override;
    void tableCellTouched(TableView& table, TableViewCell& cell, const CellTouch& touch) override;

private:
    NewsScene() = default;

    std::vector<RefPtr<LmNotification>> m_rows;
    RefPtr<TableView> m_table;
};

} // namespace qh
