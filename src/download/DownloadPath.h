#pragma once

#include <string>
#include <string_view>

namespace qh {

// Names that come from the content server and become both a URL path and a file path.
class DownloadPath {
public:
    // URL and relative path buffers hold 1023 bytes and the terminating zero.
    static constexpr size_t kMaxBytes = 1023;

    // Why a name may not be used below the download folder, or null when it may: a relative
    // path of plain components ("x.png", "season/x.png"); no absolute path, no "." or ".."
    // component, no empty component, no backslash, no control byte, not longer than kMaxBytes.
    static const char* refusal(std::string_view relativeName);
    // The path for a URL: every byte but letters, digits, "-._~" and "/" percent-encoded, so a
    // name can never add a query, a fragment or an escape of its own.
    static std::string encodeForUrl(std::string_view path);
    // The name as it may appear in a log line: control bytes as "?", cut to 80 bytes.
    static std::string printable(std::string_view name);
};

} // namespace qh
