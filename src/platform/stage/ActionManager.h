#pragma once

#include "platform/core/RefPtr.h"
#include "platform/stage/Action.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace qh {

class Node;

// Runs the actions of every node each frame. Targets are not retained: a node drops its
// actions when it is destroyed or cleaned up, and is paused while it is off the display.
class ActionManager {
public:
    void addAction(RefPtr<Action> action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeActionByTag(Node* target, int tag);
    void removeAllActions(Node* target);
    void removeEverything();
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    size_t actionCount(const Node* target) const;
    // Whether a target on the display has an action to advance.
    bool hasRunningActions() const;

    void update(float dt);

private:
    struct Element {
        std::vector<RefPtr<Action>> actions;
        bool paused = false;
    };

    std::unordered_map<const Node*, Element> m_elements;
    std::vector<Node*> m_order; // targets in the order their first action started
};

} // namespace qh
