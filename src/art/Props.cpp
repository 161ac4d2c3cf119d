/*
 * Paints the story's objects from simple filled and stroked shapes on a Canvas, going straight to
 * its cairo context for curves and rotation. Later shapes cover earlier ones, so the order of
 * calls inside each function decides what is in front. Most measurements are fractions of a size
 * argument, and y grows downward, so heights are subtracted from a base line. Light and dark
 * variants of a colour come from shade and tint, and the scattered details come from a seeded
 * Dice.
 */
#include "Props.h"

#include "Canvas.h"
#include "Scenery.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace qh::art {

namespace {

// Black is passed with the colour's own alpha, so that mixing darkens it without shifting its
// transparency; tint does the same with white.
Colour shade(Colour c, double t)
{
    return c.mix(Colour {0, 0, 0, c.a}, t);
}

Colour tint(Colour c, double t)
{
    return c.mix(Colour {255, 255, 255, c.a}, t);
}


} // namespace

void drawPaperLantern(Canvas& c, double cx, double cy, double size, Colour paper, Glow glow)
{
    // The translucent halo goes first. Its radius of 0.95 size is well beyond the body's half
    // height of 0.5 size, so a ring of it stays visible around the paper.
    if (glow == Glow::Lit)
        c.fillCircle(cx, cy, size * 0.95, paper.withAlpha(55));
    c.fillEllipse(cx, cy, size * 0.42, size * 0.5, paper);
    c.fillEllipse(cx, cy, size * 0.2, size * 0.5, tint(paper, 0.25));
    c.fillRect(cx - size * 0.24, cy - size * 0.56, size * 0.48, size * 0.1, shade(paper, 0.35));
    c.fillRect(cx - size * 0.24, cy + size * 0.46, size * 0.48, size * 0.1, shade(paper, 0.35));
}

void drawChapel(Canvas& c, double cx, double baseY, double s, Colour wall, Colour roof, Colour window)
{
    // With s = 100 the nave is 70 wide and 45 high, the steeple tip is 107 above baseY and the top
    // of the cross 119, so a caller must leave more than s of room above the base.
    double w = s * 0.7, h = s * 0.45;
    c.fillRect(cx - w / 2, baseY - h, w, h, wall);
    c.fillPolygon({{cx - w / 2 - s * 0.04, baseY - h}, {cx, baseY - h - s * 0.3}, {cx + w / 2 + s * 0.04, baseY - h}}, roof);
    // Tower with a steeple on the left end.
    double tx = cx - w / 2 + s * 0.02, tw = s * 0.2;
    c.fillRect(tx, baseY - h - s * 0.28, tw, h + s * 0.28, wall);
    c.fillPolygon({{tx - s * 0.02, baseY - h - s * 0.28}, {tx + tw / 2, baseY - h - s * 0.62}, {tx + tw + s * 0.02, baseY - h - s * 0.28}}, roof);
    // The upright ends 0.01 s below the steeple tip, which joins the two without a gap.
    c.fillRect(tx + tw / 2 - 1.5, baseY - h - s * 0.74, 3, s * 0.13, roof);
    c.fillRect(tx + tw / 2 - s * 0.04, baseY - h - s * 0.7, s * 0.08, 3, roof);
    c.fillRoundedRect(tx + tw * 0.3, baseY - h - s * 0.2, tw * 0.4, s * 0.12, tw * 0.2, window);
    for (int i = 0; i < 3; ++i)
        c.fillRoundedRect(cx - w * 0.12 + i * w * 0.16, baseY - h * 0.75, w * 0.08, h * 0.36, w * 0.04, window);
    // The extra 2 pixels push the rounded lower corners of the door just below the base line.
    c.fillRoundedRect(tx + tw * 0.25, baseY - h * 0.5, tw * 0.5, h * 0.5 + 2, tw * 0.25, shade(wall, 0.45));
}

void drawRowboat(Canvas& c, double cx, double waterY, double len, Colour hull, Colour trim, std::string_view name, Oar oar)
{
    double h = len * 0.26;
    cairo_t* cr = c.cr();
    // The oar is drawn before the hull, which then hides the part lying inside the boat; only the
    // end above the gunwale remains in view.
    if (oar == Oar::Inside) {
        c.strokeLine(cx - len * 0.2, waterY - h * 1.35, cx + len * 0.34, waterY - h * 0.75, len * 0.022, shade(trim, 0.2));
        c.fillEllipse(cx + len * 0.36, waterY - h * 0.73, len * 0.05, len * 0.02, shade(trim, 0.2));
    }
    // cairo keeps its current path between calls, so starting a new one prevents leftover segments
    // from joining the hull. The bow ends at 1.12 h and the stern at h, which gives the rising
    // line that the trim stroke below repeats.
    cairo_new_path(cr);
    cairo_move_to(cr, cx - len / 2, waterY - h);
    cairo_line_to(cr, cx + len / 2, waterY - h * 1.12);
    cairo_curve_to(cr, cx + len * 0.42, waterY - h * 0.2, cx + len * 0.32, waterY, cx + len * 0.18, waterY);
    cairo_line_to(cr, cx - len * 0.3, waterY);
    cairo_curve_to(cr, cx - len * 0.42, waterY, cx - len * 0.48, waterY - h * 0.4, cx - len / 2, waterY - h);
    cairo_close_path(cr);
    c.setColour(hull);
    cairo_fill(cr);
    c.strokeLine(cx - len / 2, waterY - h, cx + len / 2, waterY - h * 1.12, len * 0.03, trim);
    if (!name.empty()) {
        double size = c.fitTextSize(name, Font::SansBold, h * 0.5, len * 0.62);
        c.text(name, Font::SansBold, size, Colour {255, 255, 255}, cx - len * 0.02, waterY - h * 0.52);
    }
}

void drawMotorBoat(Canvas& c, double cx, double waterY, double len, Colour hull, Colour cabin, std::string_view name)
{
    double h = len * 0.2;
    // The cabin reaches down to 0.9 h, below the hull's top edge of h to 1.2 h, so the hull
    // painted afterwards covers its foot.
    c.fillRoundedRect(cx - len * 0.12, waterY - h * 2.1, len * 0.3, h * 1.2, 5, cabin);
    c.fillRect(cx - len * 0.06, waterY - h * 1.9, len * 0.16, h * 0.5, Colour {180, 210, 230});
    c.fillPolygon({{cx - len / 2, waterY - h}, {cx + len / 2, waterY - h * 1.2}, {cx + len * 0.36, waterY}, {cx - len * 0.44, waterY}}, hull);
    c.fillRect(cx - len / 2, waterY - h * 1.02, len, h * 0.14, shade(cabin, 0.1));
    if (!name.empty()) {
        double size = c.fitTextSize(name, Font::SansBold, h * 0.62, len * 0.4);
        c.text(name, Font::SansBold, size, Colour {26, 46, 80}, cx - len * 0.18, waterY - h * 0.5);
    }
}

void drawJetty(Canvas& c, double x, double y, double w, double h, Colour wood)
{
    // Posts go first so that the deck covers their tops. They start 8 pixels in and repeat every
    // quarter of the width: for x = 0 and w = 200 they stand at 8, 58, 108 and 158. A height of
    // 3.2 h leaves 2.2 h showing below the deck.
    for (double px = x + 8; px < x + w; px += w / 4)
        c.fillRect(px, y, h * 0.5, h * 3.2, shade(wood, 0.3));
    c.fillRect(x, y, w, h, wood);
    for (double px = x; px < x + w; px += 24)
        c.fillRect(px, y, 2, h, shade(wood, 0.2));
}

void drawReeds(Canvas& c, Rect area, Colour colour, uint64_t seed)
{
    Dice dice(seed);
    // Integer division gives one reed per 5 pixels of width, so an area narrower than 5 gets none.
    int count = area.w / 5;
    for (int i = 0; i < count; ++i) {
        // The order of these draws is part of the picture: adding or moving one changes every
        // later reed for the same seed. A lean of up to 10 either way can carry a tip past the
        // sides of the area.
        double x = dice.range(area.x, area.right());
        double top = dice.range(area.y, area.y + area.h * 0.5);
        double lean = dice.range(-10, 10);
        Colour col = colour.mix(Colour {0, 0, 0}, dice.range(0, 0.25));
        c.strokeLine(x, area.bottom(), x + lean, top, dice.range(2, 4), col);
        if (dice.pick(3) == 0)
            c.fillRoundedRect(x + lean - 3, top - 2, 6, 18, 3, Colour {120, 86, 56});
    }
}

void drawTinyPerson(Canvas& c, double cx, double baseY, double s, Colour body, Colour head, Arms arms)
{
    c.fillRoundedRect(cx - s * 0.22, baseY - s * 0.62, s * 0.44, s * 0.62, s * 0.16, body);
    // The head spans 0.61 s to 0.91 s above the base and so overlaps the body's top at 0.62 s
    // slightly. Arms::Down adds no strokes, while raised arms end at 0.98 s.
    c.fillCircle(cx, baseY - s * 0.76, s * 0.15, head);
    if (arms == Arms::Up) {
        c.strokeLine(cx - s * 0.16, baseY - s * 0.52, cx - s * 0.34, baseY - s * 0.98, s * 0.09, body);
        c.strokeLine(cx + s * 0.16, baseY - s * 0.52, cx + s * 0.34, baseY - s * 0.98, s * 0.09, body);
    }
}

void drawBicycle(Canvas& c, double cx, double groundY, double s, Colour frame, Basket basket)
{
    double r = s * 0.22;
    // With s = 100 the wheels have radius 22 and hubs 64 apart, leaving 20 between the rims. Both
    // hubs sit one radius above groundY so that the tyres rest on it.
    double bx = cx - s * 0.32, fx = cx + s * 0.32, wy = groundY - r;
    Colour tyre {40, 40, 44};
    c.strokeCircle(bx, wy, r, s * 0.035, tyre);
    c.strokeCircle(fx, wy, r, s * 0.035, tyre);
    // The frame is built from shared joints: px, py at the pedals, sx, sy under the saddle and hx,
    // hy at the handlebar. Moving one joint moves each tube that meets there.
    double px = cx - s * 0.04, py = wy, sx = cx - s * 0.12, sy = wy - s * 0.3, hx = cx + s * 0.2, hy = wy - s * 0.32;
    double w = s * 0.03;
    c.strokeLine(bx, wy, px, py, w, frame);
    c.strokeLine(px, py, sx, sy, w, frame);
    c.strokeLine(bx, wy, sx, sy, w, frame);
    c.strokeLine(sx, sy + s * 0.02, hx, hy + s * 0.04, w, frame);
    c.strokeLine(px, py, hx, hy + s * 0.04, w, frame);
    c.strokeLine(hx, hy, fx, wy, w, frame);
    c.fillRoundedRect(sx - s * 0.07, sy - s * 0.04, s * 0.14, s * 0.04, s * 0.02, Colour {50, 40, 36});
    c.strokeLine(hx, hy, hx + s * 0.05, hy - s * 0.06, w, frame);
    c.strokeLine(hx - s * 0.02, hy - s * 0.06, hx + s * 0.1, hy - s * 0.06, w, tyre);
    if (basket == Basket::Front) {
        c.fillRoundedRect(hx + s * 0.02, hy - s * 0.02, s * 0.2, s * 0.14, s * 0.02, Colour {196, 150, 90});
        // Three slats at steps of 0.05 s split the 0.2 s wide basket into four equal parts.
        for (int i = 1; i < 4; ++i)
            c.fillRect(hx + s * 0.02 + i * s * 0.05, hy - s * 0.02, 1.5, s * 0.14, Colour {150, 110, 60});
    }
}

void drawKeypad(Canvas& c, Rect a, Colour metal, Colour keys)
{
    c.fillRoundedRect(a.x, a.y, a.w, a.h, 6, metal);
    c.strokeRoundedRect(a.x, a.y, a.w, a.h, 6, 2, shade(metal, 0.35));
    // An 8 pixel border is kept on each side and the rest is split into 3 columns and 4 rows. An
    // area of 106 by 136 gives cells of 30 by 30; label index 10, the "0", then falls in column 1,
    // row 3, at offset 38, 98.
    double kw = (a.w - 16) / 3.0, kh = (a.h - 16) / 4.0;
    const char* labels[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "0", "#"};
    for (int i = 0; i < 12; ++i) {
        double kx = a.x + 8 + (i % 3) * kw, ky = a.y + 8 + (i / 3) * kh;
        c.fillRoundedRect(kx + 2, ky + 2, kw - 4, kh - 4, 3, keys);
        c.text(labels[i], Font::SansBold, kh * 0.5, shade(metal, 0.6), kx + kw / 2, ky + kh / 2);
    }
}

void drawEnvelope(Canvas& c, Rect a, double angle, Colour paper, Colour edge)
{
    // The origin moves to the envelope's centre before rotating, so it turns in place and what
    // follows uses coordinates from -w/2 to w/2. The angle is in radians. The matching restore
    // keeps the rotation from leaking into the caller's drawing.
    c.save();
    cairo_t* cr = c.cr();
    cairo_translate(cr, a.x + a.w / 2.0, a.y + a.h / 2.0);
    cairo_rotate(cr, angle);
    double w = a.w, h = a.h;
    c.fillRect(-w / 2 + 4, -h / 2 + 5, w, h, Colour {0, 0, 0, 40});
    c.fillRect(-w / 2, -h / 2, w, h, paper);
    cairo_new_path(cr);
    cairo_move_to(cr, -w / 2, -h / 2);
    cairo_line_to(cr, 0, h * 0.08);
    cairo_line_to(cr, w / 2, -h / 2);
    c.setColour(edge);
    // The flap line scales with the width but never gets thinner than 1.5; a width of 200 gives
    // 2.4.
    cairo_set_line_width(cr, std::max(1.5, w * 0.012));
    cairo_stroke(cr);
    c.restore();
}

void drawStamp(Canvas& c, Rect a, Colour ink, Colour paper, StampPicture picture)
{
    c.fillRect(a.x, a.y, a.w, a.h, Colour {255, 255, 255});
    // The perforations are dots in the colour of the surroundings, so paper has to match whatever
    // the stamp lies on. Sides that are multiples of 6 put a dot exactly on the far corners as
    // well.
    for (double x = a.x; x <= a.right(); x += 6) {
        c.fillCircle(x, a.y, 2, paper);
        c.fillCircle(x, a.bottom(), 2, paper);
    }
    for (double y = a.y; y <= a.bottom(); y += 6) {
        c.fillCircle(a.x, y, 2, paper);
        c.fillCircle(a.right(), y, 2, paper);
    }
    c.fillRect(a.x + 5, a.y + 5, a.w - 10, a.h - 10, tint(ink, 0.6));
    // The feet stand 7 above the stamp's bottom edge, which is 2 inside the coloured panel with
    // its margin of 5.
    if (picture == StampPicture::Heron)
        drawHeron(c, a.x + a.w * 0.5, a.bottom() - 7, a.h * 0.72, ink, std::max(1.5, a.w * 0.04));
}

void drawHeron(Canvas& c, double x, double baseY, double s, Colour colour, double lw)
{
    cairo_t* cr = c.cr();
    // Legs, body, S-shaped neck, head with a long beak.
    c.strokeLine(x - s * 0.02, baseY, x + s * 0.02, baseY - s * 0.42, lw, colour);
    c.strokeLine(x + s * 0.08, baseY, x + s * 0.06, baseY - s * 0.42, lw, colour);
    c.fillEllipse(x, baseY - s * 0.5, s * 0.2, s * 0.1, colour);
    c.fillPolygon({{x - s * 0.18, baseY - s * 0.52}, {x - s * 0.34, baseY - s * 0.4}, {x - s * 0.12, baseY - s * 0.46}}, colour);
    cairo_new_path(cr);
    cairo_move_to(cr, x + s * 0.14, baseY - s * 0.55);
    // The two control points lie on opposite sides of the neck, at 0.3 s and 0.02 s, and that
    // bends the single curve into an S.
    cairo_curve_to(cr, x + s * 0.3, baseY - s * 0.7, x + s * 0.02, baseY - s * 0.78, x + s * 0.12, baseY - s * 0.92);
    c.setColour(colour);
    cairo_set_line_width(cr, lw * 1.4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    c.fillCircle(x + s * 0.13, baseY - s * 0.93, s * 0.05, colour);
    c.fillPolygon({{x + s * 0.16, baseY - s * 0.95}, {x + s * 0.36, baseY - s * 0.9}, {x + s * 0.16, baseY - s * 0.9}}, colour);
}

void drawBunting(Canvas& c, double x0, double y0, double x1, double y1, const Colour* colours, int count)
{
    cairo_t* cr = c.cr();
    double sag = 18;
    cairo_new_path(cr);
    cairo_move_to(cr, x0, y0);
    // Control points at one and two thirds of the span make x advance evenly with t, so flags can
    // be placed by plain interpolation. With level ends the string drops 3 * sag * t * (1 - t),
    // which is 13.5 at the middle.
    cairo_curve_to(cr, x0 + (x1 - x0) / 3, y0 + sag, x0 + 2 * (x1 - x0) / 3, y1 + sag, x1, y1);
    c.setColour(Colour {90, 80, 70});
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    int flags = 12;
    // Flags sit at the middles of twelve equal parts, which keeps them off both ends. Colours
    // repeat in turn, so count must be at least 1 as it is the divisor.
    for (int i = 0; i < flags; ++i) {
        double t = (i + 0.5) / flags;
        double x = x0 + (x1 - x0) * t;
        double y = y0 + (y1 - y0) * t + sag * 0.75 * 4 * t * (1 - t);
        c.fillPolygon({{x - 10, y}, {x + 10, y}, {x, y + 22}}, colours[i % count]);
    }
}

void drawStarShape(Canvas& c, double cx, double cy, double r, Colour colour)
{
    std::vector<std::pair<double, double>> pts;
    // Ten corners 36 degrees apart alternate between r and 0.45 r. Starting at -90 degrees puts
    // the first point straight up, because y grows downward.
    for (int i = 0; i < 10; ++i) {
        double a = -M_PI / 2 + i * M_PI / 5;
        double rr = (i % 2 == 0) ? r : r * 0.45;
        pts.emplace_back(cx + std::cos(a) * rr, cy + std::sin(a) * rr);
    }
    c.fillPolygon(pts, colour);
}

void drawFilmStrip(Canvas& c, double x, double y, double len, double angle, Colour film, Colour frame)
{
    c.save();
    // After this, x, y is the middle of the strip's short left edge and the pivot of the rotation,
    // not its centre.
    cairo_translate(c.cr(), x, y);
    cairo_rotate(c.cr(), angle);
    double h = 54;
    c.fillRect(0, -h / 2, len, h, film);
    for (double hx = 6; hx < len - 6; hx += 16) {
        c.fillRect(hx, -h / 2 + 4, 8, 6, frame.withAlpha(200));
        c.fillRect(hx, h / 2 - 10, 8, 6, frame.withAlpha(200));
    }
    // Frames are 44 wide with gaps of 8, and the limit keeps the last one whole. A length of 200
    // gives three, at 8, 60 and 112.
    for (double fx = 8; fx < len - 44; fx += 52)
        c.fillRect(fx, -h / 2 + 14, 44, h - 28, frame.withAlpha(120));
    c.restore();
}

void drawCoffeeCup(Canvas& c, double cx, double cy, double r, Colour cup, Colour coffee)
{
    c.fillCircle(cx + r * 0.1, cy + r * 0.12, r * 1.5, Colour {0, 0, 0, 20});
    c.fillCircle(cx, cy, r * 1.45, tint(cup, 0.3));
    // The handle starts at 0.85 r, inside the cup, so the cup's disc painted next hides the joint.
    c.fillRoundedRect(cx + r * 0.85, cy - r * 0.22, r * 0.7, r * 0.44, r * 0.22, cup);
    c.fillCircle(cx, cy, r, cup);
    c.fillCircle(cx, cy, r * 0.78, coffee);
    c.fillCircle(cx - r * 0.2, cy - r * 0.2, r * 0.22, tint(coffee, 0.35));
}

void drawCroissant(Canvas& c, double cx, double cy, double s, Colour colour)
{
    // Five overlapping segments run left to right along a shallow arch, with radii of 0.16, 0.21,
    // 0.26, 0.21 and 0.16 times s. In C++ -1 % 2 is -1, so testing for 0 shades both odd
    // neighbours alike.
    for (int i = -2; i <= 2; ++i) {
        double a = i * 0.42;
        double r = s * (0.26 - std::abs(i) * 0.05);
        c.fillEllipse(cx + std::sin(a) * s * 0.42, cy - std::cos(a) * s * 0.22 + s * 0.2, r, r * 0.8, i % 2 == 0 ? colour : shade(colour, 0.12));
    }
}

void drawRopeCoil(Canvas& c, double cx, double cy, double r, Colour rope)
{
    // Rings at r, 0.8 r, 0.6 r and 0.4 r, each 0.12 r thick, leave gaps of 0.08 r where the
    // background shows.
    for (int i = 0; i < 4; ++i)
        c.strokeCircle(cx, cy, r - i * r * 0.2, r * 0.12, i % 2 == 0 ? rope : shade(rope, 0.12));
    c.strokeLine(cx + r, cy, cx + r * 1.8, cy + r * 0.6, r * 0.12, rope);
}

void drawBookShelf(Canvas& c, Rect a, const Colour* colours, int count, Colour wood, uint64_t seed)
{
    Dice dice(seed);
    c.fillRect(a.x, a.y, a.w, a.h, shade(wood, 0.35));
    // One shelf per full 90 pixels of height, with a minimum of one: a height of 200 gives two
    // shelves of 100 each.
    int shelves = std::max(1, a.h / 90);
    double sh = a.h / static_cast<double>(shelves);
    for (int s = 0; s < shelves; ++s) {
        double base = a.y + (s + 1) * sh - 8;
        double x = a.x + 6;
        while (x < a.right() - 14) {
            double bw = dice.range(10, 22), bh = dice.range(sh * 0.55, sh * 0.85);
            // The palette needs at least one entry, because pick returns index 0 even when count
            // is 0.
            Colour col = colours[dice.pick(count)].mix(Colour {0, 0, 0}, dice.range(0, 0.25));
            // A book that would run past the inner right edge ends the row. Its size and colour
            // have been drawn from the dice by then, so the next shelf continues from a later
            // state.
            if (x + bw > a.right() - 6)
                break;
            c.fillRect(x, base - bh, bw, bh, col);
            c.fillRect(x + 2, base - bh + bh * 0.15, bw - 4, 2, tint(col, 0.4));
            x += bw + 1;
        }
        c.fillRect(a.x, base, a.w, 8, wood);
    }
    // The side panels come last and cover the first 2 pixels of the books, which begin at an inset
    // of 6 against a panel width of 8.
    c.fillRect(a.x, a.y, 8, a.h, wood);
    c.fillRect(a.right() - 8, a.y, 8, a.h, wood);
}

void drawTinBox(Canvas& c, Rect a, Colour rust, Lid lid)
{
    // The open lid is painted before the body, which hides its lower edge. It rises a quarter of
    // the height above the given area, so an open box needs room there; a closed lid is painted
    // last, on top.
    if (lid == Lid::Open) {
        c.fillPolygon({{a.x + 4.0, a.y + a.h * 0.35}, {a.x + a.w * 0.1, a.y - a.h * 0.25}, {a.right() - a.w * 0.1, a.y - a.h * 0.25},
                          {a.right() - 4.0, a.y + a.h * 0.35}},
            shade(rust, 0.2));
    }
    c.fillRoundedRect(a.x, a.y + a.h * 0.3, a.w, a.h * 0.7, 8, rust);
    c.fillRect(a.x, a.y + a.h * 0.3, a.w, a.h * 0.1, tint(rust, 0.2));
    Dice dice(static_cast<uint64_t>(a.x * 7 + a.y));
    for (int i = 0; i < 10; ++i)
        c.fillCircle(dice.range(a.x + 8, a.right() - 8), dice.range(a.y + a.h * 0.45, a.bottom() - 8), dice.range(2, 6),
            shade(rust, dice.range(0.2, 0.4)));
    if (lid == Lid::Closed)
        c.fillRoundedRect(a.x - 4, a.y + a.h * 0.22, a.w + 8, a.h * 0.14, 4, shade(rust, 0.15));
}

void drawTripodCamera(Canvas& c, double cx, double groundY, double s, Colour colour)
{
    double top = groundY - s * 0.62;
    c.strokeLine(cx, top, cx - s * 0.26, groundY, s * 0.035, colour);
    c.strokeLine(cx, top, cx + s * 0.26, groundY, s * 0.035, colour);
    c.strokeLine(cx, top, cx + s * 0.04, groundY, s * 0.035, colour);
    // The legs meet at the underside of the camera body, so the body rests on their apex. The
    // whole reaches 0.9 s above the ground.
    c.fillRoundedRect(cx - s * 0.2, top - s * 0.22, s * 0.4, s * 0.22, s * 0.04, colour);
    c.fillRect(cx - s * 0.12, top - s * 0.28, s * 0.12, s * 0.07, colour);
    c.fillRoundedRect(cx + s * 0.18, top - s * 0.18, s * 0.14, s * 0.14, s * 0.03, colour);
}

void drawKettle(Canvas& c, double cx, double baseY, double s, Colour copper)
{
    c.fillEllipse(cx, baseY - s * 0.32, s * 0.42, s * 0.32, copper);
    // The rectangle fills out the lower half of the ellipse, turning an egg shape into a pot with
    // straight sides.
    c.fillRect(cx - s * 0.42, baseY - s * 0.32, s * 0.84, s * 0.3, copper);
    c.fillPolygon({{cx + s * 0.34, baseY - s * 0.36}, {cx + s * 0.72, baseY - s * 0.62}, {cx + s * 0.74, baseY - s * 0.54}, {cx + s * 0.4, baseY - s * 0.16}},
        shade(copper, 0.1));
    cairo_new_path(c.cr());
    // cairo angles grow clockwise on screen, so running from pi to 2 pi traces the upper half of
    // the circle.
    cairo_arc(c.cr(), cx, baseY - s * 0.62, s * 0.28, M_PI, 2 * M_PI);
    c.setColour(shade(copper, 0.35));
    cairo_set_line_width(c.cr(), s * 0.07);
    cairo_stroke(c.cr());
    c.fillCircle(cx, baseY - s * 0.66, s * 0.07, shade(copper, 0.3));
    c.fillEllipse(cx - s * 0.16, baseY - s * 0.38, s * 0.08, s * 0.14, tint(copper, 0.45));
}

void drawCakeDome(Canvas& c, double cx, double baseY, double s, Colour cake, Colour icing)
{
    c.fillRect(cx - s * 0.5, baseY - s * 0.06, s, s * 0.06, Colour {220, 220, 214});
    c.fillRect(cx - s * 0.32, baseY - s * 0.4, s * 0.64, s * 0.34, cake);
    c.fillRect(cx - s * 0.32, baseY - s * 0.26, s * 0.64, s * 0.05, icing);
    c.fillRoundedRect(cx - s * 0.34, baseY - s * 0.46, s * 0.68, s * 0.1, s * 0.05, icing);
    c.fillCircle(cx, baseY - s * 0.52, s * 0.06, Colour {210, 50, 60});
    cairo_new_path(c.cr());
    cairo_arc(c.cr(), cx, baseY - s * 0.06, s * 0.46, M_PI, 2 * M_PI);
    cairo_close_path(c.cr());
    c.setColour(Colour {220, 240, 250, 90});
    // Preserving the path lets the stroke below outline the same dome. The fill is translucent and
    // comes after the cake, so the cake shows through the glass.
    cairo_fill_preserve(c.cr());
    c.setColour(Colour {255, 255, 255, 180});
    cairo_set_line_width(c.cr(), 2.5);
    cairo_stroke(c.cr());
    c.fillCircle(cx, baseY - s * 0.55, s * 0.04, Colour {255, 255, 255, 220});
}

void drawPottedFlower(Canvas& c, double cx, double baseY, double s, Colour pot, Colour bloom)
{
    c.fillPolygon({{cx - s * 0.22, baseY - s * 0.3}, {cx + s * 0.22, baseY - s * 0.3}, {cx + s * 0.16, baseY}, {cx - s * 0.16, baseY}}, pot);
    c.fillRect(cx - s * 0.25, baseY - s * 0.34, s * 0.5, s * 0.07, shade(pot, 0.12));
    Colour leaf {80, 140, 80};
    for (int i = -1; i <= 1; ++i)
        c.fillEllipse(cx + i * s * 0.14, baseY - s * 0.46, s * 0.1, s * 0.16, leaf);
    for (int i = 0; i < 5; ++i) {
        // The angles span one radian either side of straight up, in steps of 0.5, spreading the
        // blooms into a fan above the leaves.
        double a = -M_PI / 2 + (i - 2) * 0.5;
        c.fillCircle(cx + std::cos(a) * s * 0.2, baseY - s * 0.62 + std::sin(a) * s * 0.14, s * 0.1, bloom);
    }
    c.fillCircle(cx, baseY - s * 0.7, s * 0.1, tint(bloom, 0.2));
}

void drawBell(Canvas& c, double cx, double baseY, double s, Colour brass)
{
    c.fillRect(cx - s * 0.4, baseY - s * 0.08, s * 0.8, s * 0.08, shade(brass, 0.35));
    cairo_new_path(c.cr());
    cairo_arc(c.cr(), cx, baseY - s * 0.1, s * 0.34, M_PI, 2 * M_PI);
    // Closing the half circle adds the straight lower edge of the bell.
    cairo_close_path(c.cr());
    c.setColour(brass);
    cairo_fill(c.cr());
    c.fillCircle(cx, baseY - s * 0.48, s * 0.07, shade(brass, 0.2));
    c.fillEllipse(cx - s * 0.14, baseY - s * 0.26, s * 0.05, s * 0.1, tint(brass, 0.5));
}

} // namespace qh::art
