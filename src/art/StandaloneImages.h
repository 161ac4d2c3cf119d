#pragma once

#include <memory>
#include <span>
#include <string_view>

namespace qh::art {

class Canvas;

enum class ImageLook { RedTint, TextBase, NameInput, ScrollBar, ChirpIcon, FriendsIcon, InPlayBackground, Splash, Connecting, ShareUnlock, NoFace };

// A picture the screens load by file name rather than cutting from an atlas.
struct StandaloneImage {
    std::string_view file;
    int width;
    int height;
    ImageLook look;
    int variant;             // frame number for the corner indicator
    std::string_view shows;
    std::string_view screen;
};

std::span<const StandaloneImage> standaloneImages();
std::unique_ptr<Canvas> paintStandalone(const StandaloneImage& image);

// The friend list's banner over a character locked behind sharing.
inline constexpr std::string_view kShareUnlockBanner = "share_unlock.png";

} // namespace qh::art
