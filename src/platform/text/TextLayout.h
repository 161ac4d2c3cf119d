#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qh {

enum class TextAlignment { Left, Center, Right };

struct TextSize {
    float width = 0;
    float height = 0;
};

// The shared text layout: labels draw with it and the story measures cell heights with it, so a
// stored height and the drawn cell always agree. Sizes are in design points.
class TextLayout {
public:
    static TextLayout& instance();

    // Size of text in font (family or PostScript name, e.g. "Courier New") at fontSize points,
    // wrapped at wrapWidth (0 = no wrapping). The height of the wrapped text.
    TextSize measure(std::string_view text, std::string_view fontName, float fontSize, float wrapWidth);
};

} // namespace qh
