#pragma once

#include "platform/core/Object.h"

#include <cstdint>
#include <string>

namespace qh {

// One line of the notification list. Building one adds 1 to _notificationNum_.
class LmNotification final : public Object {
public:
    enum Type : int32_t { TypeWall = 1, TypeMessage = 3 };

    // Without a display character the notification holds aid there too.
    LmNotification(std::string aid, int32_t type, bool isRead, int32_t time);
    LmNotification(std::string aid, int32_t type, bool isRead, int32_t time, std::string dispaid);

    int32_t time = 0;
    std::string aid;
    std::string dispaid;
    int32_t type = TypeWall;
    bool isRead = false;
};

} // namespace qh
