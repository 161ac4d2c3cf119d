/*
 * Ties an object's own count to pointer lifetimes: copying retains, moving transfers, and
 * destruction releases, which deletes the object when the count reaches zero. A new object starts
 * at zero, and the first RefPtr built from its raw pointer raises that to one. Further RefPtrs
 * made from the same raw pointer share the count, since it lives in the object.
 */
#pragma once

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace qh {

// Strong pointer to an intrusively counted object (see Ref). Null is a valid value.
template<typename T>
class RefPtr {
public:
    RefPtr() noexcept = default;
    RefPtr(std::nullptr_t) noexcept { }
    RefPtr(T* ptr) noexcept
        : m_ptr(ptr)
    {
        if (m_ptr)
            m_ptr->retain();
    }
    RefPtr(const RefPtr& other) noexcept
        : RefPtr(other.m_ptr)
    {
    }
    RefPtr(RefPtr&& other) noexcept
        : m_ptr(std::exchange(other.m_ptr, nullptr))
    {
    }
    template<typename U>
        requires std::is_convertible_v<U*, T*>
    RefPtr(const RefPtr<U>& other) noexcept
        : RefPtr(other.get())
    {
    }
    // Takes over the source's reference through leakRef, so the count does not change and the
    // source becomes null.
    template<typename U>
        requires std::is_convertible_v<U*, T*>
    RefPtr(RefPtr<U>&& other) noexcept
        : m_ptr(other.leakRef())
    {
    }
    ~RefPtr()
    {
        if (m_ptr)
            m_ptr->release();
    }

    // The parameter is already a copy or a moved-in value, so its destructor releases the old
    // object after the swap. Self-assignment therefore cannot drop the last reference too early.
    RefPtr& operator=(RefPtr other) noexcept
    {
        std::swap(m_ptr, other.m_ptr);
        return *this;
    }

    // Does not retain: the raw pointer is valid only while some RefPtr still holds the object.
    T* get() const noexcept { return m_ptr; }
    T* operator->() const noexcept { return m_ptr; }
    T& operator*() const noexcept { return *m_ptr; }
    explicit operator bool() const noexcept { return m_ptr != nullptr; }

    // Hands the reference to the caller; the pointer stays retained.
    [[nodiscard]] T* leakRef() noexcept { return std::exchange(m_ptr, nullptr); }
    // The temporary releases the old object after this pointer is already null, so a destructor
    // that reaches back here finds null.
    void reset() noexcept { RefPtr().swap(*this); }
    void swap(RefPtr& other) noexcept { std::swap(m_ptr, other.m_ptr); }

    friend bool operator==(const RefPtr& a, const RefPtr& b) noexcept { return a.m_ptr == b.m_ptr; }
    friend bool operator==(const RefPtr& a, const T* b) noexcept { return a.m_ptr == b; }
    friend bool operator==(const RefPtr& a, std::nullptr_t) noexcept { return a.m_ptr == nullptr; }

private:
    T* m_ptr = nullptr;
};

template<typename T, typename... Args>
RefPtr<T> makeRef(Args&&... args)
{
    return RefPtr<T>(new T(std::forward<Args>(args)...));
}

} // namespace qh

template<typename T>
struct std::hash<qh::RefPtr<T>> {
    // Hashes the address, in line with operator==, which also compares identity.
    size_t operator()(const qh::RefPtr<T>& p) const noexcept { return std::hash<T*>()(p.get()); }
};
