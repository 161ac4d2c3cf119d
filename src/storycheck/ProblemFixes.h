#pragma once

#include "ProblemCodes.h"

#include <string_view>

namespace qh::storycheck {

// How to fix a problem, for --explain: what to change, and a small example of the text before
// and after the change.
struct CodeFix {
    std::string_view fix;
    std::string_view before;
    std::string_view after;
};

const CodeFix& codeFix(Code code);

} // namespace qh::storycheck
