#pragma once

#include "engine/ScreenRouter.h"
#include "scenes/BaseScene.h"

#include <cstddef>

namespace qh {

// The private chat with the character _personalId_.
class PersonalScene final : public BaseScene {
public:
    static constexpr int kTag = ScreenRouter::TagPersonal;
    // The chat shows the newest kWindowSize entries at first.
    static constexpr size_t kWindowSize = 20;

    // Builds the screen in a new scene (both tagged kTag) and sets _nowscene_.
    static RefPtr<Scene> scene();
    static RefPtr<PersonalScene> create();

    bool init() override;
    using BaseScene::reloadTableView;
    // The story's refresh of the chat: "" after the open character changed, "NONE_TARGET_AID"
    // when only others did.
    void reloadTableView(const std::string& aid);

private:
    PersonalScene() = default;
};

} // namespace qh
