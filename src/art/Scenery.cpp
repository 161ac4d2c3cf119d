/*
 * Paints landscapes, buildings, signs and simple faces onto a Canvas, and holds the random source
 * and text layout they share. Each function paints straight over what is there, so a scene has to
 * be built from back to front. Dice turns a seed into a stream of numbers in which every draw
 * advances the state, so adding a draw alters the details after it. Signs and notes pass their
 * wording to drawTextBlock, which picks the largest size that fits.
 */
#include "Scenery.h"

#include "Canvas.h"
#include "Glyphs.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace qh::art {

// Folds the text into a seed one byte at a time with XOR and multiply, so the order of characters
// matters and equal texts give equal dice. Reading bytes as unsigned keeps those above 127 from
// being sign-extended into the upper bits.
Dice Dice::fromText(std::string_view text)
{
    uint64_t h = 1469598103934665603ull;
    for (unsigned char ch : text) {
        h ^= ch;
        h *= 1099511628211ull;
    }
    return Dice(h);
}

uint32_t Dice::next()
{
    // splitmix64
    uint64_t z = (m_state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

double Dice::range(double lo, double hi)
{
    // Dividing by 2 to the 32nd gives a fraction from 0 to just under 1. A raw value of 2147483648
    // is 0.5, so range(2, 4) yields 3.
    return lo + (hi - lo) * (next() / 4294967296.0);
}

int Dice::pick(int count)
{
    // A count of zero or less gives 0 without consuming a draw, so later values stay where they
    // were. Otherwise the remainder lies between 0 and count - 1.
    return count <= 0 ? 0 : static_cast<int>(next() % static_cast<uint32_t>(count));
}

void drawSky(Canvas& c, Rect area, Colour top, Colour bottom)
{
    constexpr int kBands = 5;
    double bandH = area.h / static_cast<double>(kBands);
    // The mix weights are 0, 0.25, 0.5, 0.75 and 1, so the end bands take the two given colours.
    // Each band is 1 pixel taller than its share to hide seams at fractional edges; the last one
    // therefore reaches 1 pixel below the area.
    for (int i = 0; i < kBands; ++i)
        c.fillRect(area.x, area.y + i * bandH, area.w, bandH + 1, top.mix(bottom, i / (kBands - 1.0)));
}

void drawMoon(Canvas& c, double cx, double cy, double r, Colour colour)
{
    // The faint halo is painted first so that the solid disc covers its centre and only a ring
    // remains.
    c.fillCircle(cx, cy, r * 1.6, colour.withAlpha(40));
    c.fillCircle(cx, cy, r, colour);
    c.fillCircle(cx - r * 0.3, cy - r * 0.2, r * 0.16, colour.mix(Colour {0, 0, 0}, 0.08));
    c.fillCircle(cx + r * 0.25, cy + r * 0.3, r * 0.11, colour.mix(Colour {0, 0, 0}, 0.08));
}

void drawSun(Canvas& c, double cx, double cy, double r, Colour colour)
{
    c.fillCircle(cx, cy, r * 1.45, colour.withAlpha(60));
    c.fillCircle(cx, cy, r, colour);
}

void drawStars(Canvas& c, Rect area, int count, Colour colour, uint64_t seed)
{
    Dice dice(seed);
    // Only the centres are kept within the area; a star on the border can spill over by its
    // radius, up to 2.6.
    for (int i = 0; i < count; ++i)
        c.fillCircle(dice.range(area.x, area.right()), dice.range(area.y, area.bottom()), dice.range(1.0, 2.6), colour);
}

void drawCloud(Canvas& c, double cx, double cy, double w, Colour colour)
{
    // The three shapes overlap, so the colour should be opaque; with a translucent one the
    // overlaps would show as denser patches.
    c.fillRoundedRect(cx - w / 2, cy - w * 0.1, w, w * 0.22, w * 0.11, colour);
    c.fillCircle(cx - w * 0.15, cy - w * 0.08, w * 0.17, colour);
    c.fillCircle(cx + w * 0.12, cy - w * 0.12, w * 0.22, colour);
}

void drawHills(Canvas& c, Rect area, Colour colour, uint64_t seed)
{
    Dice dice(seed);
    cairo_t* cr = c.cr();
    cairo_new_path(cr);
    cairo_move_to(cr, area.x, area.bottom());
    double y = area.y + dice.range(0.2, 0.6) * area.h;
    cairo_line_to(cr, area.x, y);
    const int steps = 4;
    for (int i = 1; i <= steps; ++i) {
        // Each of the four humps is one curve from the previous valley to the next. At a width of
        // 400 the first has its control points at 18 and 82 and ends at 100. Both controls share
        // the height peak, so the crest comes near that height without reaching it.
        double x1 = area.x + area.w * (i - 0.5) / steps;
        double x2 = area.x + area.w * static_cast<double>(i) / steps;
        double peak = area.y + dice.range(0.0, 0.4) * area.h;
        double next = area.y + dice.range(0.3, 0.7) * area.h;
        cairo_curve_to(cr, x1 - area.w * 0.08, peak, x1 + area.w * 0.08, peak, x2, next);
    }
    // Running down to the lower right corner and closing the path makes the ridge line a solid
    // shape that fills the area below it.
    cairo_line_to(cr, area.right(), area.bottom());
    cairo_close_path(cr);
    c.setColour(colour);
    cairo_fill(cr);
}

void drawTownSkyline(Canvas& c, double x, double baseY, double w, double h, Colour body, Colour window, uint64_t seed)
{
    Dice dice(seed);
    // Starting up to 20 pixels left of x keeps the first house from lining up with the edge. The
    // row continues until it passes x + w, so houses can stick out on both sides and w must be the
    // visible width.
    double at = x - dice.range(0, 20);
    while (at < x + w) {
        double hw = dice.range(0.12, 0.2) * w;
        double hh = dice.range(0.35, 0.75) * h;
        double roof = hw * dice.range(0.35, 0.6);
        c.fillRect(at, baseY - hh, hw, hh + 1, body);
        c.fillPolygon({{at - 3, baseY - hh}, {at + hw / 2, baseY - hh - roof}, {at + hw + 3, baseY - hh}}, body);
        // One row of windows per full 34 pixels of wall, with a minimum of one. A wall of 110 gets
        // three rows, starting 12, 46 and 80 below the eaves. About a third of the windows are
        // skipped, which leaves the wall dark there.
        int floors = std::max(1, static_cast<int>(hh / 34));
        for (int f = 0; f < floors; ++f) {
            for (int k = 0; k < 2; ++k) {
                if (dice.pick(3) == 0)
                    continue;
                double wx = at + hw * (0.2 + 0.42 * k), wy = baseY - hh + 12 + f * 34;
                c.fillRect(wx, wy, hw * 0.18, 14, window);
            }
        }
        at += hw + dice.range(2, 10);
    }
}

void drawWater(Canvas& c, Rect area, Colour colour, Colour highlight)
{
    c.fillRect(area.x, area.y, area.w, area.h, colour);
    // The seed comes from the position and width, so redrawing the same area repeats its glints
    // without the caller supplying a seed.
    Dice dice(static_cast<uint64_t>(area.x * 31 + area.y * 17 + area.w));
    // The number of glints grows with the surface: 400 by 130 is 52000 square pixels, giving 20 +
    // 3 = 23. The 3 keeps small areas from being empty.
    for (int i = 0; i < area.w * area.h / 2600 + 3; ++i) {
        double wx = dice.range(area.x, area.right() - 30), wy = dice.range(area.y + 6, area.bottom() - 4);
        c.fillRoundedRect(wx, wy, dice.range(18, 46), 3, 1.5, highlight.withAlpha(150));
    }
}

void drawTree(Canvas& c, double x, double baseY, double size, Colour leaves, Colour trunk)
{
    c.fillRect(x - size * 0.06, baseY - size * 0.45, size * 0.12, size * 0.45, trunk);
    // The crown reaches down to 0.32 of the size and the trunk up to 0.45, so the leaves painted
    // later hide the trunk's top.
    c.fillCircle(x, baseY - size * 0.62, size * 0.3, leaves);
    c.fillCircle(x - size * 0.18, baseY - size * 0.5, size * 0.2, leaves);
    c.fillCircle(x + size * 0.18, baseY - size * 0.5, size * 0.2, leaves);
}

void drawPineTree(Canvas& c, double x, double baseY, double size, Colour colour)
{
    c.fillRect(x - size * 0.04, baseY - size * 0.15, size * 0.08, size * 0.15, colour.mix(Colour {60, 40, 30}, 0.5));
    for (int i = 0; i < 3; ++i) {
        // Tiers span 0.12 to 0.45, 0.34 to 0.67 and 0.56 to 0.89 of the size above the base while
        // narrowing from 0.5 to 0.26. Each starts 0.11 below the tip of the one beneath, so no gap
        // opens between them.
        double w = size * (0.5 - i * 0.12), top = baseY - size * (0.45 + i * 0.22), bottom = baseY - size * (0.12 + i * 0.22);
        c.fillPolygon({{x - w / 2, bottom}, {x, top}, {x + w / 2, bottom}}, colour);
    }
}

void drawLighthouse(Canvas& c, double x, double baseY, double h, Colour body, Colour stripe, Colour light)
{
    double wb = h * 0.22, wt = h * 0.14, top = baseY - h * 0.82;
    c.fillPolygon({{x - wb / 2, baseY}, {x - wt / 2, top}, {x + wt / 2, top}, {x + wb / 2, baseY}}, body);
    for (int i = 0; i < 2; ++i) {
        double y0 = baseY - h * (0.2 + i * 0.3), y1 = y0 - h * 0.12;
        // The tower tapers, so each stripe edge takes the wall's width at its own height. With h =
        // 100 the wall goes from 22 to 14 over 82; the first stripe starts 20 up, a fraction of
        // 0.244, and is about 20 wide there.
        double f0 = (baseY - y0) / (baseY - top), f1 = (baseY - y1) / (baseY - top);
        double w0 = wb + (wt - wb) * f0, w1 = wb + (wt - wb) * f1;
        c.fillPolygon({{x - w0 / 2, y0}, {x - w1 / 2, y1}, {x + w1 / 2, y1}, {x + w0 / 2, y0}}, stripe);
    }
    c.fillRect(x - wt * 0.7, top - h * 0.03, wt * 1.4, h * 0.03, stripe);
    c.fillPolygon({{x - h * 0.5, top - h * 0.08}, {x - wt * 0.4, top - h * 0.1}, {x - wt * 0.4, top - h * 0.06}}, light.withAlpha(90));
    c.fillPolygon({{x + h * 0.5, top - h * 0.08}, {x + wt * 0.4, top - h * 0.1}, {x + wt * 0.4, top - h * 0.06}}, light.withAlpha(90));
    c.fillRect(x - wt * 0.4, top - h * 0.13, wt * 0.8, h * 0.1, light);
    c.fillPolygon({{x - wt * 0.55, top - h * 0.13}, {x, top - h * 0.2}, {x + wt * 0.55, top - h * 0.13}}, stripe);
}

void drawBoat(Canvas& c, double cx, double waterY, double w, Colour hull, Colour sail)
{
    c.fillPolygon({{cx - w / 2, waterY - w * 0.18}, {cx + w / 2, waterY - w * 0.18}, {cx + w * 0.36, waterY}, {cx - w * 0.36, waterY}}, hull);
    // The mast runs from 0.85 w down to 0.18 w above the water, ending exactly on the deck.
    c.fillRect(cx - 1.5, waterY - w * 0.85, 3, w * 0.67, hull);
    c.fillPolygon({{cx + 3, waterY - w * 0.82}, {cx + 3, waterY - w * 0.24}, {cx + w * 0.42, waterY - w * 0.24}}, sail);
}

void drawHouseFront(Canvas& c, Rect a, Colour wall, Colour roof, Colour door, std::string_view label)
{
    double roofH = a.h * 0.26;
    c.fillPolygon({{a.x - a.w * 0.05, a.y + roofH}, {a.x + a.w / 2.0, a.y}, {a.right() + a.w * 0.05, a.y + roofH}}, roof);
    c.fillRect(a.x, a.y + roofH, a.w, a.h - roofH, wall);
    double dw = a.w * 0.34, dh = (a.h - roofH) * 0.62;
    double dx = a.x + (a.w - dw) / 2, dy = a.bottom() - dh;
    // The door is 8 taller than its visible height, which drops its rounded lower corners below
    // the house's bottom edge.
    c.fillRoundedRect(dx, dy, dw, dh + 8, dw * 0.12, door);
    c.fillCircle(dx + dw * 0.82, dy + dh * 0.55, std::max(2.0, dw * 0.04), Colour {240, 200, 90});
    double winW = a.w * 0.18, winY = a.y + roofH + (a.h - roofH) * 0.12;
    // The two windows mirror each other. They cover 8 to 26 percent of the width from either side,
    // clear of the door, which starts at 33 percent.
    for (double wx : {a.x + a.w * 0.08, a.right() - a.w * 0.08 - winW}) {
        c.fillRect(wx, winY, winW, winW, Colour {250, 226, 150});
        c.fillRect(wx + winW / 2 - 1.5, winY, 3, winW, wall.mix(Colour {0, 0, 0}, 0.25));
    }
    if (!label.empty()) {
        // A plate on the door, large and high-contrast so the clue reads at a glance.
        double pw = dw * 0.8, ph = dh * 0.3;
        double px = dx + (dw - pw) / 2, py = dy + dh * 0.1;
        c.fillRoundedRect(px, py, pw, ph, 6, Colour {252, 248, 236});
        c.strokeRoundedRect(px, py, pw, ph, 6, 2, door.mix(Colour {0, 0, 0}, 0.4));
        // The limits leave a margin inside the plate: 80 percent of its height and 86 percent of
        // its width.
        double size = c.fitTextSize(label, Font::SansBold, ph * 0.8, pw * 0.86);
        c.text(label, Font::SansBold, size, Colour {30, 30, 36}, px + pw / 2, py + ph / 2);
    }
}

void drawSign(Canvas& c, Rect b, Colour boardColour, Colour ink, std::string_view text)
{
    Colour post = boardColour.mix(Colour {40, 30, 20}, 0.6);
    // The posts start 4 above the board's lower edge and are painted first, so the board overlaps
    // them. They extend well below the given rectangle, by 0.9 of its height less those 4.
    c.fillRect(b.x + b.w * 0.18, b.bottom() - 4, 10, b.h * 0.9, post);
    c.fillRect(b.right() - b.w * 0.18 - 10, b.bottom() - 4, 10, b.h * 0.9, post);
    c.fillRoundedRect(b.x, b.y, b.w, b.h, 10, boardColour);
    c.strokeRoundedRect(b.x + 5, b.y + 5, b.w - 10, b.h - 10, 7, 3, ink.withAlpha(120));
    drawTextBlock(c, text, Rect {b.x + 14, b.y + 10, b.w - 28, b.h - 20}, b.h * 0.5, ink, Font::SansBold);
}

void drawNote(Canvas& c, Rect a, double angle, Colour paper, Colour ink, std::string_view text)
{
    c.save();
    cairo_t* cr = c.cr();
    // Moving the origin to the centre before rotating makes the note turn in place. The shadow,
    // rules and text that follow are all laid out in these local coordinates and tilt together,
    // until restore ends it.
    cairo_translate(cr, a.x + a.w / 2.0, a.y + a.h / 2.0);
    cairo_rotate(cr, angle);
    c.fillRect(-a.w / 2.0 + 6, -a.h / 2.0 + 8, a.w, a.h, Colour {0, 0, 0, 50});
    c.fillRect(-a.w / 2.0, -a.h / 2.0, a.w, a.h, paper);
    // Rules start 34 below the top and repeat every 30: a height of 120 puts them at -26, 4 and 34
    // from the centre.
    for (double ly = -a.h / 2.0 + 34; ly < a.h / 2.0 - 8; ly += 30)
        c.fillRect(-a.w / 2.0 + 10, ly, a.w - 20, 1.5, Colour {170, 196, 222});
    c.fillRect(-a.w / 2.0 + 34, -a.h / 2.0, 2, a.h, Colour {230, 150, 150});
    // The text starts at 44, to the right of the margin line at 34, and keeps 12 free on the
    // right.
    drawTextBlock(c, text, Rect {-a.w / 2 + 44, -a.h / 2 + 12, a.w - 56, a.h - 24}, std::min(46.0, a.h * 0.3), ink, Font::SerifBold);
    c.restore();
}

void drawClock(Canvas& c, double cx, double cy, double r, int hour, int minute, Colour face, Colour rim, Colour hands)
{
    c.fillCircle(cx, cy, r, rim);
    c.fillCircle(cx, cy, r * 0.9, face);
    for (int i = 0; i < 12; ++i) {
        double a = i * M_PI / 6;
        double inner = (i % 3 == 0) ? r * 0.7 : r * 0.78;
        // Angles count clockwise from twelve, so x uses the sine and y the negated cosine. Every
        // third mark is longer and thicker.
        c.strokeLine(cx + std::sin(a) * inner, cy - std::cos(a) * inner, cx + std::sin(a) * r * 0.84, cy - std::cos(a) * r * 0.84,
            i % 3 == 0 ? r * 0.07 : r * 0.035, hands);
    }
    double minuteAngle = minute * M_PI / 30;
    // The hour hand also moves with the minutes: 3:30 gives 3.5 * 30 = 105 degrees. The remainder
    // turns 12 into 0 and accepts 24-hour values.
    double hourAngle = ((hour % 12) + minute / 60.0) * M_PI / 6;
    c.strokeLine(cx, cy, cx + std::sin(hourAngle) * r * 0.46, cy - std::cos(hourAngle) * r * 0.46, r * 0.09, hands);
    c.strokeLine(cx, cy, cx + std::sin(minuteAngle) * r * 0.7, cy - std::cos(minuteAngle) * r * 0.7, r * 0.055, hands);
    c.fillCircle(cx, cy, r * 0.07, hands);
}

void drawAvatar(Canvas& c, int size, const Colour* palette, int paletteSize, uint64_t seed)
{
    static constexpr Colour kSkins[] = {{247, 214, 186}, {236, 188, 150}, {208, 150, 110}, {160, 108, 76}, {118, 80, 58}};
    static constexpr Colour kHair[] = {{52, 40, 34}, {110, 70, 40}, {200, 160, 90}, {40, 40, 46}, {160, 80, 50}, {190, 190, 196}};
    Dice dice(seed);
    // Entries beyond paletteSize are never read, so an empty palette works and falls back to the
    // default colours.
    auto paletteAt = [&](int i, Colour fallback) { return paletteSize > i ? palette[i] : fallback; };
    Colour background = paletteAt(0, Colour {170, 200, 220});
    Colour shirt = paletteAt(1, Colour {70, 110, 150});
    // The dice are used for hair only when the palette has no third colour. Adding that colour
    // shifts every later draw, so the same seed then gives a different skin, hairstyle and choice
    // of glasses.
    Colour hair = paletteSize > 2 ? palette[2] : kHair[dice.pick(6)];
    Colour skin = kSkins[dice.pick(5)];
    const double s = size;
    c.fillRect(0, 0, s, s, background);
    c.fillCircle(s * 0.82, s * 0.18, s * 0.3, background.mix(Colour {255, 255, 255}, 0.18));

    double cx = s / 2, faceY = s * 0.46, faceR = s * 0.23;
    // Style 2 is the long hair painted next, behind the shoulders; it later shares the cap of
    // style 0. Style 4 takes the default branch.
    int hairStyle = dice.pick(5);
    // Long hair falls behind the shoulders, so it is drawn first.
    if (hairStyle == 2)
        c.fillRoundedRect(cx - faceR * 1.25, faceY - faceR * 0.6, faceR * 2.5, faceR * 2.5, faceR * 0.9, hair);
    // Shoulders and neck.
    c.fillRoundedRect(cx - s * 0.36, s * 0.78, s * 0.72, s * 0.4, s * 0.16, shirt);
    c.fillRect(cx - faceR * 0.36, faceY + faceR * 0.6, faceR * 0.72, faceR * 0.8, skin.mix(Colour {0, 0, 0}, 0.08));
    c.fillPolygon({{cx - faceR * 0.5, s * 0.78}, {cx, s * 0.86}, {cx + faceR * 0.5, s * 0.78}}, skin.mix(Colour {0, 0, 0}, 0.08));
    // Ears, face.
    c.fillCircle(cx - faceR * 0.98, faceY + faceR * 0.1, faceR * 0.2, skin);
    c.fillCircle(cx + faceR * 0.98, faceY + faceR * 0.1, faceR * 0.2, skin);
    c.fillCircle(cx, faceY, faceR, skin);
    // Hair on top.
    c.save();
    cairo_t* cr = c.cr();
    switch (hairStyle) {
    case 0: // short cap
    case 2:
        cairo_new_path(cr);
        cairo_arc(cr, cx, faceY - faceR * 0.05, faceR * 1.06, M_PI * 1.02, M_PI * 1.98);
        cairo_close_path(cr);
        c.setColour(hair);
        cairo_fill(cr);
        break;
    case 1: // side part
        cairo_new_path(cr);
        cairo_arc(cr, cx, faceY - faceR * 0.1, faceR * 1.05, M_PI * 0.95, M_PI * 2.0);
        // This point left of the centre pulls the closing edge up into a slanted parting.
        cairo_line_to(cr, cx - faceR * 0.2, faceY - faceR * 0.45);
        cairo_close_path(cr);
        c.setColour(hair);
        cairo_fill(cr);
        break;
    case 3: // bun
        c.fillCircle(cx, faceY - faceR * 1.15, faceR * 0.42, hair);
        cairo_new_path(cr);
        cairo_arc(cr, cx, faceY - faceR * 0.05, faceR * 1.04, M_PI, 2 * M_PI);
        cairo_close_path(cr);
        c.setColour(hair);
        cairo_fill(cr);
        break;
    default: // curls
        for (int i = 0; i < 7; ++i) {
            // Seven curls 30 degrees apart follow the upper half of the head from side to side.
            double a = M_PI + i * M_PI / 6;
            c.fillCircle(cx + std::cos(a) * faceR * 0.92, faceY - faceR * 0.1 + std::sin(a) * faceR * 0.92, faceR * 0.32, hair);
        }
        break;
    }
    c.restore();
    // Eyes, cheeks, smile.
    Colour ink {50, 40, 40};
    double eyeY = faceY + faceR * 0.08, eyeDX = faceR * 0.38;
    c.fillCircle(cx - eyeDX, eyeY, faceR * 0.09, ink);
    c.fillCircle(cx + eyeDX, eyeY, faceR * 0.09, ink);
    c.fillCircle(cx - eyeDX * 1.45, eyeY + faceR * 0.3, faceR * 0.13, Colour {240, 140, 140, 110});
    c.fillCircle(cx + eyeDX * 1.45, eyeY + faceR * 0.3, faceR * 0.13, Colour {240, 140, 140, 110});
    if (dice.pick(4) == 0) {
        c.strokeCircle(cx - eyeDX, eyeY, faceR * 0.22, faceR * 0.06, ink);
        c.strokeCircle(cx + eyeDX, eyeY, faceR * 0.22, faceR * 0.06, ink);
        c.strokeLine(cx - eyeDX + faceR * 0.22, eyeY, cx + eyeDX - faceR * 0.22, eyeY, faceR * 0.06, ink);
    }
    cairo_new_path(cr);
    // With y growing downward, angles between 0 and pi lie below the centre, so this arc curves up
    // at its ends as a smile.
    cairo_arc(cr, cx, faceY + faceR * 0.32, faceR * 0.3, M_PI * 0.15, M_PI * 0.85);
    c.setColour(ink);
    cairo_set_line_width(cr, faceR * 0.08);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

// Returns the size used, so callers can tell a drawn text from 0, which means that nothing fitted
// at 8 or above and nothing was painted. A maxSize under 8 gives 0 at once.
double drawTextBlock(Canvas& c, std::string_view text, Rect area, double maxSize, Colour ink, Font font)
{
    // Split into words and greedily fill lines; shrink until every line fits the height.
    std::vector<std::string> words;
    std::string word;
    for (char ch : text) {
        // Runs of spaces collapse because empty words are dropped, while each newline is stored as
        // a word of its own and forces a break later. Two in a row therefore produce an empty
        // line.
        if (ch == ' ' || ch == '\n') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
            if (ch == '\n')
                words.push_back("\n");
        } else {
            word += ch;
        }
    }
    if (!word.empty())
        words.push_back(word);
    for (double size = maxSize; size >= 8; size -= 1) {
        std::vector<std::string> lines;
        std::string line;
        bool fits = true;
        for (const std::string& w : words) {
            if (w == "\n") {
                lines.push_back(line);
                line.clear();
                continue;
            }
            std::string candidate = line.empty() ? w : line + " " + w;
            if (c.textWidth(candidate, font, size) <= area.w) {
                line = candidate;
            } else {
                if (!line.empty())
                    lines.push_back(line);
                line = w;
                // A single word wider than the area cannot be wrapped, so this size is rejected
                // even if the height would do.
                if (c.textWidth(w, font, size) > area.w)
                    fits = false;
            }
        }
        if (!line.empty())
            lines.push_back(line);
        double lineH = size * 1.22;
        // Nothing is painted before this check passes. Three lines at size 20 need 73.2, so a
        // height of 60 forces another round with wrapping redone at a smaller size; at 16, three
        // lines need 58.56.
        if (!fits || lines.size() * lineH > area.h)
            continue;
        // This is the middle of the first line, not its top edge. Two lines at size 20 in a height
        // of 100 land at 37.8 and 62.2, evenly about the centre.
        double top = area.y + (area.h - lines.size() * lineH) / 2 + lineH / 2;
        for (size_t i = 0; i < lines.size(); ++i)
            c.text(lines[i], font, size, ink, area.x + area.w / 2.0, top + i * lineH);
        return size;
    }
    return 0;
}

} // namespace qh::art
