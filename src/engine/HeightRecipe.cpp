/*
 * Turns a recipe into a height: resolve() starts from the constant and adds one term per text,
 * each measured through CellHeightMeter at its style's font size and width.
 */
#include "engine/HeightRecipe.h"

#include "engine/CellHeightMeter.h"

#include <algorithm>
#include <cmath>

namespace qh {

namespace {

struct StyleSize {
    float fontSize;
    float width;
};

// Indexed by Style, so the rows must keep that enum's order.
constexpr StyleSize kStyles[] = { { 26, 380 }, { 24, 440 }, { 26, 560 }, { 24, 380 } };

} // namespace

void HeightRecipe::addCopy(std::string text, Style style, Term term)
{
    // Held by pointer, so that the view taken below stays valid when the vector grows and moves
    // its elements.
    copies.push_back(std::make_unique<std::string>(std::move(text)));
    texts.push_back({ *copies.back(), style, term });
}

float HeightRecipe::termHeight(std::string_view text, Style style, Term term)
{
    const StyleSize& size = kStyles[static_cast<size_t>(style)];
    float h = CellHeightMeter::textHeight(text, size.fontSize, size.width);
    switch (term) {
    case Term::Height:
        return h;
    case Term::AtLeast128:
        return std::max(h + 68, 128.0f);
    case Term::Comment:
        // A text height of 60.5 gives 136; one of 40 gives 116, raised to 128.
        return std::max(std::trunc(h + 76), 128.0f);
    }
    return h;
}

float HeightRecipe::resolve() const
{
    float height = constant;
    for (const Text& text : texts)
        height += termHeight(text.view, text.style, text.term);
    return height;
}

} // namespace qh
