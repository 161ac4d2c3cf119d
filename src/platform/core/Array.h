#pragma once

#include "platform/core/Object.h"

#include <vector>

namespace qh {

// Ordered list of engine objects; holds strong references to its elements.
class Array final : public Object {
public:
    static constexpr ObjectKind staticKind = ObjectKind::Array;
    using Storage = std::vector<RefPtr<Object>>;

    static RefPtr<Array> create() { return RefPtr<Array>(new Array); }
    static RefPtr<Array> createWithCapacity(size_t capacity);

    size_t count() const noexcept { return m_items.size(); }
    bool empty() const noexcept { return m_items.empty(); }
    // nullptr when index is out of range.
    Object* objectAtIndex(size_t index) const noexcept { return index < m_items.size() ? m_items[index].get() : nullptr; }
    template<typename T>
    T* objectAtIndexAs(size_t index) const noexcept { return objectCast<T>(objectAtIndex(index)); }
    Object* lastObject() const noexcept { return m_items.empty() ? nullptr : m_items.back().get(); }

    void addObject(RefPtr<Object> object) { m_items.push_back(std::move(object)); }
    // index is clamped to count().
    void insertObject(RefPtr<Object> object, size_t index);
    void removeObjectAtIndex(size_t index);
    // Removes the first element that is this very object; false when absent.
    bool removeObject(const Object* object);
    void removeLastObject();
    void removeAllObjects() noexcept { m_items.clear(); }
    void replaceObjectAtIndex(size_t index, RefPtr<Object> object);
    void exchangeObjectsAtIndices(size_t a, size_t b);
    // Position of this very object, or -1.
    long indexOfObject(const Object* object) const noexcept;
    bool containsObject(const Object* object) const noexcept { return indexOfObject(object) >= 0; }
    void reserve(size_t capacity) { m_items.reserve(capacity); }

    Storage::const_iterator begin() const noexcept { return m_items.begin(); }
    Storage::const_iterator end() const noexcept { return m_items.end(); }
    const Storage& items() const noexcept { return m_items; }
    Storage& items() noexcept { return m_items; }

private:
    Array()
        : Object(staticKind)
    {
    }
    Storage m_items;
};

} // namespace qh
