#include "engine/CountString.h"

#include <cstring>
#include <string>

namespace qh {

namespace {

// The count on a text that the walk modifies: a separator found exactly at the search position
// loses its first character.
int countOnCopy(std::string copy, size_t position, std::string_view separator)
{
    int count = 0;
    for (;;) {
        size_t found = copy.find(separator, position);
        if (found == std::string::npos)
            break;
        if (found == position)
            copy.erase(position, 1);
        else
            ++count;
        position = found + separator.size();
    }
    // Unsigned on purpose: for a text shorter than the separator both sides are npos.
    if (copy.rfind(separator) == copy.size() - separator.size())
        --count;
    return count;
}

} // namespace

int countString(std::string_view text, int start, std::string_view separator)
{
    if (separator.empty())
        return 0;
    const size_t first = start < 0 ? 0 : static_cast<size_t>(start);
    if (separator.size() == 1) {
        // The usual line break, found with memchr. A break at the search position (the first
        // byte searched, or right after another break) is the case that edits the text: the
        // general walk takes it.
        const char c = separator.front();
        const char* data = text.data();
        const size_t n = text.size();
        int count = 0;
        size_t searchFrom = first;
        while (searchFrom < n) {
            const void* hit = std::memchr(data + searchFrom, c, n - searchFrom);
            if (!hit)
                break;
            size_t found = static_cast<size_t>(static_cast<const char*>(hit) - data);
            if (found == searchFrom)
                return countOnCopy(std::string(text), first, separator);
            ++count;
            searchFrom = found + 1;
        }
        // The last occurrence sits at the end exactly when the text ends with it (or is empty).
        if (n == 0 || data[n - 1] == c)
            --count;
        return count;
    }
    // Most texts never meet a separator at the search position; they need no copy.
    int count = 0;
    size_t position = first;
    for (;;) {
        size_t found = text.find(separator, position);
        if (found == std::string_view::npos)
            break;
        if (found == position)
            return countOnCopy(std::string(text), first, separator);
        ++count;
        position = found + separator.size();
    }
    if (text.rfind(separator) == text.size() - separator.size())
        --count;
    return count;
}

} // namespace qh
