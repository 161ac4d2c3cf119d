#pragma once

#include <cstdint>

namespace qh {

// Intrusive reference count for engine objects. Objects live on the main thread only,
// so the count is not atomic. Hold them with RefPtr; nobody calls retain/release by hand.
class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain() const noexcept { ++m_refCount; }
    void release() const noexcept
    {
        if (--m_refCount == 0)
            delete this;
    }
    uint32_t refCount() const noexcept { return m_refCount; }

protected:
    Ref() = default;
    virtual ~Ref() = default;

private:
    mutable uint32_t m_refCount = 0;
};

} // namespace qh
