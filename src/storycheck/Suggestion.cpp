/*
 * Finds the known name closest to a mistyped word and words the hint that offers it. closestMatch
 * first looks for a candidate that differs only in ASCII case, then measures each remaining one
 * with editDistance and keeps the nearest that allowedDistance tolerates. Its optional result goes
 * to didYouMean, which turns an absent suggestion into an empty string, so callers can append the
 * outcome to a message unconditionally.
 */
#include "Suggestion.h"

#include <algorithm>
#include <limits>

namespace qh::storycheck {

namespace {

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// Words of one or two letters tolerate no edits, since one edit could turn them into almost
// anything; "wait" tolerates one and a nine-letter word two.
size_t allowedDistance(std::string_view word)
{
    if (word.size() <= 2)
        return 0;
    if (word.size() <= 5)
        return 1;
    if (word.size() <= 9)
        return 2;
    return 3;
}

} // namespace

size_t editDistance(std::string_view a, std::string_view b)
{
    // Optimal string alignment distance over three rolling rows.
    std::vector<size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
                current[j] = std::min(current[j], before[j - 2] + 1);
        }
        // After both swaps the finished row is in previous and the oldest one becomes scratch
        // space. This is why the result is read from previous, even when a is empty.
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[b.size()];
}

std::optional<std::string> closestMatch(std::string_view word, std::span<const std::string_view> candidates)
{
    for (std::string_view c : candidates) {
        // A case difference wins over any edit distance, whatever the word's length, and the first
        // such candidate in list order is returned.
        if (c != word && equalsIgnoringCase(c, word))
            return std::string(c);
    }
    size_t best = std::numeric_limits<size_t>::max();
    std::optional<std::string> found;
    size_t limit = allowedDistance(word);
    for (std::string_view c : candidates) {
        if (c == word || c.empty())
            continue;
        size_t d = editDistance(word, c);
        // A candidate must also be long enough that the edits do not make up most of it, and
        // typos seldom touch the first letter: a different first letter allows one edit only.
        bool sameStart = word.empty() || lower(word[0]) == lower(c[0]);
        // Both lengths must permit the distance: a six-letter word allows two edits, but against a
        // five-letter candidate only one passes. The strict comparison with best keeps the earlier
        // candidate on a tie.
        if (d <= limit && d <= allowedDistance(c) && (sameStart || d == 1) && d < best) {
            best = d;
            found = std::string(c);
        }
    }
    return found;
}

std::optional<std::string> closestMatch(std::string_view word, const std::vector<std::string>& candidates)
{
    std::vector<std::string_view> views(candidates.begin(), candidates.end());
    return closestMatch(word, std::span<const std::string_view>(views));
}

std::string didYouMean(const std::optional<std::string>& suggestion)
{
    return suggestion ? "; did you mean \"" + *suggestion + "\"?" : "";
}

} // namespace qh::storycheck
