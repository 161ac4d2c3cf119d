#pragma once

#include <cstdint>

namespace qh::art {

struct Colour {
    uint8_t r = 0, g = 0, b = 0, a = 255;

    constexpr Colour withAlpha(uint8_t alpha) const { return {r, g, b, alpha}; }
    // Linear mix towards other; t in [0, 1].
    constexpr Colour mix(Colour other, double t) const
    {
        auto lerp = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(x + (y - x) * t + 0.5); };
        return {lerp(r, other.r), lerp(g, other.g), lerp(b, other.b), lerp(a, other.a)};
    }
    friend constexpr bool operator==(Colour, Colour) = default;
};

// The one palette every generated image draws from, so the screens share one look.
namespace palette {
inline constexpr Colour kInk {44, 52, 64};
inline constexpr Colour kInkSoft {112, 121, 133};
inline constexpr Colour kWhite {255, 255, 255};
inline constexpr Colour kPaper {250, 250, 250};      // same as the cards' colour layer
inline constexpr Colour kMist {217, 217, 217};       // same as the frame background
inline constexpr Colour kCloud {238, 240, 242};
inline constexpr Colour kLine {200, 205, 211};
inline constexpr Colour kDisabled {176, 182, 189};
inline constexpr Colour kDisabledLight {226, 228, 231};
inline constexpr Colour kPrimary {47, 96, 124};
inline constexpr Colour kPrimaryDark {32, 68, 92};
inline constexpr Colour kPrimaryLight {212, 230, 240};
inline constexpr Colour kAccent {236, 134, 80};
inline constexpr Colour kAlert {219, 68, 72};
inline constexpr Colour kSuccess {66, 168, 112};
inline constexpr Colour kRedScreen {170, 0, 8};
// The two sharing services, in their well-known colours (marks are our own).
inline constexpr Colour kChirpBlue {29, 155, 240};
inline constexpr Colour kFriendsBlue {59, 89, 152};
} // namespace palette

} // namespace qh::art
