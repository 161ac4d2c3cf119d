#pragma once

#include "engine/ContentPool.h"
#include "platform/core/RefPtr.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qh {

// A cell height decided when the entry changed, with its text layouts left for the first read:
// which prepared texts to measure in which style, and how each adds to the height. Resolving it
// later gives exactly the height measuring at once would have given, because everything that
// depends on the moment (visible comments, the player's name, flags) is fixed in the recipe.
// Entries keep it packed, as a PendingHeight.
struct HeightRecipe {
    enum class Term : uint8_t {
        Height,     // adds the text's height
        AtLeast128, // adds max(height + 68, 128): a chosen option on a wall post
        Comment,    // adds max(integer part of (height + 76), 128): a crowd comment
    };
    // The font sizes and widths texts are measured at.
    enum class Style : uint8_t {
        Private,       // 26 / 380
        Comment,       // 24 / 440: wall options and crowd comments
        Post,          // 26 / 560
        RestoredReply, // 24 / 380
    };
    struct Text {
        // A view into the content pool below, or into one of the recipe's copies.
        std::string_view view;
        Style style = Style::Private;
        Term term = Term::Height;
    };

    float constant = 0;
    std::vector<Text> texts;
    // Keeps the content texts alive.
    RefPtr<ContentPool> content;
    // Texts the recipe made itself: placeholders replaced, or the entry's own text that may change.
    std::vector<std::unique_ptr<std::string>> copies;

    void addContent(std::string_view text, Style style, Term term) { texts.push_back({ text, style, term }); }
    void addCopy(std::string text, Style style, Term term);

    // Lays the texts out with the shared layout and sums the height.
    float resolve() const;
    // How one text adds to the height.
    static float termHeight(std::string_view text, Style style, Term term);
};

} // namespace qh
