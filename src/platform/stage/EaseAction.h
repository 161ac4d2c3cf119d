#pragma once

#include "platform/core/RefPtr.h"
#include "platform/stage/Action.h"

namespace qh {

enum class Easing {
    In, // starts slowly
    Out, // ends slowly
    InOut, // both
    BackOut, // overshoots a little and settles
};

// Runs an action on a curved timeline: the same duration and end, another pace.
class EaseAction final : public Action {
public:
    // rate is the power of the In, Out and InOut curves (2 = quadratic); BackOut ignores it.
    static RefPtr<EaseAction> create(RefPtr<Action> action, Easing easing, float rate = 2)
    {
        return RefPtr<EaseAction>(new EaseAction(std::move(action), easing, rate));
    }

    // The curve: 0 at 0, 1 at 1.
    static float ease(Easing easing, float rate, float t);

    void start(Node* target) override;
    void apply(float progress) override;
    void stop() override;

private:
    EaseAction(RefPtr<Action> action, Easing easing, float rate);
    RefPtr<Action> m_action;
    Easing m_easing;
    float m_rate;
};

} // namespace qh
