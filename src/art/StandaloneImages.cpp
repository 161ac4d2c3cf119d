/*
 * Keeps a constant table of pictures and paints a chosen row of it onto a new canvas. A caller
 * takes a row from standaloneImages() and passes it to paintStandalone(), which sizes the canvas
 * from the row and picks the drawing by its look. The small painters above that switch get the
 * canvas by reference and layer shapes from back to front, so the order of their calls decides
 * what stays visible. Nothing is remembered from one picture to the next.
 */
#include "StandaloneImages.h"

#include "Canvas.h"
#include "Glyphs.h"
#include "Scenery.h"

#include <cairo.h>

#include <cmath>

namespace qh::art {

namespace p = palette;

namespace {

using enum ImageLook;

// Sizes follow the screens: the red tint and splash cover a 640-wide screen up to 1136 high;
// the text boxes' nine-slice insets are 10 pixels on every side; the in-play row is 640 x 160
// before its 0.93125 scale; the share icons sit in 120-point touch squares 20 points in.
constexpr StandaloneImage kImages[] = {
    {"red.png", 640, 1136, RedTint, 0, "red tint over the whole screen", "every story screen (red screen)"},
    {"img_textbase.png", 452, 74, TextBase, 0, "answer text box (nine-slice, inner 10,10,432,54)", "wall, profile, chat answer panels"},
    {"name_input.png", 586, 98, NameInput, 0, "nickname box (nine-slice, inner 10,10,566,78)", "login"},
    {"scrollbar_vertical.png", 10, 20, ScrollBar, 0, "scroll bar (nine-slice, inner 1,4,8,12)", "wall, profile, chat"},
    {"icon_twitter.png", 80, 80, ChirpIcon, 0, "chirp service mark (our own)", "settings, share dialog"},
    {"icon_facebook.png", 80, 80, FriendsIcon, 0, "friends service mark (our own)", "settings, share dialog"},
    {"inplay_bg.png", 640, 160, InPlayBackground, 0, "in-feed advert row background", "wall (in-play banner)"},
    {"lumorasplash02.png", 640, 1136, Splash, 0, "splash picture", "start-up"},
    {"connecting2+_1.png", 88, 88, Connecting, 0, "corner waiting indicator, frame 1 (rest)", "progress overlay (mode 2)"},
    {"connecting2+_2.png", 88, 88, Connecting, 1, "corner waiting indicator, frame 2", "progress overlay (mode 2)"},
    {"connecting2+_3.png", 88, 88, Connecting, 2, "corner waiting indicator, frame 3", "progress overlay (mode 2)"},
    {"connecting2+_4.png", 88, 88, Connecting, 3, "corner waiting indicator, frame 4", "progress overlay (mode 2)"},
    {"connecting2+_5.png", 88, 88, Connecting, 4, "corner waiting indicator, frame 5", "progress overlay (mode 2)"},
    {kShareUnlockBanner, 640, 158, ShareUnlock, 0, "share-to-unlock banner", "friend list"},
    {"noface.png", 180, 180, NoFace, 0, "player without an account picture", "profile, wall, chat (the player)"},
};

void textBox(Canvas& c, int w, int h)
{
    c.fillRoundedRect(1, 1, w - 2, h - 2, 10, p::kWhite);
    c.strokeRoundedRect(1, 1, w - 2, h - 2, 10, 2, Colour {168, 176, 184});
}

// Corner and glyph sizes are fractions of the side, so the mark keeps its proportions: at 80 the
// corner radius is 17.6 and the glyph is 49.6, centred on 40,40.
void serviceIcon(Canvas& c, int size, Colour fill, Glyph glyph)
{
    c.fillRoundedRect(0, 0, size, size, size * 0.22, fill);
    drawGlyph(c, glyph, size / 2.0, size / 2.0, size * 0.62, p::kWhite);
}

// Frame 0 is a plain dot; later frames push a ring outward while it fades. At scale 1, frame 1 has
// radius 17.5 and alpha 205, frame 4 radius 40 and alpha 70. With its 4-wide line that last ring
// ends at 42, inside the 44 available on an 88-pixel canvas. Frame 5 would cross the edge, and
// from frame 6 the alpha goes below zero and wraps in the cast.
void ripple(Canvas& c, double cx, double cy, double scale, int frame, Colour ink)
{
    if (frame > 0) {
        double radius = (10 + 7.5 * frame) * scale;
        c.strokeCircle(cx, cy, radius, 4 * scale, ink.withAlpha(static_cast<uint8_t>(250 - 45 * frame)));
        // At frame 1 this trailing ring would have radius 4.5 and vanish under the dot of radius
        // 8.
        if (frame > 1)
            c.strokeCircle(cx, cy, radius - 13 * scale, 2.5 * scale, ink.withAlpha(static_cast<uint8_t>(180 - 35 * frame)));
    }
    c.fillCircle(cx, cy, (frame == 0 ? 10 : 8) * scale, ink);
}

void splash(Canvas& c, int w, int h)
{
    c.fillRect(0, 0, w, h, p::kPrimaryDark);
    double cx = w / 2.0, cy = h / 2.0 - 60;
    // The emblem: a small harbour town under the moon, inside a round window.
    c.save();
    c.fillCircle(cx, cy, 200, p::kPrimary);
    // Starting a sub-path leaves no current point, so cairo_arc adds no straight line to the start
    // of the circle.
    cairo_new_sub_path(c.cr());
    // The scene ends at 196, just inside the ring stroked later at radius 200, whose 6-wide line
    // covers 197 to 203 and hides the clip's edge.
    cairo_arc(c.cr(), cx, cy, 196, 0, 2 * M_PI);
    // A cairo clip can only be narrowed, so the restore after the scene is what lets the ring and
    // the words appear outside the circle.
    cairo_clip(c.cr());
    drawSky(c, Rect {static_cast<int>(cx - 200), static_cast<int>(cy - 200), 400, 400}, p::kPrimary, p::kPrimaryDark);
    drawMoon(c, cx + 78, cy - 96, 34, Colour {246, 238, 214});
    drawTownSkyline(c, cx - 200, cy + 70, 400, 150, Colour {22, 48, 66}, Colour {246, 214, 130}, 7);
    // The water starts at cy + 70, the line the houses stand on, and its 130 rows reach cy + 200,
    // the bottom of the disc. Move both together.
    drawWater(c, Rect {static_cast<int>(cx - 200), static_cast<int>(cy + 70), 400, 130}, Colour {28, 60, 84}, Colour {90, 140, 170});
    c.restore();
    c.strokeCircle(cx, cy, 200, 6, p::kPrimaryLight.withAlpha(200));
    c.text("Quietholm", Font::SerifBold, 76, p::kWhite, cx, cy + 290);
    c.text("a small town keeps its secrets", Font::SansRegular, 24, p::kPrimaryLight, cx, cy + 350);
}

void shareUnlock(Canvas& c, int w, int h)
{
    c.fillRect(0, 0, w, h, p::kPrimary);
    // Diagonal bands of the accent colour give the locked row a poster-like look.
    c.save();
    cairo_t* cr = c.cr();
    // Bands are 40 wide and 80 apart, and lean right by 0.6 of the height. The negative start
    // fills the top left corner: at height 158, band -1 begins at -80 on the bottom edge but spans
    // 14.8 to 54.8 at the top.
    for (int i = -2; i < 12; ++i) {
        double x0 = i * 80.0;
        cairo_new_path(cr);
        cairo_move_to(cr, x0, h);
        cairo_line_to(cr, x0 + 40, h);
        cairo_line_to(cr, x0 + 40 + h * 0.6, 0);
        cairo_line_to(cr, x0 + h * 0.6, 0);
        cairo_close_path(cr);
        c.setColour(p::kPrimaryDark.withAlpha(70));
        cairo_fill(cr);
    }
    c.restore();
    c.fillCircle(86, h / 2.0, 56, p::kAccent);
    drawGlyph(c, Glyph::Lock, 86, h / 2.0 + 2, 64, p::kWhite);
    c.text("Share to unlock", Font::SansBold, 38, p::kWhite, 170, h / 2.0 - 22, Align::Left);
    c.text("A new story is waiting. Tap to share!", Font::SansRegular, 24, p::kPrimaryLight, 170, h / 2.0 + 26, Align::Left);
}

void inPlay(Canvas& c, int w, int h)
{
    c.fillRect(0, 0, w, h, p::kPaper);
    c.fillRect(0, 0, w, 2, p::kLine);
    c.fillRect(0, h - 2, w, 2, p::kLine);
    // The icon sits at the left in a square of the row's height; the name to its right.
    c.fillRoundedRect(w - 128, h - 40, 112, 28, 14, p::kCloud);
    // This is the centre of the pill: 16 + 112 / 2 = 72 from the right edge and 12 + 28 / 2 = 26
    // from the bottom. Change the pill and these offsets together.
    c.text("Sponsored", Font::SansBold, 16, p::kInkSoft, w - 72, h - 26);
}

} // namespace

// The span points straight at the constant table, so it stays valid for the whole run and nothing
// is copied.
std::span<const StandaloneImage> standaloneImages()
{
    return kImages;
}

// The caller owns the returned canvas. The switch has no default, so a new ImageLook without a
// case here would come back with nothing drawn on it.
std::unique_ptr<Canvas> paintStandalone(const StandaloneImage& image)
{
    auto canvas = std::make_unique<Canvas>(image.width, image.height);
    Canvas& c = *canvas;
    const int w = image.width, h = image.height;
    switch (image.look) {
    case RedTint: {
        // Strongest at the edges, so the screen still reads through the middle.
        cairo_pattern_t* glow = cairo_pattern_create_radial(w / 2.0, h / 2.0, 120, w / 2.0, h / 2.0, h * 0.62);
        // Inside radius 120 the tint stays at 0.35, then rises towards 0.95 at 0.62 of the height.
        // On 640 x 1136 that outer radius is about 704 and a corner is about 652 away, so corners
        // reach roughly 0.90.
        cairo_pattern_add_color_stop_rgba(glow, 0, p::kRedScreen.r / 255.0, p::kRedScreen.g / 255.0, p::kRedScreen.b / 255.0, 0.35);
        cairo_pattern_add_color_stop_rgba(glow, 1, p::kRedScreen.r / 255.0, p::kRedScreen.g / 255.0, p::kRedScreen.b / 255.0, 0.95);
        cairo_set_source(c.cr(), glow);
        cairo_paint(c.cr());
        // The context took its own reference in cairo_set_source, so this releases just ours.
        cairo_pattern_destroy(glow);
        break;
    }
    case TextBase:
    case NameInput: textBox(c, w, h); break;
    // One clear column remains on each side. At width 10 the bar is 8 wide, so radius 4 makes its
    // ends half circles.
    case ScrollBar: c.fillRoundedRect(1, 0, w - 2, h, 4, Colour {40, 46, 54, 150}); break;
    case ChirpIcon: serviceIcon(c, w, p::kChirpBlue, Glyph::Chirp); break;
    case FriendsIcon: serviceIcon(c, w, p::kFriendsBlue, Glyph::Rings); break;
    case InPlayBackground: inPlay(c, w, h); break;
    case Splash: splash(c, w, h); break;
    case Connecting: ripple(c, w / 2.0, h / 2.0, 1.0, image.variant, p::kWhite); break;
    case ShareUnlock: shareUnlock(c, w, h); break;
    case NoFace:
        c.fillRect(0, 0, w, h, Colour {204, 211, 218});
        drawBust(c, w / 2.0, h, 146, Colour {241, 243, 245});
        break;
    }
    return canvas;
}

} // namespace qh::art
