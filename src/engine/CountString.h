#pragma once

#include <string_view>

namespace qh {

// The line count kept with messages, options and crowd comments: separators counted from start,
// a separator found exactly at the search position removed instead of counted, a trailing
// separator not counted. An empty text gives -1.
int countString(std::string_view text, int start, std::string_view separator);

} // namespace qh
