#pragma once

#include "platform/core/Object.h"

#include <cstdint>
#include <string>

namespace qh {

// One comment line drawn under a post; built by the wall and profile screens while they draw a
// cell and never saved. Comments are shown in ascending time.
class LmComment final : public Object {
public:
    LmComment(int32_t time, std::string text, std::string name, std::string icon, std::string aid, int32_t lineCount, int32_t isOwn);

    int32_t time = 0;
    std::string text;
    std::string name;
    // "" = the default icon.
    std::string icon;
    // DEF_PLAYER_AID for the player; "" for a crowd commenter that is not a character.
    std::string aid;
    int32_t lineCount = 0;
    int32_t isOwn = 0;
};

} // namespace qh
