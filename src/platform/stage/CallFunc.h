/*
 * An action of zero length that runs its function on the first apply() after each start().
 */
#pragma once

#include "platform/core/RefPtr.h"
#include "platform/stage/Action.h"

#include <functional>

namespace qh {

// Calls a function once, when reached; takes no time.
class CallFunc final : public Action {
public:
    static RefPtr<CallFunc> create(std::function<void()> function)
    {
        return RefPtr<CallFunc>(new CallFunc(std::move(function)));
    }

    void apply(float) override
    {
        if (m_function && !m_called) {
            // Set before the call, so an apply() made from inside the function does not call it
            // again.
            m_called = true;
            // The copy keeps the function and its captures alive if the call releases this action.
            auto function = m_function;
            function();
        }
    }
    void start(Node* target) override
    {
        Action::start(target);
        m_called = false;
    }

private:
    explicit CallFunc(std::function<void()> function)
        : Action(0)
        , m_function(std::move(function))
    {
    }
    std::function<void()> m_function;
    bool m_called = false;
};

} // namespace qh
