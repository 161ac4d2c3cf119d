/*
 * Shows a long list with few cell nodes by keeping only those that overlap the view. reloadData
 * must run first: it asks the data source for the sizes and turns them into running sums in
 * m_offsets. Each scroll then reaches layoutCells through didScroll, which maps the view to a
 * range of indices, moves cells outside it from m_used to m_free and asks the data source for the
 * missing ones. The data source can draw on m_free through dequeueCell.
 */
#include "platform/stage/TableView.h"

#include "platform/stage/Touch.h"

#include <algorithm>

namespace qh {

RefPtr<TableView> TableView::create(TableViewDataSource* dataSource, Size viewSize)
{
    RefPtr<TableView> table(new TableView(viewSize));
    table->setDataSource(dataSource);
    return table;
}

TableView::TableView(Size viewSize)
    : ScrollView(viewSize)
{
}

// Held twice: the base class takes it as its scroll delegate, while taps need the derived type.
void TableView::setTableDelegate(TableViewDelegate* delegate)
{
    m_tableDelegate = delegate;
    setDelegate(delegate);
}

void TableView::recycle(size_t usedIndex)
{
    // This reference keeps the cell alive between leaving m_used and its parent and joining
    // m_free.
    RefPtr<TableViewCell> cell = m_used[usedIndex];
    m_used.erase(m_used.begin() + static_cast<std::ptrdiff_t>(usedIndex));
    cell->removeFromParent(Cleanup::No);
    cell->setIndex(TableViewCell::kNoIndex);
    m_free.push_back(std::move(cell));
}

RefPtr<TableViewCell> TableView::dequeueCell()
{
    if (m_free.empty())
        return nullptr;
    RefPtr<TableViewCell> cell = std::move(m_free.back());
    m_free.pop_back();
    return cell;
}

RefPtr<TableViewCell> TableView::cellAtIndex(size_t index) const
{
    for (auto& cell : m_used) {
        if (cell->index() == index)
            return cell;
    }
    return nullptr;
}

Rect TableView::cellRect(size_t index) const
{
    if (index >= numberOfCells())
        return {};
    float start = m_offsets[index];
    float length = m_offsets[index + 1] - start;
    float total = m_offsets.back();
    if (!vertical())
        return Rect(start, 0, length, viewSize().height);
    // Offsets count from the fill start but y runs upward, so TopDown mirrors them. Lengths 40, 60
    // and 100 give offsets 0, 40, 100, 200; cell 1 lies at y = 200 - 40 - 60 = 100, or at 40 for
    // BottomUp.
    float y = m_fillOrder == FillOrder::TopDown ? total - start - length : start;
    return Rect(0, y, viewSize().width, length);
}

std::optional<size_t> TableView::indexAt(float along) const
{
    size_t count = numberOfCells();
    if (count == 0 || along < 0 || along > m_offsets.back())
        return std::nullopt;
    // A shared edge belongs to the later cell: with offsets 0, 40, 100, 200, along = 40 gives cell
    // 1. The total, 200, would give 3 and is cut to the last cell, 2.
    auto it = std::upper_bound(m_offsets.begin(), m_offsets.end(), along);
    size_t index = static_cast<size_t>(it - m_offsets.begin());
    index = index == 0 ? 0 : index - 1;
    return std::min(index, count - 1);
}

void TableView::reloadData(ReloadOffset offsetPolicy)
{
    // Holds back layoutCells while the offsets and container size are being rebuilt; the one
    // layout comes at the end.
    m_reloading = true;
    while (!m_used.empty())
        recycle(m_used.size() - 1);
    // The leading 0 makes m_offsets one longer than the cell count and keeps back() valid for an
    // empty table.
    m_offsets.assign(1, 0);
    size_t count = m_dataSource ? m_dataSource->numberOfCells(*this) : 0;
    m_offsets.reserve(count + 1);
    for (size_t i = 0; i < count; ++i) {
        Size size = m_dataSource->cellSizeForIndex(*this, i);
        // Negative lengths become 0 so that the offsets never decrease, which the binary search in
        // indexAt relies on.
        float length = std::max(0.0f, vertical() ? size.height : size.width);
        m_offsets.push_back(m_offsets.back() + length);
    }
    float total = m_offsets.back();
    setContainerSize(vertical() ? Size(viewSize().width, total) : Size(total, viewSize().height));
    if (offsetPolicy == ReloadOffset::Reset || !m_loadedOnce) {
        Vec2 start = vertical() ? Vec2(0, minContainerOffset().y) : Vec2(0, 0);
        setContentOffset(start);
    }
    m_loadedOnce = true;
    m_reloading = false;
    layoutCells();
}

void TableView::layoutCells()
{
    size_t count = numberOfCells();
    if (!m_dataSource || count == 0)
        return;
    float zoom = zoomScale() > 0 ? zoomScale() : 1;
    Vec2 offset = contentOffset();
    float total = m_offsets.back();
    float lo;
    float hi;
    if (vertical()) {
        // Turns the view's edges into unzoomed container coordinates. With view height 100, offset
        // -60 and zoom 1 they are 60 and 160; in a TopDown table of total 200 that is the range 40
        // to 140 from the top.
        float bottom = -offset.y / zoom;
        float top = (viewSize().height - offset.y) / zoom;
        if (m_fillOrder == FillOrder::TopDown) {
            lo = total - top;
            hi = total - bottom;
        } else {
            lo = bottom;
            hi = top;
        }
    } else {
        lo = -offset.x / zoom;
        hi = (viewSize().width - offset.x) / zoom;
    }
    // Content pulled past an end gives a range outside 0..total; if nothing of it remains, all
    // cells are recycled.
    lo = std::max(lo, 0.0f);
    hi = std::min(hi, total);
    if (hi <= lo) {
        while (!m_used.empty())
            recycle(m_used.size() - 1);
        return;
    }
    size_t first = indexAt(lo).value_or(0);
    size_t last = indexAt(hi).value_or(count - 1);
    // A cell that only touches the edge is not in view.
    if (last > first && m_offsets[last] >= hi)
        --last;
    // Runs backwards because recycle erases from m_used and shifts the entries behind it.
    for (size_t i = m_used.size(); i-- > 0;) {
        size_t index = m_used[i]->index();
        if (index < first || index > last)
            recycle(i);
    }
    for (size_t index = first; index <= last; ++index) {
        if (cellAtIndex(index))
            continue;
        RefPtr<TableViewCell> cell = m_dataSource->cellAtIndex(*this, index);
        // A null cell leaves a gap, and the next layout asks for that index again.
        if (!cell)
            continue;
        cell->setIndex(index);
        cell->setAnchorPoint(Vec2(0, 0));
        Rect rect = cellRect(index);
        cell->setPosition(rect.origin);
        cell->setContentSize(rect.size);
        if (cell->parent() != container()) {
            if (cell->parent())
                cell->removeFromParent(Cleanup::No);
            container()->addChild(cell);
        }
        // The data source may return a pooled cell without dequeuing it; left in m_free, it could
        // be handed out a second time while shown.
        std::erase(m_free, cell);
        m_used.push_back(cell);
    }
}

void TableView::updateCellAtIndex(size_t index)
{
    for (size_t i = 0; i < m_used.size(); ++i) {
        if (m_used[i]->index() == index) {
            recycle(i);
            break;
        }
    }
    // Only the recycled index is now missing, so layoutCells requests it afresh. Its size is not
    // asked for again; that takes reloadData.
    layoutCells();
}

void TableView::didScroll()
{
    if (!m_reloading)
        layoutCells();
    ScrollView::didScroll();
}

void TableView::onTouchEnded(Touch& touch)
{
    // Read before the base handler runs, so that nothing it does to the touch state can change the
    // answer.
    bool tap = !isTouchMoved();
    // Keeps the table alive if a callback drops the last other reference to it.
    RefPtr<TableView> keep(this);
    ScrollView::onTouchEnded(touch);
    if (!tap || !m_tableDelegate || !containsWorldPoint(touch.location))
        return;
    Vec2 end = container()->convertToNodeSpace(touch.location);
    Vec2 start = container()->convertToNodeSpace(touch.startLocation);
    for (auto& cell : m_used) {
        Rect rect = cell->boundingBox();
        if (!rect.containsPoint(end) || !rect.containsPoint(start))
            continue;
        // The delegate may reload the table and so change m_used; this reference keeps the cell
        // alive, and the return below leaves the loop before its iterator is used again.
        RefPtr<TableViewCell> touched = cell;
        Vec2 inCell = touched->convertToNodeSpace(touch.location);
        // Flips y to count from the top: in a cell 60 high, 45 from the bottom is 15 from the top.
        CellTouch where { touch.location, inCell, Vec2(inCell.x, touched->contentSize().height - inCell.y) };
        m_tableDelegate->tableCellTouched(*this, *touched, where);
        return;
    }
}

} // namespace qh
