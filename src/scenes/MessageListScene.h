#pragma once

#include "engine/ScreenRouter.h"
#include "platform/stage/TableView.h"
#include "scenes/BaseScene.h"

#include <vector>

namespace qh {

class LmNewsFeed;

// The list of chats: one row per character with its icon, name and the start of its newest
// message, unread ones highlighted. The newest conversation is at the top.
class MessageListScene final : public BaseScene, public TableViewDataSource, public TableViewDelegate {
public:
    static constexpr int kTag = ScreenRouter::TagMessageList;
    static constexpr int kTableTag = 234242;
    static constexpr float kRowHeight = 160;
    static constexpr int kPreviewCharacters = 17;

    static RefPtr<Scene> scene();
    static RefPtr<MessageListScene> create();

    bool init() override;
    void reloadTableView() override;
    void onHeaderTap() override;
    void update(float dt) override;

    // The rows, taken from the engine's message list when the screen was built.
    void makeMessageList();
    const std::vector<RefPtr<LmNewsFeed>>& rows() const { return m_rows; }
    TableView* table() const { return m_table.get(); }
    // The text a row shows under the name.
    static std::string previewText(const LmNewsFeed& entry);

    size_t numberOfCells(TableView& table) override;
    Size cellSizeForIndex(TableView& table, size_t index) override;
    RefPtr<TableViewCell> cellAtIndex(TableView& table, size_t index) override;
    void tableCellTouched(TableView& table, TableViewCell& cell, const CellTouch& touch) override;

    ~MessageListScene() override;

private:
    MessageListScene() = default;

    std::vector<RefPtr<LmNewsFeed>> m_rows;
    RefPtr<TableView> m_table;
    bool m_opening = false;
};

} // namespace qh
