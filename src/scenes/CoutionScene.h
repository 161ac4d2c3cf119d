#pragma once

#include "engine/ScreenRouter.h"
#include "platform/stage/Layer.h"
#include "platform/stage/Scene.h"

namespace qh {

// The disclaimer shown before the nickname screen on a first start and after a forced reset.
class CoutionScene final : public Layer {
public:
    static constexpr int kTag = ScreenRouter::TagOther;
    // Builds the screen in a new scene; both carry kTag.
    static RefPtr<Scene> scene();
    static RefPtr<CoutionScene> create();

    bool init();

private:
    CoutionScene() = default;
};

} // namespace qh
