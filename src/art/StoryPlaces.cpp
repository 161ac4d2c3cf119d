// Profile covers (shown wide across the profile's header) and chat backgrounds (pale, and
// cropped by the chat to their middle, so their subject sits in the centre).
#include "Canvas.h"
#include "Glyphs.h"
#include "Props.h"
#include "Scenery.h"
#include "StoryArt.h"
#include "StoryScenes.h"

#include <cairo.h>

#include <cmath>

namespace qh::art {

namespace {

// Mixes towards white by t, which lets a scene derive its tints from the entry's palette and keep
// following that palette. StoryPortraits.cpp has a helper of the same name; both sit in unnamed
// namespaces, so they don't clash and a change to one leaves the other as it was.
Colour light(Colour c, double t)
{
    return c.mix(Colour {255, 255, 255}, t);
}

Colour dark(Colour c, double t)
{
    return c.mix(Colour {0, 0, 0}, t);
}

// Looks in the entry's clue texts first and in the quoted parts of its subject second, and takes
// the first string of whichever list has one. The result is a copy, so it outlives the local
// vector. The fallback must not be null, because it is turned into a std::string when both lists
// are empty.
std::string firstQuoted(const StoryArtEntry& e, const char* fallback)
{
    std::vector<std::string> texts = e.clueTexts();
    if (texts.empty())
        texts = quotedTexts(e.subject);
    return texts.empty() ? fallback : texts.front();
}

// ---- profile covers ----

void townSquare(Canvas& c, const StoryArtEntry& e)
{
    const int w = e.width, h = e.height;
    // Palette slots go by position, each with a default beside it, and their meaning changes from
    // scene to scene: green is slot 3 here but slot 0 in library.
    Colour sky = e.colour(0, Colour {168, 218, 220}), cream = e.colour(1, Colour {247, 239, 226});
    Colour brick = e.colour(2, Colour {181, 83, 60}), green = e.colour(3, Colour {61, 107, 79}), yellow = e.colour(4, Colour {246, 201, 69});
    drawSky(c, Rect {0, 0, w, h}, light(sky, 0.1), light(sky, 0.6));
    drawSun(c, w * 0.82, h * 0.18, 34, yellow);
    drawCloud(c, w * 0.3, h * 0.14, 120, Colour {255, 255, 255, 220});
    // The casts cut the fractions to whole pixels, since Rect's braces would not accept a double
    // where it holds integers.
    drawHills(c, Rect {0, static_cast<int>(h * 0.3), w, static_cast<int>(h * 0.3)}, light(green, 0.35), 11);
    // A row of brick houses round the square.
    const Colour walls[] = {brick, light(brick, 0.25), dark(brick, 0.1), light(brick, 0.15)};
    const Colour roofs[] = {dark(green, 0.1), dark(brick, 0.4), green, dark(brick, 0.3)};
    // Heights cycle through 170, 192 and 214, and each top is the ground line at 0.74 of the
    // height minus that figure, so the houses share one base. The last house starts at 8 + 5 * 106
    // = 538 and ends at 642. Walls and roofs use the same index, so changing the length of one
    // array means changing both, along with the 4.
    for (int i = 0; i < 6; ++i) {
        int hw = 104, hh = 170 + (i % 3) * 22;
        drawHouseFront(c, Rect {8 + i * 106, static_cast<int>(h * 0.74) - hh, hw, hh}, walls[i % 4], roofs[i % 4], dark(green, 0.2), "");
    }
    const Colour flags[] = {yellow, cream, light(brick, 0.2), green};
    drawBunting(c, 0, h * 0.32, w, h * 0.3, flags, 4);
    // The cobbled square.
    c.fillRect(0, h * 0.74, w, h * 0.26, dark(cream, 0.08));
    Dice dice(7);
    // Cobbles start at 0.76 of the height, a little below the square's upper edge, so none is
    // drawn over the houses. Their left edge may fall anywhere up to w, so some run off the right
    // side.
    for (int i = 0; i < 70; ++i)
        c.fillRoundedRect(dice.range(0, w), dice.range(h * 0.76, h), dice.range(14, 26), 7, 3.5, dark(cream, 0.16));
    // The town board, the heart of the square.
    double bx = w * 0.6, by = h * 0.5;
    // The posts begin 10 pixels above the board's lower edge and are painted before it, so the
    // board hides their tops. Offsets 14 and 146 with a width of 10 leave 14 pixels outside each
    // post on the 170 wide board.
    c.fillRect(bx + 14, by + 90, 10, 80, dark(brick, 0.5));
    c.fillRect(bx + 146, by + 90, 10, 80, dark(brick, 0.5));
    c.fillRoundedRect(bx, by, 170, 100, 8, dark(brick, 0.45));
    c.fillRect(bx + 8, by + 8, 154, 84, Colour {206, 170, 120});
    const Colour notes[] = {cream, yellow, light(sky, 0.3), Colour {255, 255, 255}};
    // Odd notes hang 22 lower. The last one spans 134 to 158 across, inside the cork that ends at
    // 162, so a sixth at this spacing would stick out over the frame.
    for (int i = 0; i < 5; ++i)
        c.fillRect(bx + 14 + i * 30, by + 14 + (i % 2) * 22, 24, 30, notes[i % 4]);
    drawTree(c, w * 0.08, h * 0.9, 110, green, dark(brick, 0.5));
}

void cafe(Canvas& c, const StoryArtEntry& e)
{
    const int w = e.width, h = e.height;
    Colour coral = e.colour(0, Colour {231, 111, 81}), sandy = e.colour(1, Colour {244, 162, 97});
    Colour cream = e.colour(2, Colour {247, 239, 226}), brown = e.colour(3, Colour {90, 62, 54});
    c.fillRect(0, 0, w, h, light(sandy, 0.55));
    for (int x = 0; x < w; x += 40)
        c.fillRect(x, 0, 20, h * 0.62, light(sandy, 0.45));
    // The chalkboard with the café's name.
    std::string name = firstQuoted(e, "Kettle & Crumb");
    c.fillRoundedRect(w * 0.5 - 170, 34, 340, 130, 8, brown);
    c.fillRect(w * 0.5 - 160, 44, 320, 110, Colour {44, 52, 50});
    // The limit of 290 leaves 15 pixels free on either side of the 320 wide slate, so a long name
    // from the entry shrinks instead of reaching the frame.
    double size = c.fitTextSize(name, Font::SerifBold, 54, 290);
    c.text(name, Font::SerifBold, size, Colour {250, 248, 240}, w * 0.5, 92);
    c.strokeLine(w * 0.5 - 90, 128, w * 0.5 + 90, 128, 2.5, Colour {250, 248, 240, 180});
    // Hanging lamps.
    for (double lx : {w * 0.14, w * 0.86}) {
        c.strokeLine(lx, 0, lx, 64, 2, brown);
        // Clears any path left over from earlier drawing, which would otherwise be filled together
        // with the shade.
        cairo_new_path(c.cr());
        // Cairo's angles grow towards positive y, which points down, so going from pi to 2 pi
        // passes over the top and gives a dome. Closing the path draws its flat rim at y 92. The
        // dome's top is 92 - 28 = 64, just where the cord ends.
        cairo_arc(c.cr(), lx, 92, 28, M_PI, 2 * M_PI);
        cairo_close_path(c.cr());
        c.setColour(coral);
        cairo_fill(c.cr());
        c.fillCircle(lx, 94, 10, Colour {255, 236, 170});
    }
    // Shelf with jars.
    c.fillRect(w * 0.06, 196, w * 0.26, 8, brown);
    c.fillRect(w * 0.68, 196, w * 0.26, 8, brown);
    for (int i = 0; i < 3; ++i) {
        // Both kinds of jar end at y 196, the top of the shelf: 156 + 40 and 160 + 36. Changing a
        // jar's height means moving its top by the same amount.
        c.fillRoundedRect(w * 0.08 + i * 52, 156, 36, 40, 6, light(coral, 0.5));
        c.fillRoundedRect(w * 0.7 + i * 52, 160, 36, 36, 6, light(sandy, 0.2));
    }
    // The counter with the copper kettle and cakes under glass.
    c.fillRect(0, h * 0.68, w, h * 0.32, brown);
    c.fillRect(0, h * 0.68, w, 16, light(brown, 0.2));
    // Panels are 70 wide with gaps of 20. They start 28 below the counter's edge and are 40
    // shorter than the counter, which leaves 12 pixels of plain wood beneath them.
    for (int x = 20; x < w; x += 90)
        c.fillRect(x, h * 0.68 + 28, 70, h * 0.32 - 40, light(brown, 0.08));
    drawKettle(c, w * 0.22, h * 0.68, 110, Colour {196, 112, 64});
    drawCakeDome(c, w * 0.5, h * 0.68, 120, light(sandy, 0.1), cream);
    drawCakeDome(c, w * 0.74, h * 0.68, 100, light(coral, 0.3), cream);
}

void harbour(Canvas& c, const StoryArtEntry& e)
{
    const int w = e.width, h = e.height;
    Colour navy = e.colour(0, Colour {29, 53, 87}), blue = e.colour(1, Colour {69, 123, 157}), pale = e.colour(2, Colour {168, 218, 220});
    Colour white = e.colour(3, Colour {241, 250, 238}), wood = e.colour(4, Colour {141, 91, 76});
    drawSky(c, Rect {0, 0, w, static_cast<int>(h * 0.55)}, light(blue, 0.45), light(pale, 0.5));
    drawCloud(c, w * 0.2, h * 0.16, 140, light(white, 0.3).withAlpha(230));
    drawCloud(c, w * 0.7, h * 0.1, 100, light(white, 0.3).withAlpha(200));
    // The hills reach down to 0.56 of the height while the water starts at 0.55, so the water,
    // painted next, covers their lower edge and no sky shows between them.
    drawHills(c, Rect {0, static_cast<int>(h * 0.32), w, static_cast<int>(h * 0.24)}, light(navy, 0.45), 5);
    drawWater(c, Rect {0, static_cast<int>(h * 0.55), w, static_cast<int>(h * 0.45)}, blue, pale);
    // The boathouse on stilts at the right.
    double bx = w * 0.62, by = h * 0.22;
    // The stilts start 10 pixels above the bottom of the wall, which is painted after them and
    // hides the joint. The fifth ends at 10 + 4 * 48 + 10 = 212, within the wall's 220.
    for (int i = 0; i < 5; ++i)
        c.fillRect(bx + 10 + i * 48, by + 170, 10, 80, dark(wood, 0.4));
    c.fillRect(bx, by + 60, 220, 120, wood);
    for (int i = 0; i < 11; ++i)
        c.fillRect(bx + i * 20, by + 60, 2, 120, dark(wood, 0.25));
    // The eaves stand out 14 pixels on both sides of the 220 wide wall, and the apex is over its
    // middle at 110. The roof comes after the wall and overlaps its top by 4 pixels.
    c.fillPolygon({{bx - 14, by + 64}, {bx + 110, by}, {bx + 234, by + 64}}, navy);
    c.fillRect(bx + 80, by + 110, 60, 70, dark(wood, 0.55));
    c.fillRect(bx + 24, by + 84, 34, 28, light(pale, 0.3));
    // The jetty and the moored boats.
    drawJetty(c, 0, h * 0.6, w * 0.62, 14, light(wood, 0.1));
    drawRowboat(c, w * 0.18, h * 0.8, 150, light(white, 0.1), navy, "", Oar::None);
    drawRowboat(c, w * 0.45, h * 0.86, 140, Colour {196, 80, 70}, white, "", Oar::None);
    // The mooring lines are drawn last so that they lie over both hull and jetty. Their upper ends
    // at 0.61 of the height fall just below the jetty's top line at 0.6.
    c.strokeLine(w * 0.18 - 60, h * 0.8 - 40, w * 0.12, h * 0.61, 2, dark(wood, 0.3));
    c.strokeLine(w * 0.45 - 56, h * 0.86 - 36, w * 0.38, h * 0.61, 2, dark(wood, 0.3));
}

void newsroom(Canvas& c, const StoryArtEntry& e)
{
    const int w = e.width, h = e.height;
    Colour ink = e.colour(0, Colour {34, 34, 59}), slate = e.colour(1, Colour {74, 78, 105});
    Colour paper = e.colour(2, Colour {242, 233, 228}), rose = e.colour(3, Colour {201, 173, 167});
    c.fillRect(0, 0, w, h, slate);
    for (int y = 0; y < h; y += 46)
        c.fillRect(0, y, w, 2, dark(slate, 0.15));
    // The front page with its masthead, large and straight on: the clue must read at a glance.
    std::string masthead = firstQuoted(e, "THE QUIETHOLM LEDGER");
    double px = w * 0.06, py = 26, pw = w * 0.6, ph = h - 70;
    c.fillRect(px + 8, py + 10, pw, ph, Colour {0, 0, 0, 60});
    c.fillRect(px, py, pw, ph, paper);
    // Taking 36 off the page width gives the headline the same 18 pixel margins as the rules below
    // it. On a 640 wide cover the page is 384 wide and the headline may use 348.
    double size = c.fitTextSize(masthead, Font::SerifBold, 44, pw - 36);
    c.text(masthead, Font::SerifBold, size, ink, px + pw / 2, py + 46);
    c.fillRect(px + 18, py + 76, pw - 36, 4, ink);
    c.fillRect(px + 18, py + 84, pw - 36, 1.5, ink);
    c.fillRect(px + 18, py + 100, pw * 0.55, 110, rose);
    // The chapel is centred on the picture by adding half of its 0.55 width, 0.275, to the same
    // left margin. It is painted after the rose panel that serves as its background.
    drawChapel(c, px + 18 + pw * 0.275, py + 200, 90, paper, ink, light(rose, 0.5));
    for (int i = 0; i < 9; ++i) {
        c.fillRect(px + pw * 0.62, py + 104 + i * 12, pw * 0.32, 4, dark(paper, 0.35));
        // The remainder by 3 shortens the lines by 0, 40 and 80 in turn, which gives the text a
        // ragged right edge.
        c.fillRect(px + 18, py + 228 + i * 14, pw - 36 - (i % 3) * 40, 4, dark(paper, 0.3));
    }
    // The press at the right: a frame, rollers and a fresh sheet.
    double mx = w * 0.72;
    c.fillRect(mx, h * 0.3, 150, h * 0.55, dark(ink, 0.2));
    c.fillCircle(mx + 40, h * 0.42, 32, Colour {120, 124, 134});
    c.fillCircle(mx + 110, h * 0.42, 32, Colour {120, 124, 134});
    c.fillCircle(mx + 40, h * 0.42, 10, dark(ink, 0.3));
    c.fillCircle(mx + 110, h * 0.42, 10, dark(ink, 0.3));
    c.fillRect(mx - 10, h * 0.56, 170, 14, Colour {150, 154, 162});
    c.fillRect(mx + 14, h * 0.6, 122, 60, paper);
    // Stacks of papers, tied with string.
    for (int s = 0; s < 2; ++s) {
        double sx = mx - 20 + s * 90, sy = h - 24;
        // Sheets are 8 tall at steps of 9, so a line of background parts them, and odd ones sit 4
        // pixels to the right. A pile is at most 88 wide against a spacing of 90, so the two never
        // touch. The string's 74 covers the pile's height of 8 * 9 = 72.
        for (int i = 0; i < 8; ++i)
            c.fillRect(sx + (i % 2) * 4, sy - (i + 1) * 9, 84, 8, i % 2 ? paper : dark(paper, 0.08));
        c.fillRect(sx + 38, sy - 74, 4, 74, rose);
    }
}

void postOffice(Canvas& c, const StoryArtEntry& e)
{
    const int w = e.width, h = e.height;
    Colour purple = e.colour(0, Colour {109, 89, 122}), rose = e.colour(1, Colour {181, 101, 118});
    Colour peach = e.colour(2, Colour {234, 172, 139}), cream = e.colour(3, Colour {247, 239, 226});
    c.fillRect(0, 0, w, h, light(peach, 0.35));
    // Pigeonholes full of letters.
    double gx = w * 0.08, gy = 28, cw = 62, ch = 52;
    Colour wood {140, 96, 70};
    // The frame's size repeats the 8 columns and 4 rows of the loops below, plus a border of 10
    // all round. Changing either loop count means changing it here too.
    c.fillRect(gx - 10, gy - 10, cw * 8 + 20, ch * 4 + 20, wood);
    Dice dice(3);
    for (int r = 0; r < 4; ++r) {
        for (int col = 0; col < 8; ++col) {
            double x = gx + col * cw, y = gy + r * ch;
            c.fillRect(x + 3, y + 3, cw - 6, ch - 6, dark(wood, 0.45));
            int letters = dice.pick(4);
            for (int k = 0; k < letters; ++k) {
                Colour env = k % 2 ? cream : light(k == 2 ? rose : peach, 0.5);
                // Each further envelope moves 4 right and 5 down, so the ones behind still show.
                // The third ends at x + 56 and y + 48, just inside the hole's edges at x + 59 and
                // y + 49; a fourth would end at y + 53 and stick out.
                c.fillRect(x + 8 + k * 4, y + 12 + k * 5, cw - 22, ch - 26, env);
            }
        }
    }
    // The counter with the bell and the geranium.
    c.fillRect(0, h * 0.66, w, h * 0.34, purple);
    c.fillRect(0, h * 0.66, w, 18, light(purple, 0.25));
    for (int x = 24; x < w; x += 120)
        c.fillRect(x, h * 0.66 + 34, 96, h * 0.34 - 50, light(purple, 0.08));
    drawBell(c, w * 0.42, h * 0.66, 90, Colour {214, 170, 72});
    drawPottedFlower(c, w * 0.8, h * 0.66, 150, Colour {196, 110, 80}, Colour {222, 60, 70});
    // With its top 38 above the counter's edge and a height of 70, the envelope lies across that
    // edge, so it has to come after the counter.
    drawEnvelope(c, Rect {static_cast<int>(w * 0.12), static_cast<int>(h * 0.66 - 38), 110, 70}, -0.08, cream, rose);
}

void starryLake(Canvas& c, const StoryArtEntry& e)
{
    const int w = e.width, h = e.height;
    Colour night = e.colour(0, Colour {2, 48, 71}), blue = e.colour(1, Colour {33, 158, 188});
    Colour gold = e.colour(2, Colour {255, 183, 3}), cream = e.colour(3, Colour {247, 239, 226});
    drawSky(c, Rect {0, 0, w, static_cast<int>(h * 0.62)}, dark(night, 0.4), night.mix(blue, 0.35));
    drawStars(c, Rect {0, 0, w, static_cast<int>(h * 0.56)}, 120, cream, 21);
    // Only the first pair names its type. The list takes its element type from that one, and the
    // other two braces are converted to it, so the leading std::pair can't be dropped.
    for (auto [sx, sy] : {std::pair {w * 0.2, h * 0.16}, {w * 0.55, h * 0.1}, {w * 0.8, h * 0.24}})
        drawStarShape(c, sx, sy, 9, gold);
    drawMoon(c, w * 0.86, h * 0.12, 22, cream);
    // Painted after the stars, whose area goes down to 0.56 of the height, so the ridge covers
    // those that would fall in front of it. The water then hides the foot of the hills below 0.62.
    drawHills(c, Rect {0, static_cast<int>(h * 0.5), w, static_cast<int>(h * 0.14)}, dark(night, 0.5), 8);
    drawWater(c, Rect {0, static_cast<int>(h * 0.62), w, static_cast<int>(h * 0.38)}, dark(night, 0.2), blue);
    // The shore with the camera on its tripod, a silhouette against the water.
    cairo_new_path(c.cr());
    cairo_move_to(c.cr(), w * 0.4, h);
    // The curve climbs from the bottom edge to the right side, and the closing line runs back
    // along the bottom to make a solid bank. At 0.74 of the width it has risen to about 0.80 of
    // the height, so the camera's position at 0.84 is on land. Reshaping the curve means checking
    // that point again.
    cairo_curve_to(c.cr(), w * 0.55, h * 0.8, w * 0.8, h * 0.78, w, h * 0.76);
    cairo_line_to(c.cr(), w, h);
    cairo_close_path(c.cr());
    c.setColour(dark(night, 0.6));
    cairo_fill(c.cr());
    drawTripodCamera(c, w * 0.74, h * 0.84, 150, dark(night, 0.7));
}

void library(Canvas& c, const StoryArtEntry& e)
{
    const int w = e.width, h = e.height;
    Colour green = e.colour(0, Colour {91, 142, 125}), red = e.colour(1, Colour {188, 75, 81});
    Colour yellow = e.colour(2, Colour {244, 226, 133}), wood = e.colour(3, Colour {140, 94, 88});
    c.fillRect(0, 0, w, h, dark(wood, 0.45));
    const Colour books[] = {green, red, yellow, light(wood, 0.3), dark(green, 0.3), Colour {70, 90, 130}};
    // The 6 is the length of books and has to follow it. The last arguments differ, 31 and 32, so
    // the shelves are not asked for with identical values. Together they span 20 to 620, in fixed
    // pixels that don't follow w.
    drawBookShelf(c, Rect {20, 10, 290, h - 40}, books, 6, wood, 31);
    drawBookShelf(c, Rect {330, 10, 290, h - 40}, books, 6, wood, 32);
    // The rolling ladder leaning on the shelves.
    Colour ladder = light(wood, 0.35);
    c.strokeLine(w * 0.44, 20, w * 0.36, h - 20, 8, ladder);
    c.strokeLine(w * 0.54, 20, w * 0.46, h - 20, 8, ladder);
    for (int i = 1; i < 9; ++i) {
        double t = i / 9.0;
        // Rungs use the same slope as the rails: both rails move left by 0.08 of the width from
        // top to bottom, so a rung at fraction t moves by 0.08 * t. Running i from 1 to 8 over 9.0
        // leaves out the two ends, and the decimal point keeps the division from giving 0.
        c.strokeLine(w * (0.44 - 0.08 * t), 20 + t * (h - 40), w * (0.54 - 0.08 * t), 20 + t * (h - 40), 5, ladder);
    }
    c.fillCircle(w * 0.36, h - 16, 8, Colour {60, 60, 64});
    c.fillCircle(w * 0.46, h - 16, 8, Colour {60, 60, 64});
    // A reading lamp and a stack of old ledgers on a little table.
    c.fillRect(w * 0.66, h * 0.74, 190, 12, dark(wood, 0.2));
    c.fillRect(w * 0.7, h * 0.74 + 12, 10, h * 0.26, dark(wood, 0.2));
    c.fillRect(w * 0.66 + 170, h * 0.74 + 12, 10, h * 0.26, dark(wood, 0.2));
    // The translucent glow goes down first so that it doesn't tint the shade and stem painted over
    // it.
    c.fillCircle(w * 0.78, h * 0.52, 90, yellow.withAlpha(50));
    c.fillPolygon({{w * 0.74, h * 0.55}, {w * 0.82, h * 0.55}, {w * 0.8, h * 0.46}, {w * 0.76, h * 0.46}}, green);
    c.fillRect(w * 0.778 - 2, h * 0.55, 4, h * 0.19, Colour {200, 170, 90});
    for (int i = 0; i < 4; ++i)
        c.fillRect(w * 0.86 - (i % 2) * 4, h * 0.74 - (i + 1) * 14, 76, 13, i % 2 ? red : dark(wood, 0.1));
}

// ---- chat backgrounds: pale, calm, subject in the middle ----

void lanternPattern(Canvas& c, const StoryArtEntry& e)
{
    const int w = e.width, h = e.height;
    Colour base = e.colour(0, Colour {224, 242, 241}), teal = e.colour(1, Colour {168, 218, 220}), gold = e.colour(2, Colour {246, 201, 69});
    c.fillRect(0, 0, w, h, base);
    // Row and column counts are fixed and don't follow w and h. Rows run from y 30 to 510; even
    // rows reach x 640 and odd ones, shifted by half a step, 680. A larger image needs higher
    // counts.
    for (int row = 0; row < 7; ++row) {
        for (int col = 0; col < 9; ++col) {
            double x = col * 80 + (row % 2) * 40, y = row * 80 + 30;
            c.strokeLine(x, y - 40, x, y - 22, 1.5, teal);
            // The lantern is painted after its cord. Gold falls on a diagonal: columns 0, 3 and 6
            // in the first row, then 2, 5 and 8 in the second.
            drawPaperLantern(c, x, y, 26, (row + col) % 3 == 0 ? light(gold, 0.55) : teal, Glow::None);
        }
    }
}

void cafeTable(Canvas& c, const StoryArtEntry& e)
{
    const int w = e.width, h = e.height;
    Colour base = e.colour(0, Colour {253, 232, 215}), sandy = e.colour(1, Colour {244, 162, 97}), coral = e.colour(2, Colour {231, 111, 81});
    c.fillRect(0, 0, w, h, base);
    for (int y = 0; y < h; y += 48)
        c.fillRect(0, y, w, 2, light(sandy, 0.7));
    // Everything on the table is placed from the centre, so it survives the crop. The napkin's far
    // corner at (-110, 100) is about 149 from the centre, just inside this disc's radius of 150.
    c.fillCircle(w / 2.0, h / 2.0, 150, light(sandy, 0.75));
    drawCoffeeCup(c, w / 2.0 - 60, h / 2.0 - 50, 34, Colour {255, 255, 255}, light(Colour {120, 80, 60}, 0.55));
    drawCoffeeCup(c, w / 2.0 + 50, h / 2.0 + 40, 34, Colour {255, 255, 255}, light(Colour {120, 80, 60}, 0.55));
    drawCroissant(c, w / 2.0 + 60, h / 2.0 - 70, 90, light(sandy, 0.35));
    c.fillRoundedRect(w / 2.0 - 110, h / 2.0 + 60, 70, 40, 6, light(coral, 0.6));
}

void chart(Canvas& c, const StoryArtEntry& e)
{
    const int w = e.width, h = e.height;
    Colour base = e.colour(0, Colour {233, 241, 247}), teal = e.colour(1, Colour {168, 218, 220}), rope = e.colour(2, Colour {141, 91, 76});
    c.fillRect(0, 0, w, h, base);
    for (int x = 0; x < w; x += 64)
        c.fillRect(x, 0, 1.5, h, light(teal, 0.3));
    for (int y = 0; y < h; y += 64)
        c.fillRect(0, y, w, 1.5, light(teal, 0.3));
    // Depth lines round the lake's middle.
    for (int i = 0; i < 5; ++i) {
        c.save();
        // Moving the origin before scaling makes the stretch work outwards from the lake's middle.
        // The outermost ring, radius 40 + 4 * 34 = 176, becomes 264 wide to each side. Without the
        // save and restore in each round, the shifts and stretches would pile up from ring to
        // ring.
        cairo_translate(c.cr(), w / 2.0, h / 2.0);
        cairo_scale(c.cr(), 1.5, 1.0);
        c.strokeCircle(0, 0, 40 + i * 34, 2, light(teal, 0.1 * i));
        c.restore();
    }
    c.fillCircle(w / 2.0 + 10, h / 2.0 - 6, 18, light(Colour {120, 150, 110}, 0.4));
    // A compass rose in the upper right and rope in the lower left.
    drawStarShape(c, w - 70, 70, 34, light(teal, 0.1));
    drawRopeCoil(c, 80, h - 80, 54, light(rope, 0.4));
}

void newsprint(Canvas& c, const StoryArtEntry& e)
{
    const int w = e.width, h = e.height;
    Colour base = e.colour(0, Colour {242, 233, 228}), rose = e.colour(1, Colour {201, 173, 167}), mid = e.colour(2, Colour {154, 140, 152});
    c.fillRect(0, 0, w, h, base);
    Dice dice(44);
    for (int col = 0; col < 5; ++col) {
        double x = 16 + col * 126;
        double y = 16;
        // Each branch moves y down, which is what ends the loop. Only the start of a block is
        // tested, so a picture begun near the bottom may run over the edge. The second roll
        // happens only when the first gives no heading, so the order of the tests affects how
        // often pictures appear.
        while (y < h - 20) {
            if (dice.pick(5) == 0) {
                c.fillRect(x, y, 110, 10, light(mid, 0.4));
                y += 20;
            } else if (dice.pick(7) == 0) {
                c.fillRect(x, y, 110, 60, light(rose, 0.5));
                y += 70;
            } else {
                c.fillRect(x, y, 110 - dice.pick(4) * 12, 4, light(mid, 0.65));
                y += 10;
            }
        }
    }
}

void envelopes(Canvas& c, const StoryArtEntry& e)
{
    const int w = e.width, h = e.height;
    Colour base = e.colour(0, Colour {243, 232, 238}), rose = e.colour(1, Colour {181, 101, 118}), peach = e.colour(2, Colour {234, 172, 139});
    c.fillRect(0, 0, w, h, base);
    Dice dice(12);
    for (int i = 0; i < 16; ++i) {
        // The ranges let the 120 by 76 envelopes hang over all four edges, so the pattern looks
        // cut from a larger one.
        int x = static_cast<int>(dice.range(-20, w - 80)), y = static_cast<int>(dice.range(-20, h - 50));
        drawEnvelope(c, Rect {x, y, 120, 76}, dice.range(-0.5, 0.5), light(i % 2 ? peach : Colour {255, 255, 255}, 0.6), light(rose, 0.5));
        // Drawn right after its own envelope, so later envelopes can cover both. This happens for
        // i of 0, 3, 6, 9, 12 and 15.
        if (i % 3 == 0)
            drawStamp(c, Rect {x + 82, y + 8, 28, 34}, light(rose, 0.4), base, StampPicture::Plain);
    }
}

void filmAndStars(Canvas& c, const StoryArtEntry& e)
{
    const int w = e.width, h = e.height;
    Colour base = e.colour(0, Colour {219, 233, 238}), blue = e.colour(1, Colour {33, 158, 188}), gold = e.colour(2, Colour {255, 183, 3});
    c.fillRect(0, 0, w, h, base);
    // Starting at -20 and asking for w + 60 leaves slack at both sides, so the tilted strip's ends
    // stay out of view.
    drawFilmStrip(c, -20, h * 0.3, w + 60, -0.18, light(blue, 0.62), base);
    drawFilmStrip(c, -20, h * 0.78, w + 60, 0.12, light(blue, 0.7), base);
    Dice dice(5);
    for (int i = 0; i < 22; ++i)
        drawStarShape(c, dice.range(0, w), dice.range(0, h), dice.range(6, 14), light(gold, 0.55));
}

void oldMap(Canvas& c, const StoryArtEntry& e)
{
    const int w = e.width, h = e.height;
    Colour base = e.colour(0, Colour {246, 241, 225}), sand = e.colour(1, Colour {212, 199, 154}), green = e.colour(2, Colour {91, 142, 125});
    c.fillRect(0, 0, w, h, base);
    c.save();
    cairo_translate(c.cr(), w / 2.0, h / 2.0);
    // Stretches the lake to 240 by 150 about the centre. The restore comes before the islands,
    // which therefore stay round.
    cairo_scale(c.cr(), 1.6, 1.0);
    c.fillCircle(0, 0, 150, light(green, 0.72));
    c.strokeCircle(0, 0, 150, 3, light(sand, 0.1));
    c.restore();
    c.fillCircle(w / 2.0 + 30, h / 2.0, 30, light(sand, 0.3));
    c.fillCircle(w / 2.0 + 40, h / 2.0 - 10, 18, light(sand, 0.2));
    for (int i = 0; i < 8; ++i)
        c.strokeLine(30 + i * 80, h - 30, 60 + i * 80, h - 30, 2, light(sand, 0.2));
    drawStarShape(c, 70, 70, 30, light(sand, 0.2));
    c.strokeRoundedRect(14, 14, w - 28, h - 28, 6, 3, light(sand, 0.25));
}

// paintDedicated compares these names with the entry's file and takes the first match, so a name
// must be spelled exactly as in the entry, and a second row with the same name would never be
// reached.
const DedicatedScene kScenes[] = {
    {"pip_profile.png", townSquare},
    {"june_profile.png", cafe},
    {"teodor_profile.png", harbour},
    {"ledger_profile.png", newsroom},
    {"bea_profile.png", postOffice},
    {"sal_profile.png", starryLake},
    {"wren_profile.png", library},
    {"pip_chat.png", lanternPattern},
    {"june_chat.png", cafeTable},
    {"teodor_chat.png", chart},
    {"ledger_chat.png", newsprint},
    {"bea_chat.png", envelopes},
    {"sal_chat.png", filmAndStars},
    {"wren_chat.png", oldMap},
};

} // namespace

// Stands outside the unnamed namespace because StoryScenes.cpp calls it. The span points into a
// static array, so it stays valid after the return.
std::span<const DedicatedScene> placeScenes()
{
    return kScenes;
}

} // namespace qh::art
