/*
 * Boxes a changeable bool as a counted object whose kind tag lets objectCast recognise it without
 * dynamic_cast; the private constructor leaves create as the way in.
 */
#pragma once

#include "platform/core/Object.h"

namespace qh {

class Bool final : public Object {
public:
    static constexpr ObjectKind staticKind = ObjectKind::Bool;
    static RefPtr<Bool> create(bool value = false) { return RefPtr<Bool>(new Bool(value)); }

    bool value() const noexcept { return m_value; }
    void setValue(bool value) noexcept { m_value = value; }

private:
    explicit Bool(bool value)
        : Object(staticKind)
        , m_value(value)
    {
    }
    bool m_value;
};

} // namespace qh
