/*
 * Reads and writes the story's numbered flags in one shared array, _lfg_, so a change made through
 * one method is at once visible to the others. Single flag numbers are checked against 1 to 499,
 * and slot 0 exists only so that a flag's number is also its index. Starting a story takes
 * clearAll and then setHeldFlags, in that order, because the clear also wipes the held flags.
 * toText and fromText turn the whole array into text and back, while a separate table serves name
 * lookups.
 */
#include "engine/LabelFlags.h"

#include "engine/StoryState.h"

#include <array>

namespace qh {

namespace {

// Flag n is at index n - 1, so flag 109 is entry 108. Names go by position alone: inserting or
// dropping an entry shifts the name of every later flag. The five empty entries keep the places of
// flags 113 to 117.
constexpr std::array<std::string_view, 128> kFlagNames = {
    "FLAG_ID_P_IN1", "FLAG_ID_WALL3_END", "FLAG_ID_WALL6END", "FLAG_ID_MIKI_IN1", "FLAG_ID_REMI_1AB",
    "FLAG_ID_REMI_1C", "FLAG_ID_MIKI_IN2", "FLAG_ID_REMI_IN1", "FLAG_ID_MIKI_7END", "FLAG_ID_REMI_IN2",
    "FLAG_ID_MIKI_8END", "FLAG_ID_P_IN2", "FLAG_ID_WALL8", "FLAG_ID_TAKI_IN1", "FLAG_ID_IYU_IN1",
    "FLAG_ID_TAKI_IN2", "FLAG_ID_IYU_IN2", "FLAG_ID_TAKI_1_END", "FLAG_ID_P_IN3", "FLAG_ID_WALL9",
    "FLAG_ID_WALL9_END", "FLAG_ID_WALL5_END", "FLAG_ID_SYUU_IN1", "FLAG_ID_MOYASI_3END", "FLAG_ID_SYUU_19END",
    "FLAG_ID_MOYASI_1_END", "FLAG_ID_SYUU_1_END", "FLAG_ID_P_18END", "FLAG_ID_WALL25", "FLAG_ID_WALL26_END",
    "FLAG_ID_WALL27", "FLAG_ID_WALL11", "FLAG_ID_WALL11_END", "FLAG_ID_WALL12_END", "FLAG_ID_HACK_12END",
    "FLAG_ID_MOYO_1_END", "FLAG_ID_HACK_IN1", "FLAG_ID_MINTIA_IN1", "FLAG_ID_MOSSAN_IN1", "FLAG_ID_MINTIA_IN2",
    "FLAG_ID_MOSSAN_IN2", "FLAG_ID_MINTIA_IN3", "FLAG_ID_MOSSAN_IN3", "FLAG_ID_WALL14", "FLAG_ID_WALL14_END",
    "FLAG_ID_WALL15", "FLAG_ID_P_IN4", "FLAG_ID_TORU_IN1", "FLAG_ID_TORU_IN2", "FLAG_ID_MIKI_10END",
    "FLAG_ID_TORU_2DONE", "FLAG_ID_MIKI_IN3", "FLAG_ID_TORU_IN3", "FLAG_ID_MIKI_IN4", "FLAG_ID_WALL21",
    "FLAG_ID_WALL21_END", "FLAG_ID_WALL22", "FLAG_ID_WALL22_END", "FLAG_ID_WALL23END", "FLAG_ID_REMI_IN3",
    "FLAG_ID_MIKI_1_END", "FLAG_ID_REMI_1_END", "FLAG_ID_P_IN5", "FLAG_ID_P149START", "FLAG_ID_MOYASI_IN1",
    "FLAG_ID_MOYO_IN1", "FLAG_ID_MOYO_IN1C", "FLAG_ID_MOYASI_2_END", "FLAG_ID_P_IN6", "FLAG_ID_WALL24",
    "FLAG_ID_WALL24_END", "FLAG_ID_TAKI_IN3", "FLAG_ID_IYU_IN3", "FLAG_ID_TAKI_IN4", "FLAG_ID_IYU_IN4",
    "FLAG_ID_TAKI_IN5", "FLAG_ID_IYU_IN5", "FLAG_ID_TAKI_IN6", "FLAG_ID_IYU_IN6", "FLAG_ID_WALL27",
    "FLAG_ID_WALL27_END", "FLAG_ID_P_IN8", "FLAG_ID_RURU_1_END", "FLAG_ID_SYUU_2_END", "FLAG_ID_WALL29",
    "FLAG_ID_P_IN7", "FLAG_ID_WALL30", "FLAG_ID_WALL30_END", "FLAG_ID_HACK_IN2", "FLAG_ID_MOYO_IN2",
    "FLAG_ID_HACK_IN3", "FLAG_ID_WALL31END", "FLAG_ID_HACK_1_END", "FLAG_ID_WALL32", "FLAG_ID_P_1_END",
    "FLAG_ID_MINTIA_IN4", "FLAG_ID_TAKI_TIME_END", "FLAG_ID_IYU_TIME_END", "FLAG_ID_MOSSAN_TIME_END",
    "FLAG_ID_SYUU_TIME_END", "FLAG_ID_RURU_TIME_END", "FLAG_ID_MOYO_TIME_END", "FLAG_ID_HACK_TIME_END",
    "FLAG_ID_MIKI_TIME_END", "FLAG_ID_TORU_TIME_END", "FLAG_ID_MOYASI_TIME_END", "FLAG_ID_REMI_TIME_END",
    "FLAG_ID_MINTIA_IN5",
    // 109 to 120: the flags with a fixed role in the program.
    "FLAG_ID_TUTORIAL_END", "FLAG_ID_CONGRATULATION", "FLAG_ID_WITHOUT_NOTICE", "FLAG_ID_SHARE", "", "", "", "",
    "", "FLAG_ID_RED_DISP_START", "FLAG_ID_RED_DISP_END", "FLAG_ID_DISABLE_SCENARIO",
    "FLAG_ID_P_4AB", "FLAG_ID_P_4C", "FLAG_ID_WALL10END", "FLAG_ID_WALL16END", "FLAG_ID_P_TORU_MINTIA_END",
    "FLAG_ID_WALL25END", "FLAG_ID_WALL28_END1", "FLAG_ID_WALL28_END2",
};

bool inRange(int flag)
{
    return flag >= 1 && flag < kLabelFlagCount;
}

} // namespace

bool LabelFlags::isSet(int flag)
{
    // The range test must come first, so that the array is not indexed with a bad number.
    return inRange(flag) && _lfg_[flag] != 0;
}

bool LabelFlags::set(int flag)
{
    if (!inRange(flag))
        return false;
    _lfg_[flag] = 1;
    return true;
}

void LabelFlags::clearAll()
{
    _lfg_.fill(0);
}

void LabelFlags::setHeldFlags()
{
    for (int flag = kHeldFlagFirst; flag <= kHeldFlagLast; ++flag)
        set(flag);
}

std::string LabelFlags::toText()
{
    // Position 0 belongs to no flag but is still written, which keeps position and number equal:
    // with only flag 3 set, the text begins "0001".
    std::string text(kLabelFlagCount, '0');
    for (int flag = 1; flag < kLabelFlagCount; ++flag) {
        if (_lfg_[flag])
            text[flag] = '1';
    }
    return text;
}

void LabelFlags::fromText(std::string_view text)
{
    // Clearing first means that flags past the end of a short text become 0 instead of keeping
    // their earlier value: "01" leaves only flag 1 set.
    _lfg_.fill(0);
    for (int flag = 1; flag < kLabelFlagCount && static_cast<size_t>(flag) < text.size(); ++flag)
        _lfg_[flag] = text[flag] == '1' ? 1 : 0;
}

std::string_view LabelFlags::name(int flag)
{
    // The limit is the table size and not kLabelFlagCount, because flags 129 to 499 are valid but
    // have no name here.
    if (flag < 1 || flag > static_cast<int>(kFlagNames.size()))
        return {};
    return kFlagNames[flag - 1];
}

} // namespace qh
