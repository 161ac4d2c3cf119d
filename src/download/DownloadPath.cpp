#include "download/DownloadPath.h"

namespace qh {

const char* DownloadPath::refusal(std::string_view name)
{
    if (name.empty())
        return "the name is empty";
    if (name.size() > kMaxBytes)
        return "the name is longer than 1023 bytes";
    if (name.front() == '/')
        return "an absolute path";
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f)
            return "a control character";
        if (c == '\\')
            return "a backslash";
    }
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos)
            end = name.size();
        std::string_view component = name.substr(start, end - start);
        if (component.empty())
            return "an empty path component";
        if (component == "." || component == "..")
            return "a \".\" or \"..\" component";
        start = end + 1;
    }
    return nullptr;
}

std::string DownloadPath::encodeForUrl(std::string_view path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(path.size());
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
    constexpr size_t kShown = 80;
    std::string shown(name.substr(0, kShown));
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    if (name.size() > kShown)
        shown += "...";
    return shown;
}

} // namespace qh
