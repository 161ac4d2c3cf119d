/*
 * Checks content server names before they become paths, and makes them fit for URLs and log lines;
 * the path rules and the log form come from the storage layer's helpers.
 */
#include "download/DownloadPath.h"

#include "platform/storage/PathCheck.h"

namespace qh {

const char* DownloadPath::refusal(std::string_view name)
{
    if (name.size() > kMaxBytes)
        return "the name is longer than 1023 bytes";
    return relativePathRefusal(name);
}

std::string DownloadPath::encodeForUrl(std::string_view path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(path.size());
    // Unsigned, because a negative char would give a negative index into kHex. Byte 0xC3 has
    // halves 12 and 3 and becomes "%C3".
    for (unsigned char c : path) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~' || c == '/';
        if (plain) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    return encoded;
}

std::string DownloadPath::printable(std::string_view name)
{
    return printableForLog(name);
}

} // namespace qh
