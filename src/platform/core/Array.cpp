/*
 * Keeps strong references in order and tolerates bad positions: insertion clamps to the end, while
 * removal, replacement and exchange beyond the end do nothing. Removing by object first finds its
 * position, then erases by index.
 */
#include "platform/core/Array.h"

#include <algorithm>
#include <utility>

namespace qh {

RefPtr<Array> Array::createWithCapacity(size_t capacity)
{
    auto array = create();
    array->reserve(capacity);
    return array;
}

void Array::insertObject(RefPtr<Object> object, size_t index)
{
    index = std::min(index, m_items.size());
    // With 3 elements, index 9 becomes 3 and the object is appended; later elements shift up by
    // one.
    m_items.insert(m_items.begin() + static_cast<long>(index), std::move(object));
}

void Array::removeObjectAtIndex(size_t index)
{
    if (index < m_items.size())
        m_items.erase(m_items.begin() + static_cast<long>(index));
}

bool Array::removeObject(const Object* object)
{
    long index = indexOfObject(object);
    if (index < 0)
        return false;
    removeObjectAtIndex(static_cast<size_t>(index));
    return true;
}

void Array::removeLastObject()
{
    if (!m_items.empty())
        m_items.pop_back();
}

void Array::replaceObjectAtIndex(size_t index, RefPtr<Object> object)
{
    if (index < m_items.size())
        m_items[index] = std::move(object);
}

void Array::exchangeObjectsAtIndices(size_t a, size_t b)
{
    if (a < m_items.size() && b < m_items.size())
        std::swap(m_items[a], m_items[b]);
}

long Array::indexOfObject(const Object* object) const noexcept
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        // Addresses are compared, not contents, so two strings with equal text are different
        // elements. A null argument matches the first null element.
        if (m_items[i].get() == object)
            return static_cast<long>(i);
    }
    return -1;
}

} // namespace qh
