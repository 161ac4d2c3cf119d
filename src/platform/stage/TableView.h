#pragma once

#include "platform/stage/ScrollView.h"
#include "platform/stage/TableViewCell.h"

#include <vector>

namespace qh {

class TableView;

enum class FillOrder { TopDown, BottomUp };
enum class ReloadOffset { Keep, Reset };

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual size_t numberOfCells(TableView& table) = 0;
    virtual Size cellSizeForIndex(TableView& table, size_t index) = 0;
    // A filled cell for index; take a recycled one from dequeueCell() when there is one.
    virtual RefPtr<TableViewCell> cellAtIndex(TableView& table, size_t index) = 0;
};

// Where a touch ended inside a cell.
struct CellTouch {
    Vec2 location; // design space
    Vec2 inCell; // from the cell's bottom left, y up
    Vec2 fromTop; // from the cell's top left, y down
};

class TableViewDelegate : public ScrollViewDelegate {
public:
    // A tap (no drag) that began and ended on the cell.
    virtual void tableCellTouched(TableView&, TableViewCell&, const CellTouch&) { }
};

// A list of cells on a scroll view. Only the cells in view exist; cells that scroll out are
// kept for reuse. Vertical tables fill from the top (index 0 at the top) or from the bottom.
class TableView final : public ScrollView {
public:
    // Neither is retained; the owner outlives the table or clears them.
    static RefPtr<TableView> create(TableViewDataSource* dataSource, Size viewSize);

    void setDataSource(TableViewDataSource* dataSource) { m_dataSource = dataSource; }
    void setTableDelegate(TableViewDelegate* delegate);
    void setFillOrder(FillOrder order) { m_fillOrder = order; }
    FillOrder fillOrder() const { return m_fillOrder; }

    // Asks the data source again. Reset shows the start (the top of a vertical table); Keep
    // leaves the offset exactly as it was. The first load always shows the start.
    void reloadData(ReloadOffset offset = ReloadOffset::Reset);
    // A recycled cell, or null.
    RefPtr<TableViewCell> dequeueCell();
    // The shown cell for index, or null when it is not in view.
    RefPtr<TableViewCell> cellAtIndex(size_t index) const;
    // Asks the data source for a fresh cell at index if it is in view.
    void updateCellAtIndex(size_t index);
    size_t numberOfCells() const { return m_offsets.empty() ? 0 : m_offsets.size() - 1; }
    // The rectangle of the cell in the container's space.
    Rect cellRect(size_t index) const;
    const std::vector<RefPtr<TableViewCell>>& visibleCells() const { return m_used; }

    void onTouchEnded(Touch& touch) override;

protected:
    void didScroll() override;

private:
    explicit TableView(Size viewSize);
    bool vertical() const { return direction() != ScrollDirection::Horizontal; }
    void layoutCells();
    std::optional<size_t> indexAt(float along) const;
    void recycle(size_t usedIndex);

    TableViewDataSource* m_dataSource = nullptr;
    TableViewDelegate* m_tableDelegate = nullptr;
    FillOrder m_fillOrder = FillOrder::TopDown;
    std::vector<float> m_offsets; // start of each cell along the axis, from the fill start; last = total
    std::vector<RefPtr<TableViewCell>> m_used;
    std::vector<RefPtr<TableViewCell>> m_free;
    bool m_loadedOnce = false;
    bool m_reloading = false;
};

} // namespace qh
