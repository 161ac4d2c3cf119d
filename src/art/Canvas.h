#pragma once

#include "Palette.h"
#include "Rect.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace qh::art {

enum class Font { SansRegular, SansBold, SerifBold, MonoBold };
enum class Align { Left, Centre, Right };

// An ARGB drawing surface over cairo with the few primitives our flat artwork needs.
// Coordinates are pixels with the origin at the top left, as in the texture rectangles.
class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }
    // Raw cairo context for shapes the helpers below do not cover.
    cairo_t* cr() const { return m_cr; }

    // Source colour for the next raw cairo fill or stroke.
    void setColour(Colour c);
    // Shapes blend over what is there (alpha in c is honoured).
    void fillRect(double x, double y, double w, double h, Colour c);
    // Makes the rectangle fully transparent (not blended).
    void clearRect(const Rect& r);
    // Adds the outline to the current path; the radius is clamped to half the shorter side.
    void roundedRectPath(double x, double y, double w, double h, double radius);
    void fillRoundedRect(double x, double y, double w, double h, double radius, Colour c);
    // The stroke stays inside the rectangle, so outlines never spill into a neighbour.
    void strokeRoundedRect(double x, double y, double w, double h, double radius, double lineWidth, Colour c);
    void fillCircle(double cx, double cy, double radius, Colour c);
    void fillEllipse(double cx, double cy, double rx, double ry, Colour c);
    void strokeCircle(double cx, double cy, double radius, double lineWidth, Colour c);
    void fillPolygon(const std::vector<std::pair<double, double>>& points, Colour c);
    // Round caps, for pictograms and hand-drawn lines.
    void strokeLine(double x0, double y0, double x1, double y1, double lineWidth, Colour c);

    // Text centred vertically on cy (by the glyphs' ink); x is the left, centre or right edge.
    void text(std::string_view text, Font font, double size, Colour c, double x, double cy, Align align = Align::Centre);
    // Advance width of text on one line.
    double textWidth(std::string_view text, Font font, double size);
    // Largest size up to maxSize at which text fits maxWidth.
    double fitTextSize(std::string_view text, Font font, double maxSize, double maxWidth);

    // Paired like cairo_save / cairo_restore; clipTo narrows drawing until the next restore.
    void save();
    void restore();
    void clipTo(const Rect& r);
    // Draws another canvas scaled by scale with its top-left corner at (x, y).
    void drawCanvas(const Canvas& source, double x, double y, double scale);
    // Only the part of source is drawn; enlargements use nearest pixels so edges stay exact.
    void drawCanvasPart(const Canvas& source, const Rect& part, double x, double y, double scale);

    // Straight (not premultiplied) RGBA bytes, row by row.
    std::vector<uint8_t> rgba() const;
    // Premultiplied ARGB of one pixel, for edge bleeding and tests; coordinates must be inside.
    uint32_t pixelArgb(int x, int y) const;
    void setPixelArgb(int x, int y, uint32_t premultipliedArgb);

private:
    // The Japanese face for a text that needs it, else the font's own.
    void selectFont(Font font, double size, std::string_view text);

    int m_width;
    int m_height;
    cairo_surface_t* m_surface;
    cairo_t* m_cr;
};

// Where the fonts come from; fixed files keep the output the same on every machine.
void setFontDirectory(std::string directory);
// Empty when every font file loaded, else the first missing file.
std::string missingFontFile();

} // namespace qh::art
