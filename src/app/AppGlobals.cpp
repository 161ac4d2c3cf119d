/*
 * Defines the screen centre and the Facebook set-up flag with their launch values.
 */
#include "app/AppGlobals.h"

namespace qh {

float WIN_CENTER_X = 320;
float WIN_CENTER_Y = 480;
bool _isFacebookSdkInit_ = false;

} // namespace qh
