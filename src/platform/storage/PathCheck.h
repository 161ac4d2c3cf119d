#pragma once

#include <string>
#include <string_view>

namespace qh {

// Why a name from outside (a server, a content list) may not be used as a path below a folder
// of ours, or null when it may: a relative path of plain components ("x.png", "a/b/x.png"); no
// absolute path, no "." or ".." component, no empty component, no backslash, no control byte.
const char* relativePathRefusal(std::string_view path);

// The text as one log line may show it: control bytes as "?", cut to maxBytes (then "...").
std::string printableForLog(std::string_view text, size_t maxBytes = 80);

} // namespace qh
