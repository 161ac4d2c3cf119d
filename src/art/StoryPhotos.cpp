// Photos in posts and chats. Their clue texts come from the manifest's quotes and are drawn
// large and high in contrast, since the player has to read them.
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

// The hands added in wrenFound use the same skin colour as the face in drawFigure, and littleAuk
// and wrenFound both pass kAuburn, so the figure looks alike in both pictures. Change them here
// rather than in one scene.
constexpr Colour kSkinFair {246, 214, 188};
constexpr Colour kAuburn {150, 72, 40};

Colour light(Colour c, double t)
{
    return c.mix(Colour {255, 255, 255}, t);
}

Colour dark(Colour c, double t)
{
    return c.mix(Colour {0, 0, 0}, t);
}

std::vector<std::string> texts(const StoryArtEntry& e, std::vector<std::string> fallback)
{
    std::vector<std::string> t = e.clueTexts();
    return t.empty() ? fallback : t;
}

// Reading past the end gives an empty string, so a scene can ask for a fixed number of texts
// without checking how many the manifest quoted.
std::string textAt(const std::vector<std::string>& t, size_t i)
{
    return i < t.size() ? t[i] : std::string();
}

// A person from the waist up, for the boat pictures.
void drawFigure(Canvas& c, double x, double baseY, double s, Colour body, Colour hair, Arms arms)
{
    c.fillRoundedRect(x - s * 0.26, baseY - s * 0.5, s * 0.52, s * 0.56, s * 0.2, body);
    if (arms == Arms::Up) {
        c.strokeLine(x + s * 0.2, baseY - s * 0.4, x + s * 0.42, baseY - s * 0.86, s * 0.1, body);
        c.fillCircle(x + s * 0.44, baseY - s * 0.9, s * 0.07, kSkinFair);
    }
    // The hair goes down before the face. It is 0.44 s wide against a face of 0.34 s, which leaves
    // 0.05 s showing on both sides; painted later it would cover the face.
    c.fillRoundedRect(x - s * 0.22, baseY - s * 0.86, s * 0.44, s * 0.36, s * 0.14, hair);
    c.fillCircle(x, baseY - s * 0.7, s * 0.17, kSkinFair);
    // cairo_arc joins an existing current point to the start of the arc with a straight line, so
    // the path is cleared first here and before the mouth.
    cairo_new_path(c.cr());
    // With y pointing down, the angles from pi to 2 pi run over the top, giving a half disc. Its
    // radius of 0.2 s is larger than the face's 0.17 s, so it sits on the head as a cap of hair.
    // The mouth uses 0.2 pi to 0.8 pi, the lower side, which makes a smile.
    cairo_arc(c.cr(), x, baseY - s * 0.74, s * 0.2, M_PI, 2 * M_PI);
    c.setColour(hair);
    cairo_fill(c.cr());
    c.fillCircle(x - s * 0.06, baseY - s * 0.7, s * 0.022, Colour {40, 30, 30});
    c.fillCircle(x + s * 0.06, baseY - s * 0.7, s * 0.022, Colour {40, 30, 30});
    cairo_new_path(c.cr());
    cairo_arc(c.cr(), x, baseY - s * 0.66, s * 0.06, M_PI * 0.2, M_PI * 0.8);
    c.setColour(Colour {40, 30, 30});
    cairo_set_line_width(c.cr(), s * 0.02);
    cairo_stroke(c.cr());
}

// Painted from back to front: sky, water, trees, grass, road, posts, board, words. The palette is
// read by position (sign green, cream lettering, pale sky, brick posts), so reordering it in the
// manifest recolours the picture.
void welcomeSign(Canvas& c, const StoryArtEntry& e)
{
    const int w = e.width, h = e.height;
    Colour green = e.colour(0, Colour {61, 107, 79}), cream = e.colour(1, Colour {247, 239, 226});
    Colour pale = e.colour(2, Colour {168, 218, 220}), brick = e.colour(3, Colour {181, 83, 60});
    auto lines = texts(e, {"QUIETHOLM", "Still waters, warm hearts", "Est. 1887"});
    drawSky(c, Rect {0, 0, w, h / 2}, light(pale, 0.1), light(pale, 0.6));
    c.fillRect(0, h * 0.42, w, h * 0.14, dark(pale, 0.1));
    for (int i = 0; i < 9; ++i)
        drawPineTree(c, i * 56 - 10, h * 0.5, 90 + (i % 3) * 20, dark(green, 0.2 + (i % 2) * 0.1));
    // The water strip reaches down to 0.56 h, but the grass starts at 0.5 h and covers its lower
    // part, so no gap can open between the two.
    c.fillRect(0, h * 0.5, w, h * 0.5, light(green, 0.25));
    // The road narrows from 80% of the width at the bottom edge to 12% at the horizon, and the
    // centre line from 4% to 1%, which gives the depth.
    c.fillPolygon({{w * 0.44, h * 0.5}, {w * 0.56, h * 0.5}, {w * 0.9, h * 1.0}, {w * 0.1, h * 1.0}}, Colour {150, 146, 140});
    c.fillPolygon({{w * 0.495, h * 0.55}, {w * 0.505, h * 0.55}, {w * 0.52, h * 1.0}, {w * 0.48, h * 1.0}}, Colour {240, 236, 220});
    // The sign: three lines, the name largest.
    Rect board {static_cast<int>(w * 0.12), static_cast<int>(h * 0.16), static_cast<int>(w * 0.76), static_cast<int>(h * 0.5)};
    Colour post = dark(brick, 0.4);
    // The posts start 4 pixels above the board's lower edge and are painted before it, so the
    // board hides the joint. Both stand 30 pixels in from their side.
    c.fillRect(board.x + 30, board.bottom() - 4, 12, h - board.bottom(), post);
    c.fillRect(board.right() - 42, board.bottom() - 4, 12, h - board.bottom(), post);
    c.fillRoundedRect(board.x, board.y, board.w, board.h, 12, dark(green, 0.15));
    c.strokeRoundedRect(board.x + 6, board.y + 6, board.w - 12, board.h - 12, 8, 3, cream);
    // The three lines are placed at 30%, 62% and 86% of the board's height, whatever size the text
    // is fitted to.
    double y0 = board.y + board.h * 0.3;
    double s0 = c.fitTextSize(textAt(lines, 0), Font::SerifBold, 50, board.w - 40);
    c.text(textAt(lines, 0), Font::SerifBold, s0, cream, board.x + board.w / 2.0, y0);
    double s1 = c.fitTextSize(textAt(lines, 1), Font::SerifBold, 24, board.w - 40);
    c.text(textAt(lines, 1), Font::SerifBold, s1, cream, board.x + board.w / 2.0, y0 + board.h * 0.32);
    // The third line reuses the size fitted for the second, capped at 24, so it does not come out
    // larger than the line above it.
    c.text(textAt(lines, 2), Font::SansBold, std::min(24.0, s1), light(brick, 0.7), board.x + board.w / 2.0, y0 + board.h * 0.56);
}

// The post is painted first, then the poster over it, and the string last, so the poster seems to
// hang in front of the post while the string goes round it.
void lanternPoster(Canvas& c, const StoryArtEntry& e)
{
    const int w = e.width, h = e.height;
    Colour night = e.colour(0, Colour {34, 34, 59}), gold = e.colour(1, Colour {246, 201, 69});
    Colour orange = e.colour(2, Colour {242, 166, 90}), cream = e.colour(3, Colour {247, 239, 226});
    auto lines = texts(e, {"LANTERN NIGHT", "Saturday at dusk", "Chapel Green"});
    drawSky(c, Rect {0, 0, w, h}, dark(night, 0.2), night.mix(orange, 0.45));
    // The lamp post the poster is tied to.
    c.fillRect(w * 0.46, 0, 16, h, dark(night, 0.5));
    c.fillCircle(w * 0.46 + 8, 18, 26, gold.withAlpha(70));
    // The poster: a picture above, the words below.
    Rect p {24, 44, w - 48, h - 80};
    c.fillRect(p.x + 5, p.y + 6, p.w, p.h, Colour {0, 0, 0, 90});
    c.fillRect(p.x, p.y, p.w, p.h, cream);
    Rect art {p.x + 12, p.y + 12, p.w - 24, static_cast<int>(p.h * 0.5)};
    drawSky(c, art, night, night.mix(orange, 0.6));
    drawChapel(c, art.x + art.w * 0.5, art.bottom(), 130, dark(night, 0.35), dark(night, 0.6), gold);
    // Two fractions of the art panel, across and down, then a size in pixels. The first lantern
    // hangs 20% across and 30% down with size 22. Positions follow the panel when the picture is
    // resized; the sizes do not.
    const double lanterns[][3] = {{0.2, 0.3, 22}, {0.42, 0.18, 18}, {0.7, 0.26, 24}, {0.85, 0.5, 16}, {0.3, 0.55, 14}, {0.58, 0.45, 15}};
    for (const auto& l : lanterns)
        drawPaperLantern(c, art.x + art.w * l[0], art.y + art.h * l[1], l[2], orange, Glow::Lit);
    // The words are spaced in fixed pixels below the art: the title at ty, the orange rule at ty +
    // 26, then lines at ty + 60 and ty + 100. The last line is thus 140 below the art, and its
    // anchor stays on the paper only if p.h is above 304, which means a picture taller than 384.
    double ty = art.bottom() + 40;
    double s0 = c.fitTextSize(textAt(lines, 0), Font::SansBold, 40, p.w - 24);
    c.text(textAt(lines, 0), Font::SansBold, s0, night, p.x + p.w / 2.0, ty);
    c.fillRect(p.x + 40, ty + 26, p.w - 80, 3, orange);
    double s1 = c.fitTextSize(textAt(lines, 1), Font::SerifBold, 26, p.w - 24);
    c.text(textAt(lines, 1), Font::SerifBold, s1, night, p.x + p.w / 2.0, ty + 60);
    double s2 = c.fitTextSize(textAt(lines, 2), Font::SerifBold, 26, p.w - 24);
    c.text(textAt(lines, 2), Font::SerifBold, s2, dark(orange, 0.3), p.x + p.w / 2.0, ty + 100);
    // String round the post.
    c.fillRect(w * 0.46 - 4, p.y - 10, 24, 6, Colour {180, 150, 100});
    c.fillRect(w * 0.46 - 4, p.bottom() + 6, 24, 6, Colour {180, 150, 100});
}

void libraryBike(Canvas& c, const StoryArtEntry& e)
{
    const int w = e.width, h = e.height;
    Colour brown = e.colour(0, Colour {140, 94, 88}), green = e.colour(1, Colour {91, 142, 125});
    Colour cream = e.colour(2, Colour {247, 239, 226}), slate = e.colour(3, Colour {74, 78, 105});
    auto lines = texts(e, {"LIBRARY - CLOSED"});
    Colour stone = light(slate, 0.55);
    c.fillRect(0, 0, w, h, stone);
    Dice dice(9);
    for (int row = 0; row < 12; ++row) {
        // Odd rows shift by 22, half a stone, to make the bond. Starting at column -1 fills the
        // gap this leaves on the left: in row 1 that stone begins at x = -22 and is cut by the
        // picture's edge. Stones are 40 by 22 in a 44 by 26 grid, so 4 pixels of the background
        // show between them as mortar.
        for (int col = -1; col < 12; ++col) {
            double x = col * 44 + (row % 2) * 22, y = row * 26;
            c.fillRoundedRect(x + 2, y + 2, 40, 22, 5, stone.mix(slate, dice.range(0.0, 0.25)));
        }
    }
    c.fillRect(0, h * 0.86, w, h * 0.14, dark(stone, 0.25));
    // The door with its sign.
    Rect door {static_cast<int>(w * 0.12), static_cast<int>(h * 0.14), 170, static_cast<int>(h * 0.72)};
    c.fillRoundedRect(door.x - 10, door.y - 10, door.w + 20, door.h + 14, 80, dark(slate, 0.1));
    c.fillRoundedRect(door.x, door.y, door.w, door.h + 4, 72, brown);
    c.fillRect(door.x + door.w / 2.0 - 1.5, door.y + 10, 3, door.h - 10, dark(brown, 0.3));
    c.fillCircle(door.x + door.w / 2.0 + 14, door.y + door.h * 0.62, 5, Colour {220, 190, 100});
    // The sign is 6 pixels wider than the door on both sides and is painted after the handle and
    // the centre gap, so nothing of the door runs through its words.
    Rect sign {door.x - 6, static_cast<int>(door.y + door.h * 0.3), door.w + 12, 62};
    c.fillRoundedRect(sign.x, sign.y, sign.w, sign.h, 6, cream);
    c.strokeRoundedRect(sign.x, sign.y, sign.w, sign.h, 6, 3, dark(brown, 0.4));
    drawTextBlock(c, textAt(lines, 0), Rect {sign.x + 8, sign.y + 4, sign.w - 16, sign.h - 8}, 30, Colour {150, 30, 36}, Font::SansBold);
    // The railing and the green bicycle with its basket, locked on.
    double ry = h * 0.56;
    c.fillRect(w * 0.56, ry, w * 0.42, 6, dark(slate, 0.4));
    for (int i = 0; i < 6; ++i)
        c.fillRect(w * 0.56 + i * 36, ry, 5, h * 0.3, dark(slate, 0.4));
    // The bicycle goes over the railing bars, and the lock over both. The lock's body starts 5
    // pixels above the bottom of its ring, so the two read as one piece.
    drawBicycle(c, w * 0.76, h * 0.9, 200, green, Basket::Front);
    c.strokeCircle(w * 0.7, ry + 30, 9, 3.5, Colour {90, 92, 98});
    c.fillRoundedRect(w * 0.7 - 7, ry + 34, 14, 16, 3, Colour {200, 170, 60});
}

// The sky ends and the water begins at 0.5 h. The hills reach on to about 0.52 h, and the water
// painted after them trims their feet to a straight shore.
void littleAuk(Canvas& c, const StoryArtEntry& e)
{
    const int w = e.width, h = e.height;
    Colour red = e.colour(0, Colour {188, 75, 81}), cream = e.colour(1, Colour {247, 239, 226});
    Colour blue = e.colour(2, Colour {69, 123, 157}), sun = e.colour(3, Colour {246, 201, 69});
    auto lines = texts(e, {"LITTLE AUK"});
    drawSky(c, Rect {0, 0, w, static_cast<int>(h * 0.5)}, light(blue, 0.35), light(blue, 0.75));
    drawSun(c, w * 0.84, h * 0.16, 24, sun);
    drawCloud(c, w * 0.3, h * 0.14, 90, Colour {255, 255, 255, 230});
    drawHills(c, Rect {0, static_cast<int>(h * 0.36), w, static_cast<int>(h * 0.16)}, Colour {110, 160, 110}, 14);
    drawWater(c, Rect {0, static_cast<int>(h * 0.5), w, static_cast<int>(h * 0.5)}, blue, light(blue, 0.6));
    drawJetty(c, 0, h * 0.58, w * 0.28, 12, Colour {170, 130, 90});
    c.strokeLine(w * 0.25, h * 0.6, w * 0.36, h * 0.7, 2.5, Colour {120, 90, 60});
    // The figure has to come before the boat: the hull then covers the lower body and she appears
    // to sit inside it.
    drawFigure(c, w * 0.5, h * 0.7, 110, Colour {91, 142, 125}, kAuburn, Arms::Up);
    drawRowboat(c, w * 0.56, h * 0.86, 330, red, cream, textAt(lines, 0), Oar::None);
}

void lakeNight(Canvas& c, const StoryArtEntry& e)
{
    const int w = e.width, h = e.height;
    Colour deep = e.colour(0, Colour {2, 48, 71}), night = e.colour(1, Colour {11, 19, 43});
    Colour gold = e.colour(2, Colour {246, 201, 69}), cream = e.colour(3, Colour {247, 239, 226});
    drawSky(c, Rect {0, 0, w, static_cast<int>(h * 0.64)}, night, deep);
    drawStars(c, Rect {0, 0, w, static_cast<int>(h * 0.56)}, 90, cream.withAlpha(210), 77);
    // The water starts at 0.64 h while the island's base lies at 0.66 h. Painting the island
    // afterwards lets it overlap the waterline instead of floating above it.
    drawWater(c, Rect {0, static_cast<int>(h * 0.64), w, static_cast<int>(h * 0.36)}, dark(deep, 0.3), deep.mix(cream, 0.25));
    // The island on the right with the cottage's outline.
    cairo_new_path(c.cr());
    cairo_move_to(c.cr(), w * 0.5, h * 0.66);
    cairo_curve_to(c.cr(), w * 0.6, h * 0.5, w * 0.9, h * 0.48, w, h * 0.56);
    cairo_line_to(c.cr(), w, h * 0.66);
    cairo_close_path(c.cr());
    c.setColour(dark(night, 0.5));
    cairo_fill(c.cr());
    double hx = w * 0.74, hy = h * 0.53;
    c.fillRect(hx - 26, hy - 26, 52, 28, dark(night, 0.7));
    c.fillPolygon({{hx - 32, hy - 24}, {hx, hy - 48}, {hx + 32, hy - 24}}, dark(night, 0.7));
    // The cottage is nearly as dark as the island behind it, so this thin lighter outline round
    // the walls is what makes it stand out.
    c.strokeRoundedRect(hx - 26, hy - 26, 52, 28, 0, 1.5, deep.mix(cream, 0.3));
    // The light trail above the island, in the dots and dashes the clue quotes: "." a dot,
    // "-" a long dash, a double space a wider gap.
    std::string pattern = textAt(texts(e, {". . .  - - -  . . ."}), 0);
    double x = w * 0.34, y = h * 0.3;
    // Moves the pen right by dx and up by 6% of it, so the trail climbs evenly: a dot moves it 20
    // across and 1.2 up, a dash 44 across and 2.64 up. The fallback pattern has six dots, three
    // dashes and two double spaces: 120 + 132 + 16 = 268 pixels across and about 16 up.
    auto step = [&](double dx) {
        x += dx;
        y -= dx * 0.06;
    };
    for (size_t i = 0; i < pattern.size(); ++i) {
        char mark = pattern[i];
        if (mark == '.') {
            // The wide, faint shape goes down first and the solid one on top, which makes a glow.
            // Dashes are built the same way, with widths 14 and 7.
            c.fillCircle(x, y, 9, gold.withAlpha(70));
            c.fillCircle(x, y, 5, gold);
            step(20);
        } else if (mark == '-') {
            c.strokeLine(x - 2, y + 1, x + 28, y - 1, 14, gold.withAlpha(70));
            c.strokeLine(x - 2, y + 1, x + 28, y - 1, 7, gold);
            // A single space adds nothing, because the steps after dots and dashes already leave a
            // gap. In a double space the first one sees the second and adds 8, and the second,
            // followed by a mark, adds nothing. Three spaces in a row would add 16. The size check
            // comes first so that a space at the very end does not look past the text.
            step(44);
        } else if (mark == ' ' && i + 1 < pattern.size() && pattern[i + 1] == ' ') {
            step(8);
        }
    }
}

// The layers make the hiding place: pale reeds, water, boat, dark reeds at both sides, then mist.
// The front reeds take 22% of the width on either side, which leaves the middle 56% for the name
// on the hull.
void boatReeds(Canvas& c, const StoryArtEntry& e)
{
    const int w = e.width, h = e.height;
    Colour red = e.colour(0, Colour {188, 75, 81}), reed = e.colour(1, Colour {163, 177, 138});
    Colour mist = e.colour(2, Colour {218, 215, 205}), deepReed = e.colour(3, Colour {88, 129, 87});
    auto lines = texts(e, {"LITTLE AUK"});
    c.fillRect(0, 0, w, h, mist);
    drawReeds(c, Rect {0, static_cast<int>(h * 0.2), w, static_cast<int>(h * 0.5)}, light(reed, 0.3), 3);
    c.fillRect(0, h * 0.62, w, h * 0.38, dark(mist, 0.15));
    drawRowboat(c, w * 0.5, h * 0.8, 300, red, light(mist, 0.4), textAt(lines, 0), Oar::Inside);
    // Reeds in front cover the bow and stern; the name stays readable in the middle.
    drawReeds(c, Rect {0, static_cast<int>(h * 0.45), static_cast<int>(w * 0.22), static_cast<int>(h * 0.55)}, deepReed, 4);
    drawReeds(c, Rect {static_cast<int>(w * 0.78), static_cast<int>(h * 0.45), static_cast<int>(w * 0.22), static_cast<int>(h * 0.55)}, deepReed, 5);
    // Four bands of mist, starting at 14%, 34%, 54% and 74% of the height, lie over everything
    // including the boat. Their alpha is kept low so that the name still shows through.
    for (int i = 0; i < 4; ++i)
        c.fillRect(0, h * (0.14 + i * 0.2), w, 26, Colour {255, 255, 255, 60});
}

void notebookPage(Canvas& c, const StoryArtEntry& e)
{
    const int w = e.width, h = e.height;
    Colour paper = e.colour(0, Colour {246, 241, 225}), ink = e.colour(1, Colour {34, 34, 59});
    Colour red = e.colour(2, Colour {188, 75, 81}), green = e.colour(3, Colour {91, 142, 125});
    auto lines = texts(e, {"Founders letter, 1887:", "beneath the keeper's stone,", "where the heron watches the holm", "take the Auk out Fri night!"});
    c.fillRect(0, 0, w, h, dark(paper, 0.25));
    c.fillRect(10, 8, w - 20, h - 16, paper);
    // The blue rules start at 52 and are 30 apart. The text below uses the same two numbers, so
    // they have to change together.
    for (double y = 52; y < h - 16; y += 30)
        c.fillRect(10, y, w - 20, 1.5, Colour {170, 196, 222});
    c.fillRect(44, 8, 2, h - 16, light(red, 0.3));
    for (int i = 0; i < 6; ++i)
        c.fillCircle(24, 40 + i * 70, 6, dark(paper, 0.3));
    // Handwriting sits on the ruled lines, wrapped onto the next rule when long; the last
    // line stands apart at the bottom, underlined in red.
    const double size = 18, left = 54, right = w - 16;
    double rule = 52;
    for (size_t i = 0; i < lines.size(); ++i) {
        // A lone text does not count as the last line: it stays in ink at the top and gets no
        // underline.
        bool last = i + 1 == lines.size() && lines.size() > 1;
        std::vector<std::string> wrapped;
        std::string line;
        size_t at = 0;
        // Greedy wrapping: words are added while the line fits in right - left, which is w - 70. A
        // line breaks only if it already holds something, so a single word that is too long stays
        // whole and the loop still moves on. With <= an empty text or a trailing space gets one
        // more pass with an empty word; substr accepts a start equal to the length.
        while (at <= lines[i].size()) {
            size_t space = lines[i].find(' ', at);
            std::string word = lines[i].substr(at, space == std::string::npos ? std::string::npos : space - at);
            std::string candidate = line.empty() ? word : line + " " + word;
            if (!line.empty() && c.textWidth(candidate, Font::SerifBold, size) > right - left) {
                wrapped.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            if (space == std::string::npos)
                break;
            at = space + 1;
        }
        // The words still held after the loop become the final piece. Even an empty text gives one
        // piece and so uses up one rule.
        wrapped.push_back(line);
        // Places the last text on a low rule, or one blank row below the text before it if that is
        // lower. For h = 400 the sum is (400 - 112) / 30, cut to 9, so 52 + 270 = 322. Cutting to
        // a whole number keeps it on the ruled grid. After four single-row texts rule is 172, and
        // 202 loses to 322.
        if (last)
            rule = std::max(rule + 30, 52 + 30.0 * static_cast<int>((h - 60 - 52) / 30));
        for (const std::string& piece : wrapped) {
            c.text(piece, Font::SerifBold, size, last ? red : ink, left, rule - 11, Align::Left);
            if (last)
                c.fillRect(left, rule - 1, c.textWidth(piece, Font::SerifBold, size), 2.5, red);
            // The rule carries over from one text to the next, so a wrapped text pushes the
            // following ones down instead of running into them.
            rule += 30;
        }
    }
    drawHeron(c, w * 0.56, h * 0.74, 120, green, 3);
    c.fillRect(w * 0.4, h * 0.74, 110, 2, green);
}

void archiveLetter(Canvas& c, const StoryArtEntry& e)
{
    const int w = e.width, h = e.height;
    Colour paper = e.colour(0, Colour {233, 216, 166}), brown = e.colour(1, Colour {90, 62, 54}), ink = e.colour(2, Colour {34, 34, 59});
    auto lines = texts(e, {"In the year of our founding, 18"});
    c.fillRect(0, 0, w, h, dark(brown, 0.2));
    c.fillRect(16, 14, w - 32, h - 28, paper);
    c.strokeRoundedRect(22, 20, w - 44, h - 40, 0, 1.5, dark(paper, 0.2));
    // The first line, split so its end (the ink blot) falls where the digits would be.
    std::string first = textAt(lines, 0);
    // Looks back for a space from 12 characters before the end. The fallback text has 31
    // characters, so the search starts at index 19 and finds the space at 18: "In the year of our"
    // and "founding, 18". A text of 12 characters or fewer that does not begin with a space stays
    // whole on the first line.
    size_t cut = first.rfind(' ', first.size() > 12 ? first.size() - 12 : 0);
    std::string line1 = cut == std::string::npos ? first : first.substr(0, cut);
    std::string line2 = cut == std::string::npos ? "" : first.substr(cut + 1);
    // The size is fitted to the first part and used for both, so the two rows look like one
    // handwriting.
    double size = c.fitTextSize(line1, Font::SerifBold, 24, w - 70);
    c.text(line1, Font::SerifBold, size, ink, 34, 62, Align::Left);
    c.text(line2, Font::SerifBold, size, ink, 34, 96, Align::Left);
    // The blot follows the measured end of the second row. Its centre is 26 pixels further on and
    // its radius 20, which leaves 6 pixels between the last character and the main blot.
    double bx = 34 + c.textWidth(line2, Font::SerifBold, size) + 26;
    Dice dice(18);
    c.fillCircle(bx, 94, 20, ink);
    // Nine small drops are scattered 16 to 30 pixels from the centre, so some merge with the blot
    // of radius 20 and others break its edge. The factor 0.8 flattens the spread a little.
    for (int i = 0; i < 9; ++i) {
        double a = dice.range(0, 2 * M_PI), r = dice.range(16, 30);
        c.fillCircle(bx + std::cos(a) * r, 94 + std::sin(a) * r * 0.8, dice.range(3, 9), ink);
    }
    // The rest of the letter: curly lines too faded to read.
    cairo_t* cr = c.cr();
    // The curves are 12 pixels wide and begin where the one before ended, so a row is a single
    // wavy stroke. Rows stop above h - 120, while the seal's top edge is at h - 104, so the two
    // stay apart.
    for (double y = 140; y < h - 120; y += 30) {
        cairo_new_path(cr);
        cairo_move_to(cr, 34, y);
        for (double x = 34; x < w - 40; x += 12)
            cairo_curve_to(cr, x + 3, y - 8, x + 9, y + 8, x + 12, y);
        c.setColour(brown.withAlpha(150));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
    c.fillCircle(w - 80, h - 70, 34, Colour {150, 40, 44});
    c.fillCircle(w - 80, h - 70, 24, Colour {172, 56, 58});
    c.text("Q", Font::SerifBold, 30, Colour {120, 30, 34}, w - 80, h - 70);
}

void keypadDoor(Canvas& c, const StoryArtEntry& e)
{
    const int w = e.width, h = e.height;
    Colour wood = e.colour(0, Colour {141, 91, 76}), metal = e.colour(1, Colour {229, 229, 229});
    Colour navy = e.colour(2, Colour {29, 53, 87}), yellow = e.colour(3, Colour {246, 201, 69});
    auto lines = texts(e, {"CODE = TODAY: MONTH, DAY (4 digits)"});
    c.fillRect(0, 0, w, h, wood);
    Dice dice(2);
    // Boards are 46 pixels wide. A grain mark starts at most 30 into its board and is at most 14
    // long, so it ends by 44 and does not cross the next seam.
    for (int i = 0; i < 10; ++i) {
        c.fillRect(i * 46, 0, 2.5, h, dark(wood, 0.35));
        for (int k = 0; k < 3; ++k)
            c.fillRoundedRect(i * 46 + dice.range(6, 30), dice.range(0, h), dice.range(6, 14), 3, 1.5, dark(wood, 0.2));
    }
    c.fillRect(0, h * 0.12, w, 14, dark(wood, 0.3));
    c.fillRect(0, h * 0.84, w, 14, dark(wood, 0.3));
    // The taped note with the code rule, and the keypad under it.
    Rect note {24, 40, 260, 150};
    c.fillRect(note.x + 5, note.y + 6, note.w, note.h, Colour {0, 0, 0, 60});
    c.fillRect(note.x, note.y, note.w, note.h, light(yellow, 0.55));
    std::string rule = textAt(lines, 0);
    // Turns the space before the first bracket into a line break, so the fallback is passed on as
    // "CODE = TODAY: MONTH, DAY" and "(4 digits)". The length does not change, and a text without
    // a bracket is left as it is.
    if (size_t bracket = rule.find(" ("); bracket != std::string::npos)
        rule[bracket] = '\n';
    drawTextBlock(c, rule, Rect {note.x + 12, note.y + 12, note.w - 24, note.h - 24}, 34, navy, Font::SansBold);
    // The tape is painted after the note and sticks out 12 pixels past its left and right edges,
    // so it seems to hold the paper to the door.
    c.fillRect(note.x - 12, note.y - 6, 56, 18, Colour {240, 240, 232, 200});
    c.fillRect(note.right() - 44, note.y - 6, 56, 18, Colour {240, 240, 232, 200});
    drawKeypad(c, Rect {static_cast<int>(w * 0.7), static_cast<int>(h * 0.2), 100, 150}, metal, light(metal, 0.5));
    c.fillCircle(w * 0.7 + 50, h * 0.2 + 168, 6, Colour {80, 200, 110});
    c.fillRoundedRect(w * 0.64, h * 0.56, 22, 60, 8, dark(wood, 0.5));
}

void heronMap(Canvas& c, const StoryArtEntry& e)
{
    const int w = e.width, h = e.height;
    Colour water = e.colour(0, Colour {168, 218, 220}), green = e.colour(1, Colour {61, 107, 79});
    Colour paper = e.colour(2, Colour {247, 239, 226}), brick = e.colour(3, Colour {181, 83, 60});
    auto labels = texts(e, {"Quietholm", "Chapel", "Pier", "Heron Island", "Keeper's cottage"});
    Colour ink {60, 46, 40};
    c.fillRect(0, 0, w, h, paper);
    cairo_t* cr = c.cr();
    // The lake between the town's shore on the left and the far shore.
    cairo_new_path(cr);
    cairo_move_to(cr, w * 0.3, 0);
    cairo_curve_to(cr, w * 0.22, h * 0.3, w * 0.3, h * 0.7, w * 0.24, h);
    cairo_line_to(cr, w, h);
    cairo_line_to(cr, w, 0);
    cairo_close_path(cr);
    c.setColour(water);
    // The fill keeps the path so that the shoreline can be stroked along the same shape; a plain
    // cairo_fill would clear it and leave nothing to outline.
    cairo_fill_preserve(cr);
    c.setColour(dark(water, 0.35));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    // The town with its chapel, and the pier reaching into the water.
    for (int i = 0; i < 4; ++i)
        drawHouseFront(c, Rect {14 + (i % 2) * 30, 40 + i * 26, 24, 24}, brick, dark(brick, 0.3), dark(brick, 0.5), "");
    drawChapel(c, w * 0.12, h * 0.78, 60, light(brick, 0.4), dark(brick, 0.3), paper);
    double pierY = h * 0.52;
    // The pier ends at 0.40 w, and the dotted route starts a little beyond it. The route also
    // takes its height from pierY, so moving the pier moves the start of the route.
    c.fillRect(w * 0.24, pierY, w * 0.16, 8, Colour {140, 100, 70});
    // The island with the keeper's cottage and a heron.
    c.save();
    cairo_translate(cr, w * 0.68, h * 0.5);
    cairo_scale(cr, 1.4, 1.0);
    c.fillCircle(0, 0, 44, light(green, 0.3));
    c.strokeCircle(0, 0, 44, 2.5, green);
    c.restore();
    drawHouseFront(c, Rect {static_cast<int>(w * 0.68) - 14, static_cast<int>(h * 0.5) - 30, 28, 28}, paper, brick, dark(brick, 0.4), "");
    drawHeron(c, w * 0.8, h * 0.58, 40, ink, 2);
    // Dotted route from the pier to the island.
    for (double t = 0.05; t < 0.95; t += 0.1)
        c.fillCircle(w * (0.42 + 0.16 * t), pierY + 4 - t * 6, 2.5, brick);
    // A label's place depends on its index, so the clue has to quote the names in this order:
    // town, chapel, pier, island, cottage. The town may be as large as 22 and the others 17,
    // within 34% of the width.
    auto label = [&](size_t i, double x, double y, Align align) {
        std::string text = textAt(labels, i);
        double size = c.fitTextSize(text, Font::SerifBold, i == 0 ? 22 : 17, w * 0.34);
        c.text(text, Font::SerifBold, size, ink, x, y, align);
    };
    label(0, 12, 22, Align::Left);
    label(1, w * 0.12, h * 0.86, Align::Centre);
    label(2, w * 0.32, pierY - 14, Align::Centre);
    label(3, w * 0.68, h * 0.5 + 62, Align::Centre);
    label(4, w * 0.68, h * 0.5 - 44, Align::Centre);
    drawStarShape(c, w - 34, 34, 18, dark(water, 0.35));
}

void beaLetter(Canvas& c, const StoryArtEntry& e)
{
    const int w = e.width, h = e.height;
    Colour cream = e.colour(0, Colour {247, 239, 226}), rose = e.colour(1, Colour {181, 101, 118});
    Colour ink = e.colour(2, Colour {34, 34, 59}), green = e.colour(3, Colour {91, 142, 125});
    auto lines = texts(e, {"To: the newcomer", "c/o June, Kettle & Crumb"});
    c.fillRect(0, 0, w, h, dark(rose, 0.1));
    for (int y = 0; y < h; y += 38)
        c.fillRect(0, y, w, 3, dark(rose, 0.25));
    // From here to the restore, the origin is the envelope's centre and the axes are tilted by
    // 0.05 radians, about 3 degrees, left side down. Coordinates therefore run from -ew / 2 to ew
    // / 2, and the stamp and address tilt along with the paper.
    c.save();
    cairo_translate(c.cr(), w / 2.0, h / 2.0);
    cairo_rotate(c.cr(), -0.05);
    double ew = w - 40, eh = h * 0.6;
    c.fillRect(-ew / 2 + 6, -eh / 2 + 8, ew, eh, Colour {0, 0, 0, 60});
    c.fillRect(-ew / 2, -eh / 2, ew, eh, cream);
    drawStamp(c, Rect {static_cast<int>(ew / 2 - 74), static_cast<int>(-eh / 2 + 14), 58, 70}, green, cream, StampPicture::Heron);
    // The postmark lines end 84 pixels from the envelope's right edge and the stamp begins at 74,
    // so they stop just short of it.
    for (int i = 0; i < 3; ++i)
        c.strokeLine(ew / 2 - 130, -eh / 2 + 30 + i * 12, ew / 2 - 84, -eh / 2 + 30 + i * 12, 2, ink.withAlpha(120));
    double y = -eh / 2 + eh * 0.48;
    for (const std::string& line : lines) {
        double used = drawTextBlock(c, line, Rect {static_cast<int>(-ew / 2 + 16), static_cast<int>(y - 28), static_cast<int>(ew - 32), 70}, 24, ink, Font::SerifBold);
        // Moves down by 42 when the text fits on one row at a readable size, otherwise by 70, the
        // full height of the box, so that a wrapped text is not overwritten by the next. All
        // quoted texts are drawn here, not only the first two.
        y += used > 0 && c.textWidth(line, Font::SerifBold, used) <= ew - 32 && used >= 20 ? 42 : 70;
    }
    c.restore();
}

void rescueLaunch(Canvas& c, const StoryArtEntry& e)
{
    const int w = e.width, h = e.height;
    Colour navy = e.colour(0, Colour {29, 53, 87}), white = e.colour(1, Colour {241, 250, 238});
    Colour dawn = e.colour(2, Colour {242, 166, 90}), blue = e.colour(3, Colour {69, 123, 157});
    auto lines = texts(e, {"GULL"});
    drawSky(c, Rect {0, 0, w, static_cast<int>(h * 0.56)}, light(blue, 0.2), light(dawn, 0.2));
    drawSun(c, w * 0.3, h * 0.55, 30, light(dawn, 0.3));
    drawWater(c, Rect {0, static_cast<int>(h * 0.56), w, static_cast<int>(h * 0.44)}, blue, light(dawn, 0.4));
    drawJetty(c, w * 0.66, h * 0.62, w * 0.34, 14, Colour {150, 110, 76});
    // Here the hull comes first and the man afterwards, unlike the rowing boats, because he is
    // seen above the deck and nothing of him has to be hidden.
    drawMotorBoat(c, w * 0.42, h * 0.86, 250, white, light(navy, 0.8), textAt(lines, 0));
    // The old man at the wheel in his navy cap.
    double mx = w * 0.47, my = h * 0.86 - 64;
    c.fillCircle(mx, my - 20, 12, Colour {238, 196, 160});
    // The cap covers the top 6 pixels of the head, which is why it is painted after it.
    c.fillRoundedRect(mx - 14, my - 38, 28, 12, 5, navy);
    c.fillRoundedRect(mx - 10, my - 12, 20, 14, 3, Colour {230, 230, 230});
    // The wake trails to the left in three strokes, one 8 pixels below the other. They span 40, 50
    // and 60 pixels sideways, so it spreads out behind the boat.
    for (int i = 0; i < 3; ++i)
        c.strokeLine(w * 0.42 - 130 - i * 20, h * 0.88 + i * 8, w * 0.42 - 170 - i * 30, h * 0.9 + i * 8, 3, light(white, 0.1).withAlpha(200));
}

// No text is drawn in this picture: quotes in the clue are ignored and the boat gets an empty
// name.
void wrenFound(Canvas& c, const StoryArtEntry& e)
{
    const int w = e.width, h = e.height;
    Colour orange = e.colour(0, Colour {242, 166, 90}), gold = e.colour(1, Colour {246, 201, 69});
    Colour green = e.colour(2, Colour {91, 142, 125}), red = e.colour(3, Colour {188, 75, 81});
    drawSky(c, Rect {0, 0, w, static_cast<int>(h * 0.58)}, light(orange, 0.3), light(gold, 0.4));
    drawSun(c, w * 0.7, h * 0.56, 40, light(gold, 0.3));
    drawWater(c, Rect {0, static_cast<int>(h * 0.58), w, static_cast<int>(h * 0.42)}, dark(orange, 0.25), light(gold, 0.4));
    // Wrapped in a blanket, smiling, the tin box in her hands above the gunwale.
    const double base = h * 0.7;
    // The blanket is two pieces with the figure between them. At size 150 the chin is about 80
    // pixels above base and the front piece starts at 64, so the face stays free while the body is
    // wrapped.
    c.fillRoundedRect(w * 0.44 - 52, base - 80, 104, 110, 34, green);
    drawFigure(c, w * 0.44, base, 150, green, kAuburn, Arms::Down);
    c.fillRoundedRect(w * 0.44 - 52, base - 64, 104, 94, 30, dark(green, 0.1));
    drawTinBox(c, Rect {static_cast<int>(w * 0.44) - 30, static_cast<int>(base) - 46, 60, 40}, Colour {150, 84, 50}, Lid::Closed);
    // The hands are centred on the box's left and right edges, 30 pixels either side of the
    // middle, and are painted after it so that they seem to grip it. The boat follows last and
    // covers what hangs below the gunwale.
    c.fillCircle(w * 0.44 - 30, base - 16, 9, kSkinFair);
    c.fillCircle(w * 0.44 + 30, base - 16, 9, kSkinFair);
    drawRowboat(c, w * 0.46, h * 0.92, 280, red, light(gold, 0.5), "", Oar::None);
}

void capsuleOpen(Canvas& c, const StoryArtEntry& e)
{
    const int w = e.width, h = e.height;
    Colour rust = e.colour(0, Colour {141, 91, 76}), sepia = e.colour(1, Colour {233, 216, 166});
    Colour ink = e.colour(2, Colour {34, 34, 59}), gold = e.colour(3, Colour {246, 201, 69});
    auto lines = texts(e, {"Keep the lights on for each other"});
    c.fillRect(0, 0, w, h, dark(sepia, 0.45));
    for (int y = 0; y < h; y += 40)
        c.fillRect(0, y, w, 3, dark(sepia, 0.55));
    // The tin starts at a fixed y of 160 and takes its height from h - 190, so the picture has to
    // be taller than 190 for the tin to have a height at all.
    drawTinBox(c, Rect {20, 160, w - 40, h - 190}, rust, Lid::Open);
    // The old photograph of the townsfolk, in sepia.
    c.save();
    cairo_translate(c.cr(), w / 2.0, h * 0.6);
    cairo_rotate(c.cr(), 0.06);
    // The print's white margin is 10 pixels at the top and sides and 20 at the bottom, like an old
    // photograph.
    c.fillRect(-110, -70, 220, 150, light(sepia, 0.4));
    c.fillRect(-100, -60, 200, 120, dark(sepia, 0.2));
    // Rows are 26 pixels apart going up, and the shade weakens from 0.5 to 0.42 to 0.34, so people
    // further back look paler. The middle row is shifted by 12 to stand between the others.
    for (int row = 0; row < 3; ++row) {
        for (int k = 0; k < 7; ++k)
            drawTinyPerson(c, -84 + k * 28 + (row % 2) * 12, 56 - row * 26, 36, dark(sepia, 0.5 - row * 0.08), dark(sepia, 0.35), Arms::Down);
    }
    c.restore();
    // The folded note on top, its words large.
    c.save();
    cairo_translate(c.cr(), w / 2.0, h * 0.24);
    cairo_rotate(c.cr(), -0.05);
    c.fillRect(-126, -84, 256, 178, Colour {0, 0, 0, 70});
    c.fillRect(-130, -90, 256, 176, Colour {252, 248, 236});
    c.fillRect(-2, -90, 2, 176, dark(sepia, 0.15));
    drawTextBlock(c, textAt(lines, 0), Rect {-116, -80, 228, 156}, 34, ink, Font::SerifBold);
    c.restore();
    c.fillCircle(w - 40, 40, 16, gold.withAlpha(120));
}

void lanternNight(Canvas& c, const StoryArtEntry& e)
{
    const int w = e.width, h = e.height;
    Colour night = e.colour(0, Colour {34, 34, 59}), gold = e.colour(1, Colour {246, 201, 69});
    Colour orange = e.colour(2, Colour {242, 166, 90}), green = e.colour(3, Colour {61, 107, 79});
    drawSky(c, Rect {0, 0, w, static_cast<int>(h * 0.8)}, dark(night, 0.2), night.mix(orange, 0.55));
    drawStars(c, Rect {0, 0, w, static_cast<int>(h * 0.3)}, 30, Colour {255, 250, 230, 180}, 4);
    drawChapel(c, w * 0.5, h * 0.8, 150, dark(night, 0.3), dark(night, 0.55), gold);
    c.fillRect(0, h * 0.8, w, h * 0.2, dark(green, 0.35));
    Dice dice(99);
    for (int i = 0; i < 34; ++i) {
        // The size depends on y, so y has to be drawn first. Lanterns higher in the sky come out
        // smaller and seem further away: with h = 400 the factor is 0.7 at y = 40 and 1.2 at y =
        // 240.
        double x = dice.range(10, w - 10), y = dice.range(14, h * 0.62), s = dice.range(10, 22) * (0.6 + y / h);
        drawPaperLantern(c, x, y, s, dice.pick(3) == 0 ? gold : orange, Glow::Lit);
    }
    // The crowd's base is 4 pixels below the picture, so the edge cuts off their feet. They stand
    // 34 apart and shift by up to 6, which keeps neighbours at least 22 apart. Every third person,
    // beginning with the second, keeps the arms down.
    for (int i = 0; i < 13; ++i)
        drawTinyPerson(c, 12 + i * 34 + dice.range(-6, 6), h + 4, dice.range(44, 56), dark(night, 0.55), dark(night, 0.45), i % 3 != 1 ? Arms::Up : Arms::Down);
}

// Pairs a file name with the function that paints it. A new photo needs its function above and a
// row here; a function without a row is not offered by photoScenes. The names include the
// extension.
const DedicatedScene kScenes[] = {
    {"welcome_sign.png", welcomeSign},
    {"lantern_poster.png", lanternPoster},
    {"library_bike.png", libraryBike},
    {"little_auk.png", littleAuk},
    {"lake_night.png", lakeNight},
    {"boat_reeds.png", boatReeds},
    {"notebook_page.png", notebookPage},
    {"archive_letter.png", archiveLetter},
    {"keypad.png", keypadDoor},
    {"heron_map.png", heronMap},
    {"bea_letter.png", beaLetter},
    {"rescue_launch.png", rescueLaunch},
    {"wren_found.png", wrenFound},
    {"capsule_open.png", capsuleOpen},
    {"lantern_night.png", lanternNight},
};

} // namespace

// The span only points at kScenes, which has static storage, so it stays valid for as long as the
// program runs and nothing has to be freed.
std::span<const DedicatedScene> photoScenes()
{
    return kScenes;
}

} // namespace qh::art
