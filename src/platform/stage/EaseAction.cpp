/*
 * Bends the progress of a wrapped action. The wrapper keeps the time and passes eased progress to
 * the inner apply(), so the inner action's own clock never advances.
 */
#include "platform/stage/EaseAction.h"

#include <cmath>

namespace qh {

EaseAction::EaseAction(RefPtr<Action> action, Easing easing, float rate)
    : Action(action ? action->duration() : 0)
    , m_action(std::move(action))
    , m_easing(easing)
    , m_rate(rate > 0 ? rate : 1)
{
}

float EaseAction::ease(Easing easing, float rate, float t)
{
    // Outside 0..1 the ends are exact, and pow never sees a negative base.
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    switch (easing) {
    case Easing::In:
        return std::pow(t, rate);
    case Easing::Out:
        return 1 - std::pow(1 - t, rate);
    case Easing::InOut:
        // Two mirrored halves: at rate 2, 0.25 gives 0.125 and 0.75 gives 0.875.
        return t < 0.5f ? std::pow(2 * t, rate) / 2 : 1 - std::pow(2 * (1 - t), rate) / 2;
    case Easing::BackOut: {
        constexpr float kOvershoot = 1.70158f;
        float u = t - 1;
        // Passes 1 before settling: 0.5 gives about 1.09.
        return u * u * ((kOvershoot + 1) * u + kOvershoot) + 1;
    }
    }
    return t;
}

void EaseAction::start(Node* target)
{
    Action::start(target);
    if (m_action)
        m_action->start(target);
}

void EaseAction::apply(float progress)
{
    // After stop() the target is null and nothing is applied.
    if (m_action && m_target)
        m_action->apply(ease(m_easing, m_rate, progress));
}

void EaseAction::stop()
{
    if (m_action)
        m_action->stop();
    Action::stop();
}

} // namespace qh
