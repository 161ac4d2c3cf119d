/*
 * Records where the target stands at the start, then places it by linear interpolation towards the
 * end position.
 */
#include "platform/stage/MoveTo.h"

#include "platform/stage/Node.h"

namespace qh {

void MoveTo::start(Node* target)
{
    Action::start(target);
    m_start = target->position();
}

void MoveTo::apply(float progress)
{
    if (m_target)
        m_target->setPosition(m_start + (m_end - m_start) * progress);
}

} // namespace qh
