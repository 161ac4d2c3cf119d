#pragma once

#include "platform/core/RefPtr.h"
#include "platform/stage/Touch.h"

#include <cstdint>
#include <map>
#include <vector>

namespace qh {

class Layer;

enum class SwallowTouches { Yes, No };
// The director's overlay (drawn above the running scene) takes touches before the scene.
enum class TouchTier { Overlay, Scene };

// Targeted touch handlers. A touch that begins goes to the overlay's handlers first, then to the
// scene's; within a tier in ascending priority (-129 before -128 before 0; among equal
// priorities the one registered last first); a handler
// claims it by returning true from began and then gets its moves and end. A claiming handler
// that swallows hides the touch from the handlers after it. Handlers are kept alive while
// they are being called.
class TouchDispatcher {
public:
    void addHandler(Layer* handler, int priority, SwallowTouches swallow, TouchTier tier = TouchTier::Scene);
    void removeHandler(Layer* handler);
    bool isRegistered(const Layer* handler) const;
    // Off during slide transitions: touches are dropped and claimed ones cancelled.
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    // Points are in design coordinates.
    void touchBegan(int id, Vec2 point);
    void touchMoved(int id, Vec2 point);
    void touchEnded(int id, Vec2 point);
    void touchCancelled(int id);
    void cancelAll();

    // Handlers in dispatch order (wheel scrolling looks for the first scroll view under the mouse).
    std::vector<RefPtr<Layer>> handlersInOrder() const;
    size_t activeTouchCount() const { return m_touches.size(); }

private:
    struct Entry {
        Layer* handler = nullptr;
        int priority = 0;
        TouchTier tier = TouchTier::Scene;
        SwallowTouches swallow = SwallowTouches::Yes;
        uint64_t sequence = 0;
        std::vector<int> claimed;
    };
    enum class Phase { Moved, Ended, Cancelled };

    Entry* findEntry(const Layer* handler);
    void deliver(int id, Phase phase);

    std::vector<Entry> m_entries; // dispatch order
    std::map<int, Touch> m_touches;
    uint64_t m_sequence = 0;
    bool m_enabled = true;
};

} // namespace qh
