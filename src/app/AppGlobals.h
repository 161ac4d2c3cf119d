#pragma once

// Process-wide values the application shell sets at launch and every screen reads.

namespace qh {

// Half the visible width and height in design points (320 x 480 for the 640 x 960 design).
extern float WIN_CENTER_X;
extern float WIN_CENTER_Y;
// Whether the Facebook side has been set up in this process; false at launch.
extern bool _isFacebookSdkInit_;

} // namespace qh
