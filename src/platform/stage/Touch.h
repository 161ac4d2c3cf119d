#pragma once

#include "platform/stage/Geometry.h"

namespace qh {

// One finger (or the mouse) in design coordinates.
struct Touch {
    int id = 0;
    Vec2 location;
    Vec2 previousLocation;
    Vec2 startLocation;

    Vec2 delta() const { return location - previousLocation; }
};

} // namespace qh
