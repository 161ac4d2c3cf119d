#pragma once

#include <cairo.h>

#include <string>
#include <vector>

namespace qh::storygraph {

enum class Weight { Regular, Bold };

// Measures and wraps text with cairo's own font handling, so that the layout and the painting
// agree to the pixel.
class TextBox {
public:
    explicit TextBox(cairo_t* cr);

    void use(double size, Weight weight = Weight::Regular);
    double width(const std::string& text);
    // Words wrapped to width, at most maxLines; the last line ends with an ellipsis when text
    // is left over. Line breaks in the text are kept.
    std::vector<std::string> wrap(const std::string& text, double width, size_t maxLines);
    // One line cut with an ellipsis to fit width.
    std::string fit(const std::string& text, double width);

private:
    cairo_t* m_cr;
};

// Frees cairo's font caches and fontconfig's configuration; call once at exit, after every cairo
// object is gone, so leak checkers see a clean end.
void releaseFontCaches();

} // namespace qh::storygraph
