#include "engine/SaveValues.h"

#include "platform/core/Float.h"
#include "platform/core/String.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace qh {

namespace {

int32_t saturate(double value)
{
    if (std::isnan(value))
        return 0;
    value = std::trunc(value);
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

} // namespace

int32_t saveInt(const Dictionary& dictionary, std::string_view key, int32_t fallback)
{
    Object* object = dictionary.objectForKey(key);
    if (!object)
        return fallback;
    if (auto* text = objectCast<String>(object)) {
        long long value = std::strtoll(text->cString(), nullptr, 10);
        return saturate(static_cast<double>(value));
    }
    if (auto* number = objectCast<Float>(object))
        return saturate(number->doubleValue());
    return 0;
}

int32_t saveTime(const Dictionary& dictionary, std::string_view key, int32_t fallback)
{
    Object* object = dictionary.objectForKey(key);
    if (!object)
        return fallback;
    if (auto* text = objectCast<String>(object))
        return saturate(std::strtod(text->cString(), nullptr));
    if (auto* number = objectCast<Float>(object))
        return saturate(number->doubleValue());
    return 0;
}

std::string saveString(const Dictionary& dictionary, std::string_view key, std::string_view fallback)
{
    if (auto* text = dictionary.objectForKeyAs<String>(key))
        return text->value();
    return std::string(fallback);
}

std::string decimal(long long value)
{
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace qh
