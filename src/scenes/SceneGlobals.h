#pragma once

// Process-wide values the screens share: filled by the start-up screen and the transitions, read
// by the list layouts. All of them live here so a test can reset them in one call.

#include "platform/core/Array.h"
#include "platform/core/Object.h"
#include "platform/core/RefPtr.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qh {

// One crowd commenter of "gayainfo.json": index counted from 1 in file order.
class LmGayaInfo final : public Object {
public:
    int index = 0;
    std::string icon;
    std::string text2;
};

// Crowd commenters, in file order.
extern std::vector<RefPtr<LmGayaInfo>> _gayainfos_;
// Banners the wall may show: dictionaries of "id", "file", "text" and "url".
extern RefPtr<Array> _bannerlist_;
// Crash-report sampling divisor from the start file.
extern int _smartbeat_;
// When the periodic driver was started (seconds).
extern int32_t _lastScheduleUpdateTime_;

// Line heights of "Courier New" at 24, 26, 26 and 28 points, as the start-up screen measured them.
extern int FONT_HEIGHT_SMALL;
extern int FONT_HEIGHT_MIDDLE;
extern int FONT_HEIGHT_MIDDLE_2;
extern int FONT_HEIGHT_MIDDLE_3;

// The chat's scroll offset and first shown entry, carried across its rebuilds.
extern float _personal_list_offset_y_;
extern int _personal_list_first_index_;

// Measures the four line heights with the shared text layout (the start-up screen's step, also
// for tests that build screens without it).
void measureFontHeights();
// Back to the values of a fresh process.
void resetSceneGlobals();

} // namespace qh
