#pragma once

#include "platform/core/RefPtr.h"
#include "platform/stage/Action.h"
#include "platform/stage/Geometry.h"

namespace qh {

// Moves the target in a straight line to a position in its parent's space.
class MoveTo final : public Action {
public:
    static RefPtr<MoveTo> create(float duration, Vec2 position) { return RefPtr<MoveTo>(new MoveTo(duration, position)); }

    void start(Node* target) override;
    void apply(float progress) override;

private:
    MoveTo(float duration, Vec2 position)
        : Action(duration)
        , m_end(position)
    {
    }
    Vec2 m_start;
    Vec2 m_end;
};

} // namespace qh
