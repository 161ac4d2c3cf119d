/*
 * Reads single values out of a save dictionary and formats numbers for writing one. The number
 * readers go through SavedValue, so they convert just as SavedRecord does.
 */
#include "engine/SaveValues.h"

#include "engine/SavedRecord.h"

#include "platform/core/String.h"

#include <charconv>

namespace qh {

int32_t saveInt(const Dictionary& dictionary, std::string_view key, int32_t fallback)
{
    return SavedValue::of(dictionary.objectForKey(key)).asInt(fallback);
}

int32_t saveTime(const Dictionary& dictionary, std::string_view key, int32_t fallback)
{
    return SavedValue::of(dictionary.objectForKey(key)).asTime(fallback);
}

std::string saveString(const Dictionary& dictionary, std::string_view key, std::string_view fallback)
{
    // A value of another type, a number included, gives the fallback and is not converted to text.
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
