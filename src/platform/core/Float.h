#pragma once

#include "platform/core/Object.h"

namespace qh {

// Engine number object; every JSON number reads into one. Held as a double so that
// epoch times and large ids survive a round trip.
class Float final : public Object {
public:
    static constexpr ObjectKind staticKind = ObjectKind::Float;
    static RefPtr<Float> create(double value = 0) { return RefPtr<Float>(new Float(value)); }

    double doubleValue() const noexcept { return m_value; }
    float floatValue() const noexcept { return static_cast<float>(m_value); }
    // Truncates toward zero; values outside the int range saturate.
    int intValue() const noexcept;
    long long longValue() const noexcept;
    void setValue(double value) noexcept { m_value = value; }

private:
    explicit Float(double value)
        : Object(staticKind)
        , m_value(value)
    {
    }
    double m_value;
};

} // namespace qh
