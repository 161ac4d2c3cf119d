/*
 * Holds the single installed router as a plain pointer, which is never deleted here.
 */
#include "engine/ScreenRouter.h"

namespace qh {

namespace {
ScreenRouter* s_router = nullptr;
}

ScreenRouter* ScreenRouter::current()
{
    return s_router;
}

void ScreenRouter::install(ScreenRouter* router)
{
    s_router = router;
}

} // namespace qh
