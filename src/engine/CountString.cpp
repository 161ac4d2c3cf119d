#include "engine/CountString.h"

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
        // The usual line break, in one pass. A break at the search position (the first byte
        // searched, or right after another break) is the case that edits the text: the
        // general walk handles it.
        const char c = separator.front();
        int count = 0;
        bool previousWasBreak = true;
        for (size_t i = first; i < text.size(); ++i) {
            if (text[i] != c) {
                previousWasBreak = false;
                continue;
            }
            if (previousWasBreak)
                return countOnCopy(std::string(text), first, separator);
            previousWasBreak = true;
            ++count;
        }
        // The last occurrence sits at the end exactly when the text ends with it (or is empty).
        if (text.empty() || text.back() == c)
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
