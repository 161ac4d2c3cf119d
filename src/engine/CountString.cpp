#include "engine/CountString.h"

#include <string>

namespace qh {

int countString(std::string_view text, int start, std::string_view separator)
{
    if (separator.empty())
        return 0;
    std::string copy(text);
    int count = 0;
    size_t position = start < 0 ? 0 : static_cast<size_t>(start);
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

} // namespace qh
