#pragma once

#include "engine/ScreenRouter.h"
#include "platform/stage/Layer.h"
#include "platform/stage/Scene.h"

namespace qh {

// The start-up screen: a timed chain of loading steps behind the splash, then the first story screen.
class InitScene final : public Layer {
public:
    static constexpr int kTag = ScreenRouter::TagOther;
    // Builds the screen in a new scene; both carry kTag.
    static RefPtr<Scene> scene();
    static RefPtr<InitScene> create();

    bool init();

private:
    InitScene() = default;
};

} // namespace qh
