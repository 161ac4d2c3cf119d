/*
 * Draws small one-colour pictograms and a person's bust, scaled from a single size value and
 * placed around a given point. Simple parts go through the Canvas helpers, while curved or pierced
 * shapes are built as raw cairo paths and filled or stroked here. Two shared shapes, a person and
 * a speech bubble, serve several of the glyphs. The y axis points down, so subtracting from cy
 * moves up.
 */
#include "Glyphs.h"

#include "Canvas.h"

#include <cairo.h>
#include <cmath>

namespace qh::art {

namespace {

// At size 100 the head is a disc of radius 22 ending 44 below top, and the shoulders begin at 50
// and end flat at 100, 78 wide. The gap of 6 keeps head and shoulders from overlapping, so a
// translucent colour blends evenly.
void personShape(Canvas& c, double cx, double top, double size, Colour colour)
{
    // Head over rounded shoulders; size is the figure's height.
    double head = size * 0.22;
    c.fillCircle(cx, top + head, head, colour);
    cairo_t* cr = c.cr();
    double w = size * 0.78, shoulderTop = top + head * 2 + size * 0.06, bottom = top + size;
    cairo_new_path(cr);
    cairo_move_to(cr, cx - w / 2, bottom);
    cairo_curve_to(cr, cx - w / 2, shoulderTop + size * 0.02, cx - w * 0.3, shoulderTop, cx, shoulderTop);
    cairo_curve_to(cr, cx + w * 0.3, shoulderTop, cx + w / 2, shoulderTop + size * 0.02, cx + w / 2, bottom);
    cairo_close_path(cr);
    c.setColour(colour);
    cairo_fill(cr);
}

// Only adds to the current path, which must be empty beforehand; the caller picks the colour and
// fills, and may add more outlines first. The tail hangs below the given height: with h = 50 its
// tip is at y + 66, so callers place the body above the centre to leave room.
void bubblePath(Canvas& c, double x, double y, double w, double h, bool tailLeft)
{
    cairo_t* cr = c.cr();
    c.roundedRectPath(x, y, w, h, h * 0.32);
    cairo_new_sub_path(cr);
    double tx = tailLeft ? x + w * 0.22 : x + w * 0.78;
    double dir = tailLeft ? -1 : 1;
    cairo_move_to(cr, tx - w * 0.1, y + h - 1);
    cairo_line_to(cr, tx + dir * w * 0.12, y + h + h * 0.32);
    cairo_line_to(cr, tx + w * 0.12, y + h - 1);
    cairo_close_path(cr);
}

} // namespace

// Places the figure by its lower edge, with size as its height: bottom 148 and size 100 put the
// top of the head at 48.
void drawBust(Canvas& canvas, double cx, double bottom, double size, Colour colour)
{
    personShape(canvas, cx, bottom - size, size, colour);
}

void drawGlyph(Canvas& c, Glyph glyph, double cx, double cy, double size, Colour colour)
{
    cairo_t* cr = c.cr();
    const double s = size;
    // Thin lines never drop below 2 pixels: size 20 would give 1.8 and gets 2, size 50 gets 4.5.
    const double line = std::max(2.0, s * 0.09);
    // Some cases change the fill rule, line width or caps. Saving here and restoring after the
    // switch keeps that from reaching later drawing, so a case must leave with break, not return.
    c.save();
    switch (glyph) {
    case Glyph::Wall: {
        double w = s * 0.86, h = s * 0.78, x = cx - w / 2, y = cy - h / 2;
        c.strokeRoundedRect(x, y, w, h, s * 0.12, line, colour);
        c.fillRoundedRect(x + w * 0.16, y + h * 0.2, w * 0.3, h * 0.3, s * 0.04, colour);
        c.fillRect(x + w * 0.54, y + h * 0.22, w * 0.3, line, colour);
        c.fillRect(x + w * 0.54, y + h * 0.42, w * 0.22, line, colour);
        c.fillRect(x + w * 0.16, y + h * 0.66, w * 0.68, line, colour);
        break;
    }
    case Glyph::Friends: {
        // The rear figure goes first, at 55% of the colour's alpha (255 becomes 140), so the front
        // one covers it where they meet.
        personShape(c, cx + s * 0.17, cy - s * 0.42, s * 0.72, colour.withAlpha(static_cast<uint8_t>(colour.a * 0.55)));
        personShape(c, cx - s * 0.12, cy - s * 0.36, s * 0.8, colour);
        break;
    }
    case Glyph::Chats: {
        double w = s * 0.62, h = s * 0.42;
        bubblePath(c, cx - s * 0.4, cy - s * 0.4, w, h, true);
        c.setColour(colour.withAlpha(static_cast<uint8_t>(colour.a * 0.55)));
        cairo_fill(cr);
        // The fill above has emptied the path, so this second bubble starts afresh and can take
        // the full colour.
        bubblePath(c, cx - s * 0.18, cy - s * 0.06, w, h, false);
        c.setColour(colour);
        cairo_fill(cr);
        break;
    }
    case Glyph::Bell: {
        double top = cy - s * 0.38, bottom = cy + s * 0.26, w = s * 0.7;
        cairo_new_path(cr);
        cairo_move_to(cr, cx - w / 2, bottom);
        // Both curves share control points mirrored about cx; keep them in step or the bell turns
        // lopsided.
        cairo_curve_to(cr, cx - w * 0.36, bottom - s * 0.12, cx - w * 0.36, top + s * 0.02, cx, top);
        cairo_curve_to(cr, cx + w * 0.36, top + s * 0.02, cx + w * 0.36, bottom - s * 0.12, cx + w / 2, bottom);
        cairo_close_path(cr);
        c.setColour(colour);
        cairo_fill(cr);
        c.fillCircle(cx, top - s * 0.02, s * 0.06, colour);
        c.fillCircle(cx, bottom + s * 0.1, s * 0.09, colour);
        break;
    }
    case Glyph::Gear: {
        const int teeth = 8;
        double outer = s * 0.46, inner = s * 0.34;
        cairo_new_path(cr);
        for (int i = 0; i < teeth * 2; ++i) {
            // Sixteen arcs of 22.5 degrees alternate between the outer and inner radius, the first
            // running from -11.25 to 11.25 degrees so that a tooth is centred on the right. Each
            // arc starts at the angle where the last one ended, and cairo joins them with a
            // straight line, which forms the sides of the teeth.
            double a0 = (i - 0.5) * M_PI / teeth, a1 = (i + 0.5) * M_PI / teeth;
            double r = (i % 2 == 0) ? outer : inner;
            if (i == 0)
                cairo_move_to(cr, cx + r * std::cos(a0), cy + r * std::sin(a0));
            cairo_arc(cr, cx, cy, r, a0, a1);
        }
        cairo_close_path(cr);
        // Without a new sub-path cairo would draw a line from the rim to the start of the hole.
        // The even-odd rule then leaves the inner circle open.
        cairo_new_sub_path(cr);
        cairo_arc_negative(cr, cx, cy, s * 0.14, 2 * M_PI, 0);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        c.setColour(colour);
        cairo_fill(cr);
        break;
    }
    case Glyph::Speech: {
        bubblePath(c, cx - s * 0.44, cy - s * 0.36, s * 0.88, s * 0.58, true);
        c.setColour(colour);
        cairo_fill(cr);
        break;
    }
    case Glyph::Share: {
        double r = s * 0.13;
        double ax = cx + s * 0.28, ay = cy - s * 0.28, bx = cx - s * 0.28, by = cy, dx = cx + s * 0.28, dy = cy + s * 0.28;
        // Lines first, so that the discs cover their ends.
        c.strokeLine(ax, ay, bx, by, line, colour);
        c.strokeLine(bx, by, dx, dy, line, colour);
        c.fillCircle(ax, ay, r, colour);
        c.fillCircle(bx, by, r, colour);
        c.fillCircle(dx, dy, r, colour);
        break;
    }
    case Glyph::Check: {
        // One path for both strokes, so the round join applies at the elbow.
        cairo_new_path(cr);
        cairo_move_to(cr, cx - s * 0.32, cy + s * 0.02);
        cairo_line_to(cr, cx - s * 0.1, cy + s * 0.24);
        cairo_line_to(cr, cx + s * 0.34, cy - s * 0.22);
        c.setColour(colour);
        cairo_set_line_width(cr, s * 0.14);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
        break;
    }
    case Glyph::Lock: {
        double w = s * 0.66, h = s * 0.5;
        cairo_new_path(cr);
        // With y pointing down, the angles from pi to 2 pi run over the top, giving the arch of
        // the shackle.
        cairo_arc(cr, cx, cy - s * 0.08, s * 0.2, M_PI, 2 * M_PI);
        c.setColour(colour);
        cairo_set_line_width(cr, s * 0.11);
        cairo_stroke(cr);
        // Short straight legs carry the arch down to the body. They end at cy - 0.02 s, just past
        // the body's top edge at cy - 0.04 s, so no gap shows.
        c.fillRect(cx - s * 0.2 - s * 0.055, cy - s * 0.08, s * 0.11, s * 0.06, colour);
        c.fillRect(cx + s * 0.2 - s * 0.055, cy - s * 0.08, s * 0.11, s * 0.06, colour);
        c.fillRoundedRect(cx - w / 2, cy - s * 0.04, w, h, s * 0.08, colour);
        break;
    }
    case Glyph::Person: personShape(c, cx, cy - s * 0.45, s * 0.9, colour); break;
    case Glyph::Chirp: {
        // A speech bubble with three dots left open: a short message going out.
        bubblePath(c, cx - s * 0.42, cy - s * 0.34, s * 0.84, s * 0.56, false);
        // The dots sit at mid-height of the bubble's body and join its path before the single
        // fill, so the even-odd rule cuts them out and the background shows through.
        for (int i = -1; i <= 1; ++i) {
            cairo_new_sub_path(cr);
            cairo_arc_negative(cr, cx + i * s * 0.22, cy - s * 0.06, s * 0.075, 2 * M_PI, 0);
        }
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        c.setColour(colour);
        cairo_fill(cr);
        break;
    }
    case Glyph::Rings: {
        // Two linked rings: people joined up.
        c.strokeCircle(cx - s * 0.16, cy, s * 0.26, s * 0.11, colour);
        // The centres are 0.32 s apart, less than the two radii together (0.52 s), so the rings
        // cross.
        c.strokeCircle(cx + s * 0.16, cy, s * 0.26, s * 0.11, colour);
        break;
    }
    case Glyph::Clock: {
        c.strokeCircle(cx, cy, s * 0.42, line, colour);
        c.strokeLine(cx, cy, cx, cy - s * 0.28, line, colour);
        c.strokeLine(cx, cy, cx + s * 0.2, cy + s * 0.08, line, colour);
        break;
    }
    case Glyph::Key: {
        c.strokeCircle(cx - s * 0.22, cy, s * 0.17, line * 1.2, colour);
        c.fillRect(cx - s * 0.06, cy - line * 0.6, s * 0.5, line * 1.2, colour);
        // The teeth start at the shaft's middle line, so only their lower part shows: at size 100
        // this one is 16 long and reaches 10.6 below the shaft.
        c.fillRect(cx + s * 0.26, cy, line * 1.2, s * 0.16, colour);
        c.fillRect(cx + s * 0.36, cy, line * 1.2, s * 0.12, colour);
        break;
    }
    }
    c.restore();
}

} // namespace qh::art
