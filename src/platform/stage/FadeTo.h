#pragma once

#include "platform/core/RefPtr.h"
#include "platform/stage/Action.h"

#include <cstdint>

namespace qh {

// Changes the target's own opacity to a value; children follow through cascading.
class FadeTo final : public Action {
public:
    static RefPtr<FadeTo> create(float duration, uint8_t opacity) { return RefPtr<FadeTo>(new FadeTo(duration, opacity)); }

    void start(Node* target) override;
    void apply(float progress) override;

private:
    FadeTo(float duration, uint8_t opacity)
        : Action(duration)
        , m_end(opacity)
    {
    }
    uint8_t m_start = 255;
    uint8_t m_end;
};

// Fades to fully opaque from the current opacity.
inline RefPtr<FadeTo> fadeIn(float duration) { return FadeTo::create(duration, 255); }
// Fades to fully transparent from the current opacity.
inline RefPtr<FadeTo> fadeOut(float duration) { return FadeTo::create(duration, 0); }

} // namespace qh
