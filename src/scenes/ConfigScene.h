#pragma once

#include "engine/ScreenRouter.h"
#include "scenes/BaseScene.h"

#include <cstddef>

namespace qh {

// The settings (shares its tag with the friend list).
class ConfigScene final : public BaseScene {
public:
    static constexpr int kTag = ScreenRouter::TagFriendList;
    // Builds the screen in a new scene (both tagged kTag) and sets _nowscene_.
    static RefPtr<Scene> scene();
    static RefPtr<ConfigScene> create();

    bool init() override;

private:
    ConfigScene() = default;
};

} // namespace qh
