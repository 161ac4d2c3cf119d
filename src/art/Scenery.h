#pragma once

#include "Canvas.h"
#include "Palette.h"
#include "Rect.h"

#include <cstdint>
#include <string_view>

namespace qh::art {

class Canvas;

// A small deterministic random source (the standard distributions differ between libraries).
class Dice {
public:
    explicit Dice(uint64_t seed) : m_state(seed) { }
    static Dice fromText(std::string_view text);
    uint32_t next();
    // Uniform in [lo, hi).
    double range(double lo, double hi);
    int pick(int count);

private:
    uint64_t m_state;
};

// Flat scenery pieces the story pictures and the splash are composed of.
// Sky in a few flat bands from top to bottom colour.
void drawSky(Canvas& c, Rect area, Colour top, Colour bottom);
void drawMoon(Canvas& c, double cx, double cy, double r, Colour colour);
void drawSun(Canvas& c, double cx, double cy, double r, Colour colour);
void drawStars(Canvas& c, Rect area, int count, Colour colour, uint64_t seed);
void drawCloud(Canvas& c, double cx, double cy, double w, Colour colour);
void drawHills(Canvas& c, Rect area, Colour colour, uint64_t seed);
// Houses with pitched roofs standing on baseY, some windows lit.
void drawTownSkyline(Canvas& c, double x, double baseY, double w, double h, Colour body, Colour window, uint64_t seed);
void drawWater(Canvas& c, Rect area, Colour colour, Colour highlight);
void drawTree(Canvas& c, double x, double baseY, double size, Colour leaves, Colour trunk);
void drawPineTree(Canvas& c, double x, double baseY, double size, Colour colour);
void drawLighthouse(Canvas& c, double x, double baseY, double h, Colour body, Colour stripe, Colour light);
void drawBoat(Canvas& c, double cx, double waterY, double w, Colour hull, Colour sail);
// A house front with a door; label (a number, a word) is painted large on the door.
void drawHouseFront(Canvas& c, Rect area, Colour wall, Colour roof, Colour door, std::string_view label);
// A sign board on posts with its words in large letters.
void drawSign(Canvas& c, Rect board, Colour boardColour, Colour ink, std::string_view text);
// A paper note, slightly turned, with lines of text.
void drawNote(Canvas& c, Rect area, double angle, Colour paper, Colour ink, std::string_view text);
// A round wall clock showing hour:minute.
void drawClock(Canvas& c, double cx, double cy, double r, int hour, int minute, Colour face, Colour rim, Colour hands);

// A friendly geometric portrait filling a size x size square.
void drawAvatar(Canvas& c, int size, const Colour* palette, int paletteSize, uint64_t seed);

// Writes text in lines inside width, largest size first; returns the size used.
double drawTextBlock(Canvas& c, std::string_view text, Rect area, double maxSize, Colour ink, Font font);

} // namespace qh::art
