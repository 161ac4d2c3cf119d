/*
 * Routes each touch through a sorted list of handlers and remembers, per handler, which touch ids
 * it claimed. A begin is offered down the list until a swallowing handler claims it; later phases
 * go only to the claimants. Callbacks may register or remove handlers, so the loops walk a
 * snapshot and look each entry up again before using it. Entries hold plain pointers, so a layer
 * has to be unregistered before it is destroyed.
 */
#include "platform/stage/TouchDispatcher.h"

#include "platform/stage/Layer.h"

#include <algorithm>

namespace qh {

TouchDispatcher::Entry* TouchDispatcher::findEntry(const Layer* handler)
{
    for (auto& entry : m_entries) {
        if (entry.handler == handler)
            return &entry;
    }
    return nullptr;
}

void TouchDispatcher::addHandler(Layer* handler, int priority, SwallowTouches swallow, TouchTier tier)
{
    if (!handler)
        return;
    // Registering again moves the handler to its new place and drops the touches it had claimed,
    // so no handler is listed twice.
    removeHandler(handler);
    Entry entry { handler, priority, tier, swallow, ++m_sequence, {} };
    // Inserting before the first entry of equal or higher priority puts the newest of equals
    // first: adding 0 to a tier holding -128, 0, 5 gives -128, new 0, old 0, 5.
    auto pos = std::find_if(m_entries.begin(), m_entries.end(),
        [&](const Entry& e) { return e.tier > tier || (e.tier == tier && e.priority >= priority); });
    m_entries.insert(pos, std::move(entry));
}

void TouchDispatcher::removeHandler(Layer* handler)
{
    std::erase_if(m_entries, [handler](const Entry& e) { return e.handler == handler; });
}

bool TouchDispatcher::isRegistered(const Layer* handler) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [handler](const Entry& e) { return e.handler == handler; });
}

void TouchDispatcher::setEnabled(bool enabled)
{
    if (!enabled && m_enabled)
        cancelAll();
    m_enabled = enabled;
}

std::vector<RefPtr<Layer>> TouchDispatcher::handlersInOrder() const
{
    std::vector<RefPtr<Layer>> handlers;
    handlers.reserve(m_entries.size());
    // Each reference keeps its layer alive through the loop, even if a callback unregisters it and
    // drops the last other owner.
    for (auto& entry : m_entries)
        handlers.emplace_back(entry.handler);
    return handlers;
}

void TouchDispatcher::touchBegan(int id, Vec2 point)
{
    if (!m_enabled)
        return;
    if (m_touches.count(id))
        touchCancelled(id); // a lost end: the old touch is over
    Touch& touch = m_touches[id];
    touch = Touch { id, point, point, point };

    auto handlers = handlersInOrder();
    for (auto& handler : handlers) {
        Entry* entry = findEntry(handler.get());
        if (!entry || !handler->isVisibleOnDisplay())
            continue;
        // Read before the callback, which may remove the entry or shift the vector and leave the
        // pointer invalid.
        const SwallowTouches swallow = entry->swallow;
        Touch copy = touch;
        bool claimed = handler->onTouchBegan(copy);
        if (!claimed)
            continue;
        // A handler that claimed and then unregistered itself (a notice closed by the touch)
        // gets nothing more of the touch, but its swallowing still hides it from the rest.
        if ((entry = findEntry(handler.get())))
            entry->claimed.push_back(id);
        if (swallow == SwallowTouches::Yes)
            break;
    }
}

void TouchDispatcher::deliver(int id, Phase phase)
{
    auto it = m_touches.find(id);
    if (it == m_touches.end())
        return;
    // Copied because a callback may cancel touches and erase this map entry.
    Touch touch = it->second;
    auto handlers = handlersInOrder();
    for (auto& handler : handlers) {
        Entry* entry = findEntry(handler.get());
        if (!entry)
            continue;
        auto claim = std::find(entry->claimed.begin(), entry->claimed.end(), id);
        if (claim == entry->claimed.end())
            continue;
        // The claim goes before the callback runs, so a handler that cancels all touches from
        // inside its own end is not told about this one twice.
        if (phase != Phase::Moved)
            entry->claimed.erase(claim);
        Touch copy = touch;
        switch (phase) {
        case Phase::Moved:
            handler->onTouchMoved(copy);
            break;
        case Phase::Ended:
            handler->onTouchEnded(copy);
            break;
        case Phase::Cancelled:
            handler->onTouchCancelled(copy);
            break;
        }
    }
}

void TouchDispatcher::touchMoved(int id, Vec2 point)
{
    auto it = m_touches.find(id);
    if (it == m_touches.end())
        return;
    it->second.previousLocation = it->second.location;
    it->second.location = point;
    deliver(id, Phase::Moved);
}

void TouchDispatcher::touchEnded(int id, Vec2 point)
{
    auto it = m_touches.find(id);
    if (it == m_touches.end())
        return;
    it->second.previousLocation = it->second.location;
    it->second.location = point;
    deliver(id, Phase::Ended);
    // Erased by id, not by iterator, because a callback may already have removed the touch.
    m_touches.erase(id);
}

void TouchDispatcher::touchCancelled(int id)
{
    deliver(id, Phase::Cancelled);
    m_touches.erase(id);
}

void TouchDispatcher::cancelAll()
{
    // The ids are collected first because touchCancelled erases from the map being walked.
    std::vector<int> ids;
    for (auto& [id, touch] : m_touches)
        ids.push_back(id);
    for (int id : ids)
        touchCancelled(id);
}

} // namespace qh
