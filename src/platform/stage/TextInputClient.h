#pragma once

#include "platform/stage/Geometry.h"

#include <string_view>

namespace qh {

enum class KeyModifier { None, Shift };

// What receives typed text while it has the keyboard focus (the edit box being edited).
class TextInputClient {
public:
    virtual ~TextInputClient() = default;
    // Committed text from the keyboard or the input method, UTF-8.
    virtual void insertText(std::string_view text) = 0;
    // The input method's text being composed (not yet committed); empty ends the composition.
    virtual void setComposition(std::string_view text, int cursor) = 0;
    virtual void deleteBackward() = 0;
    virtual void pressReturn(KeyModifier modifier) = 0;
    // Escape, or focus taken away.
    virtual void cancelInput() = 0;
    // Where the text is, in design space (the input method puts its candidates next to it).
    virtual Rect inputRect() const = 0;
};

} // namespace qh
