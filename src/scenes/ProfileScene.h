#pragma once

#include "engine/ScreenRouter.h"
#include "scenes/BaseScene.h"

#include <cstddef>

namespace qh {

// A character's profile page, or the player's own for DEF_PLAYER_AID.
class ProfileScene final : public BaseScene {
public:
    static constexpr int kTag = ScreenRouter::TagProfile;
    // Builds the screen in a new scene (both tagged kTag) and sets _nowscene_.
    static RefPtr<Scene> scene(int argument);
    static RefPtr<ProfileScene> create(int argument);

    bool init() override;

private:
    ProfileScene() = default;
};

} // namespace qh
