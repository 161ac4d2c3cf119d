#pragma once

#include "platform/core/Object.h"

#include <string_view>
#include <vector>

namespace qh {

// A cell height decided when the entry changed, with its text layouts left for the first read:
// which prepared texts to measure at which size and width, and how each adds to the height.
// Resolving it later gives exactly the height measuring at once would have given, because
// everything that depends on the moment (visible comments, the player's name, flags) is fixed
// in the recipe.
struct HeightRecipe {
    enum class Term {
        Height,        // adds the text's height
        AtLeast128,    // adds max(height + 68, 128): a chosen option on a wall post
        Comment,       // adds max(integer part of (height + 76), 128): a crowd comment
    };
    struct Text {
        // A view into the content record that owner keeps alive, or into owner itself (a string
        // object) for a text copied because placeholders changed it or it may change.
        std::string_view view;
        RefPtr<Object> owner;
        float fontSize = 0;
        float width = 0;
        Term term = Term::Height;
    };

    float constant = 0;
    std::vector<Text> texts;

    // Lays the texts out with the shared layout and sums the height.
    float resolve() const;
};

} // namespace qh
