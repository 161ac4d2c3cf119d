#pragma once

// Reading the values of save dictionaries: numbers are stored as strings ("%d", "%ld"); anything
// that is not a number reads as 0 and absent keys take the caller's default.

#include "platform/core/Dictionary.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qh {

// Integer value of the string (or number) under key, saturated to int 32.
int32_t saveInt(const Dictionary& dictionary, std::string_view key, int32_t fallback);
// Read as a floating value and truncated toward zero (times written as "%ld").
int32_t saveTime(const Dictionary& dictionary, std::string_view key, int32_t fallback);
// The string under key; fallback when absent or not a string.
std::string saveString(const Dictionary& dictionary, std::string_view key, std::string_view fallback = {});

// "%d" of value, as every stored number is written.
std::string decimal(long long value);

} // namespace qh
