#pragma once

#include "platform/core/RefPtr.h"
#include "platform/stage/Action.h"

namespace qh {

// Runs an action again and again until stopped; time left over by one run goes to the next, so
// the rhythm stays exact at any frame rate. An action that takes no time runs once per frame.
class RepeatForever final : public Action {
public:
    static RefPtr<RepeatForever> create(RefPtr<Action> action) { return RefPtr<RepeatForever>(new RepeatForever(std::move(action))); }

    void start(Node* target) override;
    float advance(float dt) override;
    void apply(float) override { }
    void stop() override;
    // Runs completed so far.
    unsigned completedRuns() const { return m_runs; }

private:
    explicit RepeatForever(RefPtr<Action> action)
        : Action(0)
        , m_action(std::move(action))
    {
    }
    RefPtr<Action> m_action;
    unsigned m_runs = 0;
};

} // namespace qh
