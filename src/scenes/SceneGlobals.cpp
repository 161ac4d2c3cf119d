/*
 * Defines the values the screens share, with their starting defaults, and the functions that
 * measure the line heights and put everything back.
 */
#include "scenes/SceneGlobals.h"

#include "platform/stage/Label.h"

namespace qh {

std::vector<RefPtr<LmGayaInfo>> _gayainfos_;
RefPtr<Array> _bannerlist_;
int _smartbeat_ = 0;
int32_t _lastScheduleUpdateTime_ = 0;
int FONT_HEIGHT_SMALL = 0;
int FONT_HEIGHT_MIDDLE = 0;
int FONT_HEIGHT_MIDDLE_2 = 0;
int FONT_HEIGHT_MIDDLE_3 = 0;
float _personal_list_offset_y_ = 0;
int _personal_list_first_index_ = 0;

void measureFontHeights()
{
    auto label = Label::create("1", "Courier New", 24);
    FONT_HEIGHT_SMALL = int(label->contentSize().height);
    label->setFontSize(26);
    FONT_HEIGHT_MIDDLE = int(label->contentSize().height);
    label->setFontSize(26);
    FONT_HEIGHT_MIDDLE_2 = int(label->contentSize().height);
    label->setFontSize(28);
    FONT_HEIGHT_MIDDLE_3 = int(label->contentSize().height);
}

void resetSceneGlobals()
{
    _gayainfos_.clear();
    _bannerlist_ = nullptr;
    _smartbeat_ = 0;
    _lastScheduleUpdateTime_ = 0;
    // Layouts built after a reset read line heights of zero until measureFontHeights runs again.
    FONT_HEIGHT_SMALL = FONT_HEIGHT_MIDDLE = FONT_HEIGHT_MIDDLE_2 = FONT_HEIGHT_MIDDLE_3 = 0;
    _personal_list_offset_y_ = 0;
    _personal_list_first_index_ = 0;
}

} // namespace qh
