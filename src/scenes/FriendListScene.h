#pragma once

#include "engine/ScreenRouter.h"
#include "scenes/BaseScene.h"

#include <cstddef>

namespace qh {

// The friend list: friends and the characters not met yet.
class FriendListScene final : public BaseScene {
public:
    static constexpr int kTag = ScreenRouter::TagFriendList;
    // Builds the screen in a new scene (both tagged kTag) and sets _nowscene_.
    static RefPtr<Scene> scene();
    static RefPtr<FriendListScene> create();

    bool init() override;

private:
    FriendListScene() = default;
};

} // namespace qh
