#pragma once

#include <cstdio>
#include <cstdlib>

namespace qh::fuzz {

// Names the broken invariant, so a crash file explains itself.
inline void checkAt(bool condition, const char* what, int line)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken at line %d: %s\n", line, what);
        std::abort();
    }
}

} // namespace qh::fuzz

#define check(condition) ::qh::fuzz::checkAt((condition), #condition, __LINE__)
