#pragma once

#include "platform/core/RefPtr.h"
#include "platform/stage/Action.h"

#include <initializer_list>
#include <vector>

namespace qh {

// Runs actions one after another on the same target; time left by one goes to the next.
class Sequence final : public Action {
public:
    static RefPtr<Sequence> create(std::initializer_list<RefPtr<Action>> actions)
    {
        return RefPtr<Sequence>(new Sequence(std::vector<RefPtr<Action>>(actions)));
    }
    static RefPtr<Sequence> create(std::vector<RefPtr<Action>> actions)
    {
        return RefPtr<Sequence>(new Sequence(std::move(actions)));
    }

    void start(Node* target) override;
    float advance(float dt) override;
    void apply(float) override { }
    void stop() override;

private:
    explicit Sequence(std::vector<RefPtr<Action>> actions);

    std::vector<RefPtr<Action>> m_actions;
    size_t m_index = 0;
    bool m_currentStarted = false;
};

} // namespace qh
