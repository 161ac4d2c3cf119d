#pragma once

#include "engine/ScreenRouter.h"
#include "platform/stage/Layer.h"
#include "platform/stage/Scene.h"

namespace qh {

// The nickname screen: a typed nickname or a social account starts the story.
class LoginScene final : public Layer {
public:
    static constexpr int kTag = ScreenRouter::TagOther;
    // Builds the screen in a new scene; both carry kTag.
    static RefPtr<Scene> scene();
    static RefPtr<LoginScene> create();

    bool init();

private:
    LoginScene() = default;
};

} // namespace qh
