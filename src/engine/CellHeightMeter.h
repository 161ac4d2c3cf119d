#pragma once

#include "engine/HeightRecipe.h"
#include "platform/stage/Geometry.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qh {

class LmMessage;
class PlayerName;
class LmMessageSelect;
class LmNewsFeed;

// Cell heights of story entries, measured with the shared text layout ("Courier New") so that a
// stored height and the drawn cell agree. Measuring a wall post also counts its visible crowd
// comments. Heights are computed when an entry changes, never while a table scrolls.
class CellHeightMeter {
public:
    static constexpr const char* kFontName = "Courier New";

    // Height of the entry's cell now; sets the entry's visibleGayaCount for wall posts.
    static float getCellHeightSize(const LmMessage& message, LmNewsFeed& entry);
    // The same height as a recipe whose text layouts run on first use; the comment count and
    // everything else that depends on this moment is decided now.
    static HeightRecipe cellHeightRecipe(const LmMessage& message, LmNewsFeed& entry);
    // How many of a wall post's crowd comments a measurement at now would hold (those the
    // height considers and that are released by now); differs from the entry's
    // visibleGayaCount once more have been released since it was measured.
    static int visibleCrowdComments(const LmMessage& message, const LmNewsFeed& entry, int32_t now);
    // Cell size of a private entry restored from a save: the simpler rule, without replacements.
    static Size restoredPrivateCellSize(const LmMessage& message, const LmNewsFeed& entry);
    // Its height as a recipe; the width is always 640.
    static HeightRecipe restoredPrivateRecipe(const LmMessage& message, const LmNewsFeed& entry);
    static constexpr float kRestoredWidth = 640;

    // Height of text wrapped at width.
    static float textHeight(std::string_view text, float fontSize, float width);

private:
    static HeightRecipe privateRecipe(const LmMessage& message, const LmNewsFeed& entry, PlayerName& name);
    static HeightRecipe wallRecipe(const LmMessage& message, LmNewsFeed& entry, PlayerName& name);
    static const LmMessageSelect* chosenOption(const LmMessage& message, const LmNewsFeed& entry);
};

} // namespace qh
