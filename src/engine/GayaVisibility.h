#pragma once

#include <cstdint>

namespace qh {

class LmMessageGaya;
class LmNewsFeed;

// When a crowd comment under a wall post becomes visible: a fixed time after the post, after the
// player's n-th attempt, after a correct answer, after a choice, or as soon as a hint is asked for.
// The height measurement and the wall screen share this rule so they agree on the shown set.
class GayaVisibility {
public:
    // The moment the comment becomes visible on this entry; 0 when it cannot become visible now.
    static int32_t referenceTime(const LmMessageGaya& comment, const LmNewsFeed& entry);
    // Visible at now: a reference time exists and has passed.
    static bool isVisible(const LmMessageGaya& comment, const LmNewsFeed& entry, int32_t now);
};

} // namespace qh
