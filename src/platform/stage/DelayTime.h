#pragma once

#include "platform/core/RefPtr.h"
#include "platform/stage/Action.h"

namespace qh {

// Waits; used between the steps of a sequence.
class DelayTime final : public Action {
public:
    static RefPtr<DelayTime> create(float duration) { return RefPtr<DelayTime>(new DelayTime(duration)); }
    void apply(float) override { }

private:
    explicit DelayTime(float duration)
        : Action(duration)
    {
    }
};

} // namespace qh
