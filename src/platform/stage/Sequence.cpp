/*
 * Steps through a list of actions with a cursor: m_index marks the current one and
 * m_currentStarted whether its start has run, so start must come before advance and rewinds both.
 */
#include "platform/stage/Sequence.h"

#include <algorithm>

namespace qh {

namespace {
float totalDuration(const std::vector<RefPtr<Action>>& actions)
{
    float sum = 0;
    for (auto& action : actions)
        sum += action ? action->duration() : 0;
    return sum;
}
} // namespace

// The base is initialised before m_actions, so the durations are summed before the vector is moved
// from. Null entries count as 0 and are then erased.
Sequence::Sequence(std::vector<RefPtr<Action>> actions)
    : Action(totalDuration(actions))
    , m_actions(std::move(actions))
{
    std::erase(m_actions, nullptr);
}

void Sequence::start(Node* target)
{
    Action::start(target);
    m_index = 0;
    m_currentStarted = false;
}

float Sequence::advance(float dt)
{
    float left = dt;
    while (m_index < m_actions.size()) {
        auto action = m_actions[m_index]; // keeps the step alive if a callback stops the sequence
        if (!m_currentStarted) {
            action->start(m_target);
            m_currentStarted = true;
        }
        left = action->advance(left);
        if (!action->isDone())
            return 0;
        action->stop();
        if (!m_target)
            return 0; // stopped from inside the step
        ++m_index;
        m_currentStarted = false;
    }
    m_done = true;
    return left;
}

void Sequence::stop()
{
    // Finished steps were already stopped in advance, so only one in progress needs it.
    if (m_currentStarted && m_index < m_actions.size())
        m_actions[m_index]->stop();
    m_currentStarted = false;
    Action::stop();
}

} // namespace qh
