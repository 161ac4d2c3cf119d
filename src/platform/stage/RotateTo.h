#pragma once

#include "platform/core/RefPtr.h"
#include "platform/stage/Action.h"

namespace qh {

// Turns the target to an angle (degrees, clockwise) the short way round: from 350 to 10 it turns
// 20 degrees forward, not 340 back.
class RotateTo final : public Action {
public:
    static RefPtr<RotateTo> create(float duration, float degrees) { return RefPtr<RotateTo>(new RotateTo(duration, degrees)); }

    void start(Node* target) override;
    void apply(float progress) override;

private:
    RotateTo(float duration, float degrees)
        : Action(duration)
        , m_end(degrees)
    {
    }
    float m_start = 0;
    float m_delta = 0;
    float m_end;
};

} // namespace qh
