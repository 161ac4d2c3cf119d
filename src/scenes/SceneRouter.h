#pragma once

#include "engine/ScreenRouter.h"

namespace qh {

// How the story engine reaches the screens: the screen on display is the running scene's child
// with the scene's tag; new screens are built by their factories. The game installs one at start.
class SceneRouter final : public ScreenRouter {
public:
    static SceneRouter& instance();
    // Installs the router into the engine.
    static void install();

    std::optional<int> framedScreenTag() override;
    void reloadTableView() override;
    void reloadTableView(std::string_view text) override;
    void showNewWallScene() override;
    void showNewPersonalScene() override;
    void showNewProfileScene(int argument) override;

private:
    SceneRouter() = default;
};

} // namespace qh
