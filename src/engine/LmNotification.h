#pragma once

#include "engine/CharacterId.h"
#include "platform/core/Object.h"

#include <cstdint>
#include <string>

namespace qh {

// One line of the notification list. Building one adds 1 to _notificationNum_.
class LmNotification final : public Object {
public:
    enum Type : int32_t { TypeWall = 1, TypeMessage = 3 };

    // Without a display character the notification holds aid there too.
    LmNotification(CharacterId aid, int32_t type, bool isRead, int32_t time);
    LmNotification(CharacterId aid, int32_t type, bool isRead, int32_t time, CharacterId dispaid);

    int32_t time = 0;
    // Shared with the entries: a long story has a notice for most of its wall.
    CharacterId aid;
    CharacterId dispaid;
    int32_t type = TypeWall;
    bool isRead = false;
};

} // namespace qh
