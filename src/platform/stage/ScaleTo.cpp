/*
 * Reads both scales of the target at start() and moves each axis linearly; halfway from 1 to 3
 * gives 2.
 */
#include "platform/stage/ScaleTo.h"

#include "platform/stage/Node.h"

namespace qh {

void ScaleTo::start(Node* target)
{
    Action::start(target);
    m_startX = target->scaleX();
    m_startY = target->scaleY();
}

void ScaleTo::apply(float progress)
{
    if (!m_target)
        return;
    m_target->setScaleX(m_startX + (m_endX - m_startX) * progress);
    m_target->setScaleY(m_startY + (m_endY - m_startY) * progress);
}

} // namespace qh
