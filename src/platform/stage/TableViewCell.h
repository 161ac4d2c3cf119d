#pragma once

#include "platform/stage/Node.h"

#include <cstddef>
#include <limits>

namespace qh {

// One row of a table view; the data source fills it, the table positions and reuses it.
class TableViewCell : public Node {
public:
    static constexpr size_t kNoIndex = std::numeric_limits<size_t>::max();
    static RefPtr<TableViewCell> create() { return RefPtr<TableViewCell>(new TableViewCell); }

    size_t index() const { return m_index; }
    void setIndex(size_t index) { m_index = index; }
    // Empties a recycled cell before it is filled again.
    void reset()
    {
        removeAllChildren();
        m_index = kNoIndex;
    }

protected:
    TableViewCell() = default;

private:
    size_t m_index = kNoIndex;
};

} // namespace qh
