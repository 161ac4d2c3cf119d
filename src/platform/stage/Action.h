#pragma once

#include "platform/core/Ref.h"

namespace qh {

class Node;

// A change of a node over time. Time comes only from advance(dt); an action that finishes
// inside a frame hands the rest of the frame on (sequences stay exact at any frame rate).
class Action : public Ref {
public:
    static constexpr int kNoTag = -1;

    // Called when the action starts on target (by runAction or by a sequence).
    virtual void start(Node* target)
    {
        m_target = target;
        m_elapsed = 0;
        m_done = false;
    }
    // Advances by dt and returns the time left over once the action has finished (0 otherwise).
    virtual float advance(float dt);
    // Progress 0..1 applied to the target.
    virtual void apply(float progress) = 0;
    virtual void stop() { m_target = nullptr; }

    float duration() const { return m_duration; }
    bool isDone() const { return m_done; }
    Node* target() const { return m_target; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

protected:
    explicit Action(float duration)
        : m_duration(duration < 0 ? 0 : duration)
    {
    }

    Node* m_target = nullptr;
    float m_duration;
    double m_elapsed = 0;
    bool m_done = false;
    int m_tag = kNoTag;
};

} // namespace qh
