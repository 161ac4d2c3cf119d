/*
 * Works out from a comment's kind and the entry's state when the comment appears, with 0 standing
 * for no time. referenceTime() tries the kinds in order: below 1 counts from the post, 1 waits for
 * the correct answer, then come choices, hints and numbered answers. isVisible() compares the
 * result with now. Sums are made in 64 bits and clamped to the int 32 range.
 */
#include "engine/GayaVisibility.h"

#include "engine/LabelFlags.h"
#include "engine/LmMessageGaya.h"
#include "engine/LmNewsFeed.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace qh {

namespace {

constexpr size_t kInputTimesConsidered = 60;
constexpr int32_t kHintTimesConsidered = 20;

// Text that does not start with a number parses as 0 and gives the base time itself.
int32_t offsetFrom(int32_t base, const std::string& seconds)
{
    // The offsets come from save files: a huge one must saturate, not overflow.
    long long offset = std::clamp<long long>(std::strtoll(seconds.c_str(), nullptr, 10), std::numeric_limits<int32_t>::min(),
        std::numeric_limits<int32_t>::max());
    long long value = static_cast<long long>(base) + offset;
    return static_cast<int32_t>(std::clamp<long long>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Time of typed answer number (1-based), or 0 when it does not exist among those considered.
int32_t answerTime(const LmNewsFeed& entry, long long number)
{
    size_t considered = std::min(entry.inputTimes().size(), kInputTimesConsidered);
    if (number < 1 || static_cast<size_t>(number) > considered)
        return 0;
    return offsetFrom(entry.selecttime, entry.inputTimes()[static_cast<size_t>(number - 1)]);
}

} // namespace

int32_t GayaVisibility::referenceTime(const LmMessageGaya& comment, const LmNewsFeed& entry)
{
    if (comment.commenter == "Tutorial" && LabelFlags::isSet(FLAG_ID_DISABLE_SCENARIO))
        return 0;
    const int32_t kind = comment.kind;
    if (kind < 1) {
        long long at = static_cast<long long>(entry.posttime) + comment.delay;
        return static_cast<int32_t>(std::clamp<long long>(at, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    }
    if (kind == 1) {
        if (!entry.isCorrect)
            return 0;
        // The last time considered counts as the correct answer's: with 70 stored, the 60th. With
        // none, the number is 0 and so is the result.
        return answerTime(entry, static_cast<long long>(std::min(entry.inputTimes().size(), kInputTimesConsidered)));
    }
    // Kind 204 matches any selectIndex from 0 up, the others a single one: 203 needs selectIndex
    // 2.
    if (entry.selectIndex >= 0 && (kind == 204 || static_cast<long long>(kind) == 201LL + entry.selectIndex)) {
        long long at = static_cast<long long>(entry.selecttime) + comment.delay;
        return static_cast<int32_t>(std::clamp<long long>(at, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    }
    if (kind >= 101 && static_cast<long long>(kind) <= 100LL + entry.hintNum) {
        // The newest hint's comment takes the first request's time, kind 101 the latest one's.
        long long request = static_cast<long long>(entry.hintNum) + 101 - kind;
        // With hintNum 3, kind 103 gives request 1 and kind 101 gives request 3.
        if (request > kHintTimesConsidered || static_cast<size_t>(request) > entry.hintTimes().size())
            return 0;
        return offsetFrom(entry.selecttime, entry.hintTimes()[static_cast<size_t>(request - 1)]);
    }
    // Kind n takes the time of answer n - 1. After two wrong answers the limit is 3, so kind 3
    // appears with the second; if the second was correct the limit is 2, and kind 1 covers that
    // answer.
    long long answers = static_cast<long long>(entry.inputs().size());
    long long limit = entry.isCorrect ? answers : answers + 1;
    if (kind > limit)
        return 0;
    return answerTime(entry, static_cast<long long>(kind) - 1);
}

bool GayaVisibility::isVisible(const LmMessageGaya& comment, const LmNewsFeed& entry, int32_t now)
{
    int32_t at = referenceTime(comment, entry);
    return at != 0 && now >= at;
}

} // namespace qh
