/*
 * Judges by the text alone, without touching the disk, whether a name may serve as a relative
 * path, and makes text fit for one log line.
 */
#include "platform/storage/PathCheck.h"

namespace qh {

const char* relativePathRefusal(std::string_view path)
{
    if (path.empty())
        return "the name is empty";
    if (path.front() == '/')
        return "an absolute path";
    for (unsigned char c : path) {
        if (c < 0x20 || c == 0x7f)
            return "a control character";
        if (c == '\\')
            return "a backslash";
    }
    size_t start = 0;
    // The <= catches a trailing slash: for "a/" start becomes 2, equal to the size, and the last
    // component is empty and refused.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view component = path.substr(start, end - start);
        if (component.empty())
            return "an empty path component";
        if (component == "." || component == "..")
            return "a \".\" or \"..\" component";
        start = end + 1;
    }
    return nullptr;
}

std::string printableForLog(std::string_view text, size_t maxBytes)
{
    std::string shown(text.substr(0, maxBytes));
    for (char& c : shown) {
        // The cast keeps UTF-8 bytes, negative where char is signed, from counting as control
        // bytes.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    if (text.size() > maxBytes)
        shown += "...";
    return shown;
}

} // namespace qh
