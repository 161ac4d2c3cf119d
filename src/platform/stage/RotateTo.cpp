/*
 * Picks a signed turn of at most 180 degrees at start(), then applies it linearly.
 */
#include "platform/stage/RotateTo.h"

#include "platform/stage/Node.h"

#include <cmath>

namespace qh {

void RotateTo::start(Node* target)
{
    Action::start(target);
    m_start = std::fmod(target->rotation(), 360.0f);
    float delta = std::fmod(m_end - m_start, 360.0f);
    // From 10 to 350 the difference of 340 becomes -20.
    if (delta > 180)
        delta -= 360;
    else if (delta < -180)
        delta += 360;
    m_delta = delta;
}

void RotateTo::apply(float progress)
{
    if (m_target)
        m_target->setRotation(m_start + m_delta * progress);
}

} // namespace qh
