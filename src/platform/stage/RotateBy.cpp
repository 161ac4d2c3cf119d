/*
 * Records the target's angle at start() and adds the matching share of the turn in apply().
 */
#include "platform/stage/RotateBy.h"

#include "platform/stage/Node.h"

namespace qh {

void RotateBy::start(Node* target)
{
    Action::start(target);
    m_start = target->rotation();
}

void RotateBy::apply(float progress)
{
    if (m_target)
        m_target->setRotation(m_start + m_delta * progress);
}

} // namespace qh
