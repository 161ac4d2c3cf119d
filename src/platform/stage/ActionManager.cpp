/*
 * Advances the actions of many nodes once per frame and stays consistent while callbacks add or
 * remove them. A map finds a target's list and pause flag, and a vector beside it fixes the order
 * of updating, so a target enters and leaves both together. Removal takes an action out of its
 * list before stop() runs, and update() walks copies that it checks against the live lists before
 * each advance.
 */
#include "platform/stage/ActionManager.h"

#include "platform/stage/Node.h"

#include <algorithm>

namespace qh {

void ActionManager::addAction(RefPtr<Action> action, Node* target, bool paused)
{
    if (!action || !target)
        return;
    // The paused argument counts only for a target without an entry; one already listed keeps its
    // own flag, whatever is passed.
    auto [it, inserted] = m_elements.try_emplace(target);
    if (inserted) {
        it->second.paused = paused;
        m_order.push_back(target);
    }
    it->second.actions.push_back(action);
    action->start(target);
}

void ActionManager::removeAction(Action* action)
{
    if (!action || !action->target())
        return;
    auto it = m_elements.find(action->target());
    if (it == m_elements.end())
        return;
    auto& actions = it->second.actions;
    auto pos = std::find(actions.begin(), actions.end(), action);
    if (pos == actions.end())
        return;
    // This reference keeps the action alive past erase(), which may drop the last other one, until
    // stop() has run.
    RefPtr<Action> keep = *pos;
    actions.erase(pos);
    keep->stop();
}

void ActionManager::removeActionByTag(Node* target, int tag)
{
    auto it = m_elements.find(target);
    if (it == m_elements.end())
        return;
    auto& actions = it->second.actions;
    // Takes the first match in the order of adding; further actions with the same tag stay.
    auto pos = std::find_if(actions.begin(), actions.end(), [tag](auto& a) { return a->tag() == tag; });
    if (pos == actions.end())
        return;
    RefPtr<Action> keep = *pos;
    actions.erase(pos);
    keep->stop();
}

void ActionManager::removeAllActions(Node* target)
{
    auto it = m_elements.find(target);
    if (it == m_elements.end())
        return;
    // List, map entry and order are all cleared before the first stop(), so an action added from
    // there gets a fresh entry.
    auto actions = std::move(it->second.actions);
    m_elements.erase(it);
    std::erase(m_order, target);
    for (auto& action : actions)
        action->stop();
}

void ActionManager::removeEverything()
{
    auto elements = std::move(m_elements);
    m_elements.clear();
    m_order.clear();
    for (auto& [target, element] : elements) {
        for (auto& action : element.actions)
            action->stop();
    }
}

void ActionManager::pauseTarget(Node* target)
{
    if (auto it = m_elements.find(target); it != m_elements.end())
        it->second.paused = true;
}

void ActionManager::resumeTarget(Node* target)
{
    if (auto it = m_elements.find(target); it != m_elements.end())
        it->second.paused = false;
}

size_t ActionManager::actionCount(const Node* target) const
{
    auto it = m_elements.find(target);
    return it == m_elements.end() ? 0 : it->second.actions.size();
}

bool ActionManager::hasRunningActions() const
{
    for (auto& [target, element] : m_elements) {
        if (!element.paused && !element.actions.empty())
            return true;
    }
    return false;
}

void ActionManager::update(float dt)
{
    // Every target and action stays alive for this frame, whatever the callbacks remove.
    std::vector<RefPtr<Node>> targets(m_order.begin(), m_order.end());
    for (auto& target : targets) {
        auto it = m_elements.find(target.get());
        if (it == m_elements.end() || it->second.paused)
            continue;
        // An action that a callback adds to this target from here on is not in the copy and waits
        // for the next frame.
        std::vector<RefPtr<Action>> actions = it->second.actions;
        for (auto& action : actions) {
            // Looked up again for each action: a callback may have removed or paused the target,
            // or inserted another and invalidated the iterator.
            auto current = m_elements.find(target.get());
            if (current == m_elements.end() || current->second.paused)
                break;
            auto& list = current->second.actions;
            if (std::find(list.begin(), list.end(), action) == list.end())
                continue; // stopped by an earlier callback
            action->advance(dt);
            if (action->isDone())
                removeAction(action.get());
        }
        auto after = m_elements.find(target.get());
        // Also drops an entry that was emptied between frames, since the removals of single
        // actions leave it in place.
        if (after != m_elements.end() && after->second.actions.empty()) {
            m_elements.erase(after);
            std::erase(m_order, target.get());
        }
    }
}

} // namespace qh
