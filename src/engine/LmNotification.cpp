/*
 * Constructs notification lines; the shorter constructor delegates to the full one, so the count
 * rises once per construction.
 */
#include "engine/LmNotification.h"

#include "engine/StoryState.h"

namespace qh {

LmNotification::LmNotification(CharacterId aid_, int32_t type_, bool isRead_, int32_t time_)
    : LmNotification(aid_, type_, isRead_, time_, aid_)
{
}

LmNotification::LmNotification(CharacterId aid_, int32_t type_, bool isRead_, int32_t time_, CharacterId dispaid_)
    : time(time_)
    , aid(std::move(aid_))
    , dispaid(std::move(dispaid_))
    , type(type_)
    , isRead(isRead_)
{
    // Notifications created as already read count too.
    ++_notificationNum_;
}

} // namespace qh
