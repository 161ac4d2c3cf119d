#pragma once

// The 500 label flags of the story (held in _lfg_): numbers 1 to 499, set by delivered messages,
// by sharing and at the start of every story; they gate messages and open characters.

#include <string>
#include <string_view>

namespace qh {

inline constexpr int FLAG_ID_TUTORIAL_END = 109;
inline constexpr int FLAG_ID_CONGRATULATION = 110;
inline constexpr int FLAG_ID_WITHOUT_NOTICE = 111;
inline constexpr int FLAG_ID_SHARE = 112;
inline constexpr int FLAG_ID_RED_DISP_START = 118;
inline constexpr int FLAG_ID_RED_DISP_END = 119;
inline constexpr int FLAG_ID_DISABLE_SCENARIO = 120;
// Flags 113 to 117 are held set in every story.
inline constexpr int kHeldFlagFirst = 113;
inline constexpr int kHeldFlagLast = 117;

class LabelFlags {
public:
    // Numbers outside 1..499 never count as set.
    static bool isSet(int flag);
    // Numbers outside 1..499 are ignored; returns whether the number was in range.
    static bool set(int flag);
    static void clearAll();
    // Flags 113 to 117, which every new or reset story starts with.
    static void setHeldFlags();

    // 500 characters, "1" at each set flag's position, "0" elsewhere (position 0 always "0").
    static std::string toText();
    // Flag i from character i; missing characters count as "0", position 0 is ignored.
    static void fromText(std::string_view text);

    // The program's identifier of a flag ("FLAG_ID_SHARE"); "" above 128.
    static std::string_view name(int flag);
};

} // namespace qh
