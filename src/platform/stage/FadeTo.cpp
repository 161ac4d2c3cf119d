/*
 * Fades a node's opacity linearly from its value at start() to m_end: from 200 to 100, progress
 * 0.25 gives 175.
 */
#include "platform/stage/FadeTo.h"

#include "platform/stage/Node.h"

#include <cmath>

namespace qh {

void FadeTo::start(Node* target)
{
    Action::start(target);
    m_start = target->opacity();
}

void FadeTo::apply(float progress)
{
    if (!m_target)
        return;
    float value = m_start + (static_cast<float>(m_end) - m_start) * progress;
    m_target->setOpacity(static_cast<uint8_t>(std::lround(value)));
}

} // namespace qh
