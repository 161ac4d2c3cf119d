#pragma once

#include "platform/core/Object.h"

#include <string>
#include <string_view>

namespace qh {

// Engine string object: a byte string holding UTF-8.
class String final : public Object {
public:
    static constexpr ObjectKind staticKind = ObjectKind::String;
    static RefPtr<String> create(std::string value = {}) { return RefPtr<String>(new String(std::move(value))); }

    const std::string& value() const noexcept { return m_value; }
    std::string& value() noexcept { return m_value; }
    const char* cString() const noexcept { return m_value.c_str(); }
    size_t length() const noexcept { return m_value.size(); }
    bool empty() const noexcept { return m_value.empty(); }
    void setValue(std::string value) { m_value = std::move(value); }

    // Numeric readings of the text, as the save files store numbers ("%d", "%ld"); 0 when not a number.
    int intValue() const noexcept;
    long long longValue() const noexcept;
    double doubleValue() const noexcept;
    // True for a non-empty text whose first character is '1'-'9', 't', 'T', 'y' or 'Y'.
    bool boolValue() const noexcept;

private:
    explicit String(std::string value)
        : Object(staticKind)
        , m_value(std::move(value))
    {
    }
    std::string m_value;
};

} // namespace qh
