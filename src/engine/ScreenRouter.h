#pragma once

#include <optional>
#include <string_view>

namespace qh {

// How the story engine reaches the screen on display without knowing any screen. The screens
// implement it and install it at start; with none installed every request that needs a screen
// is dropped, as while the start-up screen runs.
class ScreenRouter {
public:
    // Tags of the framed story screens (the running scene's tag and its screen layer's tag).
    enum Tag : int {
        TagWall = 37,
        TagPersonal = 39,
        TagMessageList = 40,
        TagFriendList = 41, // also the settings screen
        TagOther = 42,
        TagProfile = 43,
        TagNews = 44,
    };

    virtual ~ScreenRouter() = default;

    // The tag of the framed story screen on display (the running scene's child with the scene's
    // tag); nullopt when the scene has no such child or it is not a framed screen.
    virtual std::optional<int> framedScreenTag() = 0;
    // Asks the screen on display to redraw its table from the story records.
    virtual void reloadTableView() = 0;
    // The chat screen's reload; text is "" or "NONE_TARGET_AID".
    virtual void reloadTableView(std::string_view text) = 0;
    // Replace the running scene with a newly built screen of that kind.
    virtual void showNewWallScene() = 0;
    virtual void showNewPersonalScene() = 0;
    virtual void showNewProfileScene(int argument) = 0;

    // The installed router (not owned), or nullptr.
    static ScreenRouter* current();
    // Installs router (must outlive its use); nullptr uninstalls.
    static void install(ScreenRouter* router);
};

} // namespace qh
