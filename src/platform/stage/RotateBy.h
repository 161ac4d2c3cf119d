#pragma once

#include "platform/core/RefPtr.h"
#include "platform/stage/Action.h"

namespace qh {

// Turns the target by an angle (degrees, clockwise) from where it stands when the action starts.
class RotateBy final : public Action {
public:
    static RefPtr<RotateBy> create(float duration, float degrees) { return RefPtr<RotateBy>(new RotateBy(duration, degrees)); }

    void start(Node* target) override;
    void apply(float progress) override;

private:
    RotateBy(float duration, float degrees)
        : Action(duration)
        , m_delta(degrees)
    {
    }
    float m_start = 0;
    float m_delta;
};

} // namespace qh
