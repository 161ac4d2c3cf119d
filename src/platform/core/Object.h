#pragma once

#include "platform/core/Ref.h"
#include "platform/core/RefPtr.h"

namespace qh {

enum class ObjectKind : uint8_t {
    Other,
    String,
    Float,
    Bool,
    Array,
    Dictionary,
};

// Base of every engine object that can sit in an Array or a Dictionary. The kind is a field, not
// a virtual call: save texts and casts ask it for every value they touch.
class Object : public Ref {
public:
    ObjectKind kind() const noexcept { return m_kind; }

protected:
    Object() = default;
    explicit Object(ObjectKind kind) noexcept
        : m_kind(kind)
    {
    }

private:
    ObjectKind m_kind = ObjectKind::Other;
};

// Checked downcast: the value kinds are matched by kind(), anything else by dynamic_cast.
// Returns nullptr when the object is null or of another type.
template<typename T>
T* objectCast(Object* object) noexcept
{
    if (!object)
        return nullptr;
    if constexpr (requires { T::staticKind; }) {
        return object->kind() == T::staticKind ? static_cast<T*>(object) : nullptr;
    } else {
        return dynamic_cast<T*>(object);
    }
}

template<typename T>
const T* objectCast(const Object* object) noexcept
{
    return objectCast<T>(const_cast<Object*>(object));
}

template<typename T, typename U>
T* objectCast(const RefPtr<U>& object) noexcept
{
    return objectCast<T>(object.get());
}

} // namespace qh
