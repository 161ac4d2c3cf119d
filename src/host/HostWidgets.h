#pragma once

#include "platform/core/RefPtr.h"
#include "platform/stage/Geometry.h"
#include "platform/text/TextLayout.h"

#include <string>

namespace qh {

class ColorLayer;
class Label;

// The look of the desktop platform layer's own panels (dialogs, notices, videos): flat boxes in
// the game's palette with text in one sans face.
namespace hostui {

inline constexpr const char* kFont = "Liberation Sans";
inline constexpr Color4B kVeil { 0, 0, 0, 150 };
inline constexpr Color4B kBox { 250, 250, 250, 255 };
inline constexpr Color4B kButton { 47, 96, 124, 255 };
inline constexpr Color4B kButtonPressed { 32, 68, 92, 255 };
inline constexpr Color3B kInk { 44, 52, 64 };
inline constexpr Color3B kWhite { 255, 255, 255 };

// A filled box at rect (design space) with text centred in it.
RefPtr<ColorLayer> makeButton(const Rect& rect, std::string text, float fontSize = 28);
// Text wrapped and centred in rect.
RefPtr<Label> makeText(const Rect& rect, std::string text, float fontSize, Color3B colour);

} // namespace hostui
} // namespace qh
