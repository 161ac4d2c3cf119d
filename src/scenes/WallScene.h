#pragma once

#include "engine/ScreenRouter.h"
#include "scenes/BaseScene.h"

#include <cstddef>

namespace qh {

// The wall: every post of the story, newest first, with comments, banners and the answer panels.
class WallScene final : public BaseScene {
public:
    static constexpr int kTag = ScreenRouter::TagWall;
    // Builds the screen in a new scene (both tagged kTag) and sets _nowscene_.
    static RefPtr<Scene> scene();
    static RefPtr<WallScene> create();

    bool init() override;

private:
    WallScene() = default;
};

} // namespace qh
