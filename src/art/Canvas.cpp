/*
 * Wraps a cairo image surface and its context in drawing calls for shapes, text, other canvases
 * and single pixels. Colours go in with straight alpha, the surface stores them premultiplied, and
 * rgba converts back for export. Text goes through selectFont, which takes its faces from one
 * FontBook shared by all canvases and loaded on first use, so the font directory must be set
 * before any text is measured or drawn. Clips and line styles stay on the context until restore,
 * so callers bracket them with save.
 */
#include "Canvas.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace qh::art {

namespace {

// Holds the font faces for the whole process. Loading is tried once, and a face that could not be
// opened stays null, which selectFont copes with.
struct FontBook {
    std::string directory = "/usr/share/fonts/truetype/liberation";
    FT_Library library = nullptr;
    // Indexed by the numeric value of Font, so the enum's values must run from 0 to 3 and each
    // needs a name in fileName.
    std::array<cairo_font_face_t*, 4> faces {};
    // The first thing that failed to load, or empty when the four Latin faces opened.
    std::string missing;
    bool loaded = false;
    // Kana, kanji and full-width forms, which the Latin faces lack; loaded when first drawn.
    std::string cjkPath = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
    cairo_font_face_t* cjk = nullptr;
    bool cjkTried = false;

    static const char* fileName(Font font)
    {
        switch (font) {
        case Font::SansRegular: return "LiberationSans-Regular.ttf";
        case Font::SansBold: return "LiberationSans-Bold.ttf";
        case Font::SerifBold: return "LiberationSerif-Bold.ttf";
        case Font::MonoBold: return "LiberationMono-Bold.ttf";
        }
        return "";
    }

    void load()
    {
        if (loaded)
            return;
        // Set before the work starts, so a failure is not tried again on each text call.
        loaded = true;
        if (FT_Init_FreeType(&library) != 0) {
            missing = "freetype";
            return;
        }
        for (int i = 0; i < 4; ++i) {
            std::string path = directory + "/" + fileName(static_cast<Font>(i));
            FT_Face face = nullptr;
            if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
                if (missing.empty())
                    missing = path;
                continue;
            }
            // The face lives for the whole run, as does the cairo face made from it.
            faces[static_cast<size_t>(i)] = cairo_ft_font_face_create_for_ft_face(face, 0);
        }
    }

    cairo_font_face_t* face(Font font)
    {
        load();
        return faces[static_cast<size_t>(font)];
    }

    cairo_font_face_t* cjkFace()
    {
        load();
        // cjkTried limits the attempt, and the message on failure, to one per run.
        if (!cjkTried && library) {
            cjkTried = true;
            FT_Face face = nullptr;
            if (FT_New_Face(library, cjkPath.c_str(), 0, &face) == 0)
                cjk = cairo_ft_font_face_create_for_ft_face(face, 0);
            else
                std::fprintf(stderr, "quietholm-artgen: no Japanese font at %s; its texts are drawn with the Latin faces\n", cjkPath.c_str());
        }
        return cjk;
    }
};

// A text with a character from U+3000 on (CJK punctuation, kana, kanji, full-width forms).
bool needsCjk(std::string_view text)
{
    // Works on UTF-8 lead bytes without decoding: 0xE3 to 0xEF start the three-byte characters
    // U+3000 to U+FFFF, and continuation bytes stay below 0xC0. U+3042 (E3 81 82) matches, the
    // euro sign (E2 82 AC) does not. Four-byte characters start at 0xF0 and are left out.
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (b >= 0xE3 && b < 0xF0)
            return true;
    }
    return false;
}

FontBook& fontBook()
{
    static FontBook book;
    return book;
}

} // namespace

// Has an effect only before the first load; after that the faces are already open.
void setFontDirectory(std::string directory)
{
    fontBook().directory = std::move(directory);
}

// Triggers the load itself, so it can be called before anything is drawn. The Japanese font is not
// covered by the result.
std::string missingFontFile()
{
    fontBook().load();
    return fontBook().missing;
}

// Members are initialised in the order the class declares them, so m_surface must be declared
// ahead of m_cr, which is created from it. Hinting and metric rounding are switched off so that
// text widths follow the size evenly, which fitTextSize and centring build on.
Canvas::Canvas(int width, int height)
    : m_width(width)
    , m_height(height)
    , m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height))
    , m_cr(cairo_create(m_surface))
{
    cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(m_cr, options);
    cairo_font_options_destroy(options);
}

Canvas::~Canvas()
{
    cairo_destroy(m_cr);
    cairo_surface_destroy(m_surface);
}

void Canvas::setColour(Colour c)
{
    cairo_set_source_rgba(m_cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

void Canvas::fillRect(double x, double y, double w, double h, Colour c)
{
    setColour(c);
    cairo_rectangle(m_cr, x, y, w, h);
    cairo_fill(m_cr);
}

// The CLEAR operator makes the pixels fully transparent, where painting a transparent colour would
// change nothing. The restore brings back normal drawing.
void Canvas::clearRect(const Rect& r)
{
    cairo_save(m_cr);
    cairo_set_operator(m_cr, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(m_cr, r.x, r.y, r.w, r.h);
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

// Leaves the path on the context for the caller to fill, stroke or clip. The radius is held
// between 0 and half the shorter side: 30 on a 100 by 40 box becomes 20. cairo_arc adds the
// straight sides between the corners by itself.
void Canvas::roundedRectPath(double x, double y, double w, double h, double radius)
{
    radius = std::max(0.0, std::min({radius, w / 2, h / 2}));
    cairo_new_sub_path(m_cr);
    cairo_arc(m_cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(m_cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
    cairo_arc(m_cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
    cairo_arc(m_cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(m_cr);
}

void Canvas::fillRoundedRect(double x, double y, double w, double h, double radius, Colour c)
{
    roundedRectPath(x, y, w, h, radius);
    setColour(c);
    cairo_fill(m_cr);
}

// Cairo centres a stroke on its path, so the path is inset by half the line width to keep the line
// inside the box. A width of 2 and radius 14 give an inset of 1 and a path radius of 13.
void Canvas::strokeRoundedRect(double x, double y, double w, double h, double radius, double lineWidth, Colour c)
{
    double half = lineWidth / 2;
    roundedRectPath(x + half, y + half, w - lineWidth, h - lineWidth, radius - half);
    setColour(c);
    cairo_set_line_width(m_cr, lineWidth);
    cairo_stroke(m_cr);
}

void Canvas::fillCircle(double cx, double cy, double radius, Colour c)
{
    cairo_new_sub_path(m_cr);
    cairo_arc(m_cr, cx, cy, radius, 0, 2 * M_PI);
    setColour(c);
    cairo_fill(m_cr);
}

// The unit circle is built under a scaled matrix. The path survives the restore, since cairo does
// not save it with the state. Both radii must be non-zero: cairo rejects a matrix it cannot invert
// and the context then stays in error.
void Canvas::fillEllipse(double cx, double cy, double rx, double ry, Colour c)
{
    cairo_save(m_cr);
    cairo_translate(m_cr, cx, cy);
    cairo_scale(m_cr, rx, ry);
    cairo_new_path(m_cr);
    cairo_arc(m_cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(m_cr);
    setColour(c);
    cairo_fill(m_cr);
}

void Canvas::strokeCircle(double cx, double cy, double radius, double lineWidth, Colour c)
{
    cairo_new_sub_path(m_cr);
    cairo_arc(m_cr, cx, cy, radius, 0, 2 * M_PI);
    setColour(c);
    cairo_set_line_width(m_cr, lineWidth);
    cairo_stroke(m_cr);
}

void Canvas::fillPolygon(const std::vector<std::pair<double, double>>& points, Colour c)
{
    if (points.empty())
        return;
    cairo_new_path(m_cr);
    cairo_move_to(m_cr, points[0].first, points[0].second);
    for (size_t i = 1; i < points.size(); ++i)
        cairo_line_to(m_cr, points[i].first, points[i].second);
    cairo_close_path(m_cr);
    setColour(c);
    cairo_fill(m_cr);
}

// The round caps reach half the line width beyond both end points.
void Canvas::strokeLine(double x0, double y0, double x1, double y1, double lineWidth, Colour c)
{
    cairo_new_path(m_cr);
    cairo_move_to(m_cr, x0, y0);
    cairo_line_to(m_cr, x1, y1);
    setColour(c);
    cairo_set_line_width(m_cr, lineWidth);
    cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(m_cr);
}

// One matching character switches the whole string to the Japanese face, whatever font was asked
// for. Without that face the Latin one is used, and without either the context keeps the face it
// has.
void Canvas::selectFont(Font font, double size, std::string_view text)
{
    cairo_font_face_t* face = needsCjk(text) ? fontBook().cjkFace() : nullptr;
    if (!face)
        face = fontBook().face(font);
    if (face)
        cairo_set_font_face(m_cr, face);
    cairo_set_font_size(m_cr, size);
}

// cy is the middle of the capitals, not the baseline: with a capital height of 16 and cy 35 the
// baseline lies at 43. Alignment uses the advance width, the same measure textWidth returns.
void Canvas::text(std::string_view text, Font font, double size, Colour c, double x, double cy, Align align)
{
    std::string s(text);
    selectFont(font, size, s);
    cairo_text_extents_t ink;
    cairo_text_extents(m_cr, s.c_str(), &ink);
    cairo_text_extents_t cap;
    cairo_text_extents(m_cr, "H", &cap);
    double left = x;
    if (align == Align::Centre)
        left = x - ink.x_advance / 2;
    else if (align == Align::Right)
        left = x - ink.x_advance;
    // Centre on the capital height so labels of different letters sit on one line.
    double baseline = cy + cap.height / 2;
    cairo_move_to(m_cr, left, baseline);
    setColour(c);
    cairo_show_text(m_cr, s.c_str());
    // Showing text leaves a current point behind; dropping it keeps the next shape from being
    // joined to the text's end.
    cairo_new_path(m_cr);
}

double Canvas::textWidth(std::string_view text, Font font, double size)
{
    std::string s(text);
    selectFont(font, size, s);
    cairo_text_extents_t ink;
    cairo_text_extents(m_cr, s.c_str(), &ink);
    return ink.x_advance;
}

// Goes down in steps of 1 and stops at 6 or just below, so a very long text can still be wider
// than maxWidth.
double Canvas::fitTextSize(std::string_view text, Font font, double maxSize, double maxWidth)
{
    double size = maxSize;
    while (size > 6 && textWidth(text, font, size) > maxWidth)
        size -= 1;
    return size;
}

void Canvas::save()
{
    cairo_save(m_cr);
}

void Canvas::restore()
{
    cairo_restore(m_cr);
}

// Intersects with the clip already in force, so it can narrow the area but not widen it; restore
// is the way back.
void Canvas::clipTo(const Rect& r)
{
    cairo_rectangle(m_cr, r.x, r.y, r.w, r.h);
    cairo_clip(m_cr);
}

void Canvas::drawCanvas(const Canvas& source, double x, double y, double scale)
{
    drawCanvasPart(source, Rect {0, 0, source.width(), source.height()}, x, y, scale);
}

void Canvas::drawCanvasPart(const Canvas& source, const Rect& part, double x, double y, double scale)
{
    cairo_surface_flush(source.m_surface);
    cairo_save(m_cr);
    cairo_translate(m_cr, x, y);
    cairo_scale(m_cr, scale, scale);
    cairo_rectangle(m_cr, 0, 0, part.w, part.h);
    cairo_clip(m_cr);
    // The offset puts the part's top left corner on the translated origin: for a part at (100, 40)
    // the source is placed at (-100, -40), and the clip hides the rest.
    cairo_set_source_surface(m_cr, source.m_surface, -part.x, -part.y);
    // The filter belongs to the pattern made by the line above, so it has to be set after it.
    // Shrinking averages pixels; at full size or larger they are kept sharp.
    cairo_pattern_set_filter(cairo_get_source(m_cr), scale < 1 ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_paint(m_cr);
    cairo_restore(m_cr);
}

std::vector<uint8_t> Canvas::rgba() const
{
    cairo_surface_flush(m_surface);
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    const int stride = cairo_image_surface_get_stride(m_surface);
    std::vector<uint8_t> out(static_cast<size_t>(m_width) * m_height * 4);
    for (int y = 0; y < m_height; ++y) {
        // Rows are found by stride, which may be larger than the width times 4.
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < m_width; ++x) {
            uint32_t p = row[x];
            uint32_t a = p >> 24;
            uint32_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            // Undoes the premultiplication with rounding: red 64 at alpha 128 gives (64 * 255 +
            // 64) / 128 = 128. Alpha 255 needs no change, and alpha 0 must be kept out of the
            // division.
            if (a != 0 && a != 255) {
                r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
                g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
                b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
            }
            uint8_t* o = &out[(static_cast<size_t>(y) * m_width + x) * 4];
            o[0] = static_cast<uint8_t>(r);
            o[1] = static_cast<uint8_t>(g);
            o[2] = static_cast<uint8_t>(b);
            o[3] = static_cast<uint8_t>(a);
        }
    }
    return out;
}

// There is no bounds check here or in setPixelArgb; the caller keeps x and y inside the canvas, as
// paintAtlas does before its bleed.
uint32_t Canvas::pixelArgb(int x, int y) const
{
    cairo_surface_flush(m_surface);
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    int stride = cairo_image_surface_get_stride(m_surface);
    return *reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4);
}

void Canvas::setPixelArgb(int x, int y, uint32_t premultipliedArgb)
{
    cairo_surface_flush(m_surface);
    unsigned char* data = cairo_image_surface_get_data(m_surface);
    int stride = cairo_image_surface_get_stride(m_surface);
    *reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4) = premultipliedArgb;
    // Tells cairo that the pixel was changed behind its back; the flush before the write finishes
    // pending drawing in the same way.
    cairo_surface_mark_dirty_rectangle(m_surface, x, y, 1, 1);
}

} // namespace qh::art
