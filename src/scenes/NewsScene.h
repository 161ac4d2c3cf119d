#pragma once

#include "engine/ScreenRouter.h"
#include "scenes/BaseScene.h"

#include <cstddef>

namespace qh {

// The notices, grouped per character.
class NewsScene final : public BaseScene {
public:
    static constexpr int kTag = ScreenRouter::TagNews;
    // Builds the screen in a new scene (both tagged kTag) and sets _nowscene_.
    static RefPtr<Scene> scene();
    static RefPtr<NewsScene> create();

    bool init() override;

private:
    NewsScene() = default;
};

} // namespace qh
