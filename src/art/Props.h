#pragma once

#include "Palette.h"
#include "Rect.h"

#include <string_view>

namespace qh::art {

class Canvas;

enum class Glow { None, Lit };
enum class Oar { None, Inside };
enum class Arms { Down, Up };
enum class Basket { None, Front };
enum class StampPicture { Plain, Heron };
enum class Lid { Closed, Open };

// Objects the story's pictures are built from; sizes are in pixels of the target picture.
void drawPaperLantern(Canvas& c, double cx, double cy, double size, Colour paper, Glow glow);
void drawChapel(Canvas& c, double cx, double baseY, double size, Colour wall, Colour roof, Colour window);
// A rowboat seen from the side; name (may be empty) is painted on the hull in capitals.
void drawRowboat(Canvas& c, double cx, double waterY, double length, Colour hull, Colour trim, std::string_view name, Oar oar);
void drawMotorBoat(Canvas& c, double cx, double waterY, double length, Colour hull, Colour cabin, std::string_view name);
void drawJetty(Canvas& c, double x, double y, double w, double h, Colour wood);
void drawReeds(Canvas& c, Rect area, Colour colour, uint64_t seed);
// A small figure seen from behind; arms up when cheering.
void drawTinyPerson(Canvas& c, double cx, double baseY, double size, Colour body, Colour head, Arms arms);
void drawBicycle(Canvas& c, double cx, double groundY, double size, Colour frame, Basket basket);
void drawKeypad(Canvas& c, Rect area, Colour metal, Colour keys);
void drawEnvelope(Canvas& c, Rect area, double angle, Colour paper, Colour edge);
void drawStamp(Canvas& c, Rect area, Colour ink, Colour paper, StampPicture picture);
// A heron in profile, standing; size is its height.
void drawHeron(Canvas& c, double x, double baseY, double size, Colour colour, double lineWidth);
void drawBunting(Canvas& c, double x0, double y0, double x1, double y1, const Colour* colours, int count);
void drawStarShape(Canvas& c, double cx, double cy, double r, Colour colour);
void drawFilmStrip(Canvas& c, double x, double y, double length, double angle, Colour film, Colour frame);
void drawCoffeeCup(Canvas& c, double cx, double cy, double r, Colour cup, Colour coffee);
void drawCroissant(Canvas& c, double cx, double cy, double size, Colour colour);
void drawRopeCoil(Canvas& c, double cx, double cy, double r, Colour rope);
void drawBookShelf(Canvas& c, Rect area, const Colour* colours, int count, Colour wood, uint64_t seed);
void drawTinBox(Canvas& c, Rect area, Colour rust, Lid lid);
void drawTripodCamera(Canvas& c, double cx, double groundY, double size, Colour colour);
void drawKettle(Canvas& c, double cx, double baseY, double size, Colour copper);
void drawCakeDome(Canvas& c, double cx, double baseY, double size, Colour cake, Colour icing);
void drawPottedFlower(Canvas& c, double cx, double baseY, double size, Colour pot, Colour bloom);
void drawBell(Canvas& c, double cx, double baseY, double size, Colour brass);

} // namespace qh::art
