/*
 * Scales a node from the values it has at start() to an end value per axis. start() must run
 * before apply(), because it records where the change begins; the create() with one scale uses it
 * for both axes.
 */
#pragma once

#include "platform/core/RefPtr.h"
#include "platform/stage/Action.h"

namespace qh {

// Changes the target's horizontal and vertical scale to the given values.
class ScaleTo final : public Action {
public:
    static RefPtr<ScaleTo> create(float duration, float scale) { return create(duration, scale, scale); }
    static RefPtr<ScaleTo> create(float duration, float scaleX, float scaleY)
    {
        return RefPtr<ScaleTo>(new ScaleTo(duration, scaleX, scaleY));
    }

    void start(Node* target) override;
    void apply(float progress) override;

private:
    ScaleTo(float duration, float scaleX, float scaleY)
        : Action(duration)
        , m_endX(scaleX)
        , m_endY(scaleY)
    {
    }
    float m_startX = 1;
    float m_startY = 1;
    float m_endX;
    float m_endY;
};

} // namespace qh
