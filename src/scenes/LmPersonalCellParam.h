#pragma once

#include "platform/core/Object.h"

#include <cstdint>
#include <string>

namespace qh {

class LmNewsFeed;

// The layout of one chat row, made once per rebuild of the chat so that drawing a cell never
// measures text. Positions are y values from the bottom of the cell; -1 means the element is
// absent. Laying out also fills the entry's hit areas (photo, icon) and the icon's target id.
class LmPersonalCellParam final : public Object {
public:
    static constexpr float kTextFontSize = 26;
    static constexpr float kTextWidth = 380;
    static constexpr float kReplyY = 60;
    static constexpr float kIconSize = 80;
    static constexpr float kIconHitSize = 96;
    static constexpr float kPhotoHitTop = 62;

    // entry is the character's entry at index; name is the player's name as the bubbles show it.
    static RefPtr<LmPersonalCellParam> create(LmNewsFeed& entry, int index, const std::string& name);

    // Turns the answer's mark to read once its label flag is set or its time has come; true
    // when it changed now.
    bool refreshReadMark(int32_t now);
    bool isUnread() const { return unreadUntil != 0; }

    int index = -1;
    // 0 when the answer counts as read; otherwise the label flag (readLabel) or the time at
    // which it turns read.
    int32_t unreadUntil = 0;
    int readLabel = 0;
    std::string messageText;
    std::string replyText;
    std::string iconImage;
    std::string photoImage;
    // The row's height: the engine's stored height of the entry, which the table uses.
    float cellHeight = 0;
    float messageY = -1;
    float messageHeight = -1;
    float replyY = -1;
    float replyHeight = -1;
    float iconY = -1;
    float photoY = -1;

private:
    LmPersonalCellParam() = default;
};

} // namespace qh
