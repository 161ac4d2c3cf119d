#include "engine/HeightRecipe.h"

#include "engine/CellHeightMeter.h"

#include <algorithm>
#include <cmath>

namespace qh {

float HeightRecipe::resolve() const
{
    float height = constant;
    for (const Text& text : texts) {
        float h = CellHeightMeter::textHeight(text.view, text.fontSize, text.width);
        switch (text.term) {
        case Term::Height:
            height += h;
            break;
        case Term::AtLeast128:
            height += std::max(h + 68, 128.0f);
            break;
        case Term::Comment:
            height += std::max(std::trunc(h + 76), 128.0f);
            break;
        }
    }
    return height;
}

} // namespace qh
