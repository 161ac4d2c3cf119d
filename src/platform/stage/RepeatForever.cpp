#include "platform/stage/RepeatForever.h"

namespace qh {

namespace {
// More runs than this in one frame means the action is (nearly) instant: the rest waits.
constexpr int kMaxRunsPerFrame = 1000;
} // namespace

void RepeatForever::start(Node* target)
{
    Action::start(target);
    m_runs = 0;
    if (m_action)
        m_action->start(target);
}

float RepeatForever::advance(float dt)
{
    if (!m_action || !m_target)
        return 0;
    RefPtr<Action> action = m_action; // alive if a callback stops this action
    float left = dt;
    for (int run = 0; run < kMaxRunsPerFrame; ++run) {
        left = action->advance(left);
        if (!action->isDone() || !m_target)
            return 0;
        ++m_runs;
        action->stop();
        action->start(m_target);
        if (action->duration() <= 0 || left <= 0)
            return 0;
    }
    return 0;
}

void RepeatForever::stop()
{
    if (m_action)
        m_action->stop();
    Action::stop();
}

} // namespace qh
