#pragma once

#include "Rect.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qh::art {

enum class Atlas { Parts1, Parts2, Parts3, Parts4 };

// How a cut-out is drawn; the painter for each look lives in AtlasPainter.
enum class Look {
    HeaderBar,
    FooterBar,
    TabIcon,
    TabSelected,
    TabDimmed,
    TabCover,
    BadgeDisc,
    NewMark,
    CommentActive,
    CommentAnswered,
    ShareButton,
    PersonPlaceholder,
    CheckMark,
    BackButton,
    BackButtonDisabled,
    MenuButton,
    ShareBox,
    IconFrame,
    AnswerBar,
    FieldActive,
    FieldInactive,
    SendActive,
    SendInactive,
    BubbleTop,
    BubbleBody,
    BubbleBottom,
    BubbleTailLeft,
    BubbleTailRight,
    RowTop,
    RowBottom,
    RowFill,
    MessageButton,
    ProfileFill,
    ProfileStrip,
    WideButton,
    TitleBar,
    SpinnerFrame,
    SpinnerCaption,
    ArrowDown,
    ArrowUp,
};

// Which variant of a look: the tab (0 wall .. 4 settings), the spinner frame (0..4), the bubble
// (0 the character's, 1 the player's) or the wide button (0 OK, 1 OK inactive, 2 chirp, 3 friends).
using Variant = int;

struct Cutout {
    std::string_view name;   // stable identifier, also used in cutouts.json
    Atlas atlas;
    Rect rect;               // the texture rectangle the screens cut
    Look look;
    Variant variant;
    std::string_view label;  // text drawn into the picture, if any
    std::string_view shows;  // what the picture is, for reviewers
    std::string_view screen; // the screens that cut it
    Rect design {};          // area the look is designed for when two cut-outs share one picture
};

// Every cut-out of the four atlases, in drawing order.
std::span<const Cutout> cutouts();
std::optional<Cutout> findCutout(std::string_view name);

// The area a cut-out's look is laid out in: its own rectangle unless it shares a picture.
Rect designRect(const Cutout& cutout);

// "parts1.png" .. "parts4.png".
std::string_view atlasFileName(Atlas atlas);
// Width and height that hold every rectangle of the atlas plus a 10-pixel margin.
std::pair<int, int> atlasSize(Atlas atlas);
inline constexpr Atlas kAtlases[] = {Atlas::Parts1, Atlas::Parts2, Atlas::Parts3, Atlas::Parts4};

// The table as JSON text, the form committed as content/GameImages/cutouts.json.
std::string cutoutsJson();

} // namespace qh::art
