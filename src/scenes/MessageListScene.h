#pragma once

#include "engine/ScreenRouter.h"
#include "scenes/BaseScene.h"

#include <cstddef>

namespace qh {

// The list of chats: each character's newest line.
class MessageListScene final : public BaseScene {
public:
    static constexpr int kTag = ScreenRouter::TagMessageList;
    // Builds the screen in a new scene (both tagged kTag) and sets _nowscene_.
    static RefPtr<Scene> scene();
    static RefPtr<MessageListScene> create();

    bool init() override;

private:
    MessageListScene() = default;
};

} // namespace qh
