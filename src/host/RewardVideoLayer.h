#pragma once

#include "platform/stage/Layer.h"

#include <functional>

namespace qh {

class Label;

// A simulated rewarded video: a full-window modal panel counting down whole seconds of game
// time, then gone, then the completion runs. Swallows every touch while it plays.
class RewardVideoLayer : public Layer {
public:
    static constexpr int kTouchPriority = -20;

    static RefPtr<RewardVideoLayer> create(const char* provider, int seconds, std::function<void()> completed);

    int secondsLeft() const { return m_left; }
    bool onTouchBegan(Touch&) override { return true; }

private:
    RewardVideoLayer(const char* provider, int seconds, std::function<void()> completed);
    void tick();

    std::function<void()> m_completed;
    RefPtr<Label> m_count;
    int m_left;
};

} // namespace qh
