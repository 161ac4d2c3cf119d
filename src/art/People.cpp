/*
 * Draws head-and-shoulders portraits as layers of shapes chosen by the fields of a Person.
 * drawPerson sets the scale, then works from back to front: backdrop, rear hair, body, head, front
 * hair, hat, face and finally the prop. Each layer counts on later ones to hide its overlap, so
 * changing the order changes the picture. The helpers share the head's centre and radius and the
 * cairo context, whose scale must be in place before they run. y grows downwards, so angles from
 * pi to two pi trace the upper half of a circle.
 */
#include "People.h"

#include "Canvas.h"

#include <cairo.h>

#include <cmath>

namespace qh::art {

namespace {

// Every portrait is laid out on a 180 x 180 grid and scaled to the requested size.
constexpr double kGrid = 180;
// The head fills x 53 to 127 and y 45 to 119. Hair, hats and features are placed relative to it,
// while some props use fixed grid positions and would not follow a change here.
constexpr double kCx = 90, kFaceY = 82, kFaceR = 37;
constexpr Colour kInk {48, 38, 38};

// Mixes towards black of the same alpha, so only the colour changes: a channel of 200 with t =
// 0.18 becomes 164.
Colour darker(Colour c, double t = 0.18)
{
    return c.mix(Colour {0, 0, 0, c.a}, t);
}

Colour lighter(Colour c, double t = 0.25)
{
    return c.mix(Colour {255, 255, 255, c.a}, t);
}


void arcStroke(Canvas& c, double cx, double cy, double r, double a0, double a1, double width, Colour colour)
{
    cairo_t* cr = c.cr();
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r, a0, a1);
    c.setColour(colour);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

// Only styles that show around or below the head draw here; the others are complete with
// hairFront. Long reaches down to y 162, but the shoulders painted later cover much of it below
// 132.
void hairBehind(Canvas& c, const Person& p)
{
    switch (p.hair) {
    case Hair::Long:
        c.fillRoundedRect(kCx - 46, kFaceY - 30, 92, 110, 40, p.hairColour);
        break;
    case Hair::Bob:
        c.fillRoundedRect(kCx - 47, kFaceY - 40, 94, 82, 34, p.hairColour);
        break;
    case Hair::BigCurly:
        for (int i = 0; i < 12; ++i) {
            double a = i * M_PI / 6;
            c.fillCircle(kCx + std::cos(a) * 44, kFaceY + 2 + std::sin(a) * 42, 20, p.hairColour);
        }
        c.fillCircle(kCx, kFaceY, 48, p.hairColour);
        break;
    default: break;
    }
}

void hairFront(Canvas& c, const Person& p)
{
    cairo_t* cr = c.cr();
    switch (p.hair) {
    case Hair::None: break;
    case Hair::Short:
    case Hair::Long:
        cairo_new_path(cr);
        // The arc goes over the crown from left to right and the curve brings the path back along
        // the hairline, ending where the arc began. With its ends at y 78 and both control points
        // at 64, the hairline lies at 67.5 in the middle.
        cairo_arc(cr, kCx, kFaceY - 4, kFaceR + 3, M_PI * 1.0, M_PI * 2.0);
        cairo_curve_to(cr, kCx + 30, kFaceY - 18, kCx - 30, kFaceY - 18, kCx - kFaceR - 3, kFaceY - 4);
        c.setColour(p.hairColour);
        cairo_fill(cr);
        break;
    case Hair::SidePart:
        cairo_new_path(cr);
        cairo_arc(cr, kCx, kFaceY - 4, kFaceR + 3, M_PI * 0.95, M_PI * 2.02);
        // The two curves meet at (78, 60), left of the centre, and that point forms the parting.
        cairo_curve_to(cr, kCx + 20, kFaceY - 26, kCx - 6, kFaceY - 30, kCx - 12, kFaceY - 22);
        cairo_curve_to(cr, kCx - 22, kFaceY - 12, kCx - 34, kFaceY - 6, kCx - kFaceR - 2, kFaceY + 2);
        c.setColour(p.hairColour);
        cairo_fill(cr);
        break;
    case Hair::Bob:
        // A straight fringe across the forehead.
        cairo_new_path(cr);
        cairo_arc(cr, kCx, kFaceY - 6, kFaceR + 6, M_PI * 1.0, M_PI * 2.0);
        cairo_line_to(cr, kCx + kFaceR + 6, kFaceY - 14);
        cairo_line_to(cr, kCx - kFaceR - 6, kFaceY - 14);
        cairo_close_path(cr);
        c.setColour(p.hairColour);
        cairo_fill(cr);
        break;
    case Hair::Bun:
        c.fillCircle(kCx, kFaceY - kFaceR - 10, 17, p.hairColour);
        cairo_new_path(cr);
        cairo_arc(cr, kCx, kFaceY - 2, kFaceR + 3, M_PI * 1.0, M_PI * 2.0);
        cairo_curve_to(cr, kCx + 24, kFaceY - 24, kCx - 24, kFaceY - 24, kCx - kFaceR - 3, kFaceY - 2);
        c.setColour(p.hairColour);
        cairo_fill(cr);
        break;
    case Hair::Curly:
    case Hair::BigCurly:
        for (int i = 0; i < 9; ++i) {
            // Nine curls from pi to two pi in steps of an eighth of pi, both ends included, so the
            // row runs from one side of the head to the other.
            double a = M_PI + i * M_PI / 8;
            c.fillCircle(kCx + std::cos(a) * (kFaceR - 2), kFaceY - 6 + std::sin(a) * (kFaceR - 4), 12, p.hairColour);
        }
        break;
    case Hair::Tufts:
        // White curls around the sides of the head.
        for (int i = 0; i < 11; ++i) {
            double a = M_PI * 0.85 + i * M_PI * 1.3 / 10;
            c.fillCircle(kCx + std::cos(a) * (kFaceR + 2), kFaceY - 2 + std::sin(a) * (kFaceR + 1), 10, p.hairColour);
        }
        break;
    }
}

void hat(Canvas& c, const Person& p)
{
    cairo_t* cr = c.cr();
    Colour h = p.hatColour;
    switch (p.hat) {
    case Hat::None: break;
    case Hat::Beanie:
    case Hat::KnitCap:
        cairo_new_path(cr);
        cairo_arc(cr, kCx, kFaceY - 10, kFaceR + 4, M_PI, 2 * M_PI);
        cairo_close_path(cr);
        c.setColour(h);
        cairo_fill(cr);
        c.fillRoundedRect(kCx - kFaceR - 7, kFaceY - 18, 2 * kFaceR + 14, 15, 6, darker(h, 0.15));
        // The seven ribs start at x 51 and step by 12 up to 123, which keeps them inside the
        // band's 46 to 134.
        for (int i = 0; i < 7; ++i)
            c.fillRect(kCx - kFaceR - 2 + i * 12, kFaceY - 16, 3, 11, darker(h, 0.3));
        if (p.hat == Hat::Beanie)
            c.fillCircle(kCx, kFaceY - kFaceR - 16, 8, lighter(h, 0.2));
        break;
    case Hat::RainHat:
        c.fillPolygon({{kCx - 62, kFaceY - 6}, {kCx - 34, kFaceY - 48}, {kCx + 34, kFaceY - 48}, {kCx + 62, kFaceY - 6}, {kCx + 40, kFaceY - 14},
                          {kCx - 40, kFaceY - 14}},
            h);
        c.fillRect(kCx - 34, kFaceY - 30, 68, 4, darker(h, 0.2));
        break;
    case Hat::BakerCap:
        c.fillRoundedRect(kCx - 32, kFaceY - 44, 64, 22, 6, h);
        c.fillCircle(kCx - 18, kFaceY - 52, 16, h);
        c.fillCircle(kCx + 4, kFaceY - 58, 18, h);
        c.fillCircle(kCx + 22, kFaceY - 50, 15, h);
        c.fillRect(kCx - 32, kFaceY - 26, 64, 4, darker(h, 0.12));
        break;
    case Hat::Cap:
        cairo_new_path(cr);
        cairo_arc(cr, kCx, kFaceY - 12, kFaceR + 2, M_PI, 2 * M_PI);
        cairo_close_path(cr);
        c.setColour(h);
        cairo_fill(cr);
        c.fillEllipse(kCx + 30, kFaceY - 13, 30, 7, darker(h, 0.12));
        c.fillCircle(kCx, kFaceY - kFaceR - 13, 4, darker(h, 0.2));
        break;
    case Hat::Headscarf:
        cairo_new_path(cr);
        // This shape covers the face as well; drawPerson puts a smaller face disc over it before
        // calling face, which leaves the cloth as a frame.
        cairo_arc(cr, kCx, kFaceY + 2, kFaceR + 9, M_PI * 0.82, M_PI * 2.18);
        cairo_line_to(cr, kCx + 26, kFaceY + 60);
        cairo_line_to(cr, kCx - 26, kFaceY + 60);
        cairo_close_path(cr);
        c.setColour(h);
        cairo_fill(cr);
        break;
    }
}

void face(Canvas& c, const Person& p)
{
    cairo_t* cr = c.cr();
    const double eyeY = kFaceY + 4, dx = 14;
    // Brows.
    double browW = p.bushyBrows ? 5.5 : 3;
    Colour browColour = p.bushyBrows ? lighter(p.hairColour, 0.1) : darker(p.hairColour, 0.2);
    if (p.expression == Expression::RaisedBrow) {
        c.strokeLine(kCx - dx - 7, eyeY - 14, kCx - dx + 7, eyeY - 15, browW, browColour);
        c.strokeLine(kCx + dx - 7, eyeY - 22, kCx + dx + 7, eyeY - 18, browW, browColour);
    } else {
        c.strokeLine(kCx - dx - 7, eyeY - 13, kCx - dx + 7, eyeY - 15, browW, browColour);
        c.strokeLine(kCx + dx - 7, eyeY - 15, kCx + dx + 7, eyeY - 13, browW, browColour);
    }
    // Eyes.
    if (p.expression == Expression::Squint || p.expression == Expression::Singing) {
        arcStroke(c, kCx - dx, eyeY + 2, 5, M_PI * 1.15, M_PI * 1.85, 3, kInk);
        arcStroke(c, kCx + dx, eyeY + 2, 5, M_PI * 1.15, M_PI * 1.85, 3, kInk);
    } else if (p.prop != Prop::Camera) {
        c.fillCircle(kCx - dx, eyeY, 4.2, kInk);
        c.fillCircle(kCx + dx, eyeY, 4.2, kInk);
        c.fillCircle(kCx - dx + 1.4, eyeY - 1.4, 1.3, Colour {255, 255, 255});
        c.fillCircle(kCx + dx + 1.4, eyeY - 1.4, 1.3, Colour {255, 255, 255});
    } else {
        // The camera body, painted later over x 92 to 142, hides the right eye at x 104, so only
        // the left one is drawn.
        c.fillCircle(kCx - dx, eyeY, 4.2, kInk);
    }
    // Cheeks and nose.
    c.fillCircle(kCx - 24, eyeY + 13, 6, Colour {236, 120, 120, 90});
    c.fillCircle(kCx + 24, eyeY + 13, 6, Colour {236, 120, 120, 90});
    arcStroke(c, kCx, eyeY + 9, 4, M_PI * 0.2, M_PI * 0.8, 2.4, darker(p.skin, 0.25));
    // Beard under the mouth.
    if (p.beard) {
        cairo_new_path(cr);
        // The beard is a crescent from one side of the jaw to the other. In the middle its lower
        // edge is at y 120.5, just past the chin at 119, and its upper edge at 96.5. The mouth,
        // centred near 106, falls inside it and so has to be drawn afterwards.
        cairo_move_to(cr, kCx - kFaceR + 1, kFaceY + 4);
        cairo_curve_to(cr, kCx - kFaceR + 4, kFaceY + 50, kCx + kFaceR - 4, kFaceY + 50, kCx + kFaceR - 1, kFaceY + 4);
        cairo_curve_to(cr, kCx + 22, kFaceY + 18, kCx - 22, kFaceY + 18, kCx - kFaceR + 1, kFaceY + 4);
        c.setColour(p.hairColour);
        cairo_fill(cr);
    }
    if (p.moustache || p.beard) {
        // A beard brings a moustache even if that flag is off. It is then a shade lighter, as the
        // same colour would merge with the beard.
        c.fillEllipse(kCx - 8, eyeY + 17, 10, 4.5, p.beard ? lighter(p.hairColour, 0.05) : p.hairColour);
        c.fillEllipse(kCx + 8, eyeY + 17, 10, 4.5, p.beard ? lighter(p.hairColour, 0.05) : p.hairColour);
    }
    // Mouth.
    const double my = eyeY + 20;
    switch (p.expression) {
    case Expression::Grin:
    case Expression::GapGrin: {
        cairo_new_path(cr);
        cairo_arc(cr, kCx, my - 2, 11, 0, M_PI);
        cairo_close_path(cr);
        c.setColour(Colour {120, 40, 46});
        // Keeps the path after filling, so that the stroke below can outline the same half disc.
        cairo_fill_preserve(cr);
        c.setColour(kInk);
        cairo_set_line_width(cr, 1.6);
        cairo_stroke(cr);
        c.fillRect(kCx - 9, my - 2, 18, 4, Colour {255, 255, 255});
        if (p.expression == Expression::GapGrin)
            c.fillRect(kCx - 1.5, my - 2, 3, 4, Colour {120, 40, 46});
        break;
    }
    case Expression::Singing: c.fillEllipse(kCx, my + 2, 6, 8, Colour {120, 40, 46}); break;
    default: arcStroke(c, kCx, my - 6, 10, M_PI * 0.2, M_PI * 0.8, 3, kInk); break;
    }
    // Glasses over the eyes.
    if (p.glasses == Glasses::Round) {
        c.strokeCircle(kCx - dx, eyeY, 10, 2.6, kInk);
        c.strokeCircle(kCx + dx, eyeY, 10, 2.6, kInk);
        // The lens centres are 28 apart and each radius is 10, so the bridge spans the remaining
        // 8, from x 86 to 94.
        c.strokeLine(kCx - dx + 10, eyeY, kCx + dx - 10, eyeY, 2.4, kInk);
    } else if (p.glasses == Glasses::CatEye) {
        // side mirrors one set of points for both eyes, so the raised corner of the frame points
        // outwards on each.
        for (double side : {-1.0, 1.0}) {
            double ex = kCx + side * dx;
            c.fillPolygon({{ex - side * 11, eyeY - 2}, {ex + side * 12, eyeY - 10}, {ex + side * 10, eyeY + 6}, {ex - side * 8, eyeY + 8}}, kInk);
            c.fillPolygon({{ex - side * 8, eyeY - 1}, {ex + side * 8, eyeY - 6}, {ex + side * 7, eyeY + 4}, {ex - side * 6, eyeY + 5}},
                Colour {236, 240, 244});
            // The pale lens has just covered the eye drawn earlier, so a pupil is painted again.
            // Under these frames the eyes therefore look open whatever the expression.
            c.fillCircle(ex, eyeY, 3.6, kInk);
        }
        c.strokeLine(kCx - 4, eyeY - 2, kCx + 4, eyeY - 2, 2.4, kInk);
    }
}

// Comes after everything else, so props may cover face and clothes. Those that tilt are drawn
// around a local origin between save and restore; the hands on the spanner and the key follow the
// restore because their centres are grid positions.
void prop(Canvas& c, const Person& p)
{
    cairo_t* cr = c.cr();
    Colour pc = p.propColour;
    switch (p.prop) {
    case Prop::None: break;
    case Prop::Apron:
        c.fillRoundedRect(kCx - 30, 140, 60, 60, 8, pc);
        c.strokeLine(kCx - 26, 142, kCx - 16, 120, 4, pc);
        c.strokeLine(kCx + 26, 142, kCx + 16, 120, 4, pc);
        c.fillRoundedRect(kCx - 14, 156, 28, 16, 4, darker(pc, 0.12));
        break;
    case Prop::Camera:
        // Held up to the right eye: body, lens, a hand below.
        c.fillCircle(kCx + 40, 122, 13, p.skin);
        c.fillRoundedRect(kCx + 2, 70, 50, 34, 6, pc);
        c.fillRect(kCx + 8, 64, 14, 8, pc);
        c.fillCircle(kCx + 27, 87, 12, Colour {90, 96, 104});
        c.fillCircle(kCx + 27, 87, 7, Colour {30, 34, 40});
        c.fillCircle(kCx + 24, 84, 2.2, Colour {220, 230, 240});
        c.fillRect(kCx + 42, 103, 9, 24, p.skin);
        break;
    case Prop::Scarf:
        c.fillRoundedRect(kCx - 30, 116, 60, 20, 10, pc);
        c.fillRoundedRect(kCx + 6, 126, 17, 46, 6, darker(pc, 0.1));
        for (int i = 0; i < 3; ++i)
            c.fillRect(kCx + 6, 140 + i * 10, 17, 3, lighter(pc, 0.25));
        break;
    case Prop::Pencil:
        cairo_save(cr);
        cairo_translate(cr, kCx + 42, kFaceY - 6);
        cairo_rotate(cr, 0.5);
        c.fillRect(-4, -26, 8, 44, pc);
        c.fillPolygon({{-4, 18}, {4, 18}, {0, 27}}, Colour {240, 210, 170});
        c.fillRect(-4, -30, 8, 5, Colour {230, 120, 140});
        cairo_restore(cr);
        break;
    case Prop::Spanner:
        cairo_save(cr);
        cairo_translate(cr, 136, 150);
        cairo_rotate(cr, -0.7);
        c.fillRoundedRect(-6, -8, 12, 46, 5, pc);
        c.fillCircle(0, -12, 12, pc);
        // The jaw's opening is not cut out but painted in the backdrop colour.
        c.fillRect(-4, -26, 8, 14, p.background);
        cairo_restore(cr);
        c.fillCircle(130, 168, 11, p.skin);
        break;
    case Prop::Stethoscope:
        arcStroke(c, kCx, 128, 24, M_PI * 0.05, M_PI * 0.95, 4, pc);
        c.strokeLine(kCx + 24, 131, kCx + 26, 156, 4, pc);
        c.fillCircle(kCx + 26, 160, 7, Colour {200, 206, 212});
        c.fillCircle(kCx + 26, 160, 4, pc);
        break;
    case Prop::Knitting:
        c.fillCircle(kCx + 38, 158, 17, pc);
        arcStroke(c, kCx + 38, 158, 10, 0.2, 2.6, 2.4, darker(pc, 0.2));
        c.strokeLine(kCx - 34, 176, kCx + 22, 128, 4, Colour {200, 170, 110});
        c.strokeLine(kCx - 14, 178, kCx + 44, 126, 4, Colour {200, 170, 110});
        c.fillCircle(kCx + 22, 128, 4, Colour {200, 170, 110});
        c.fillCircle(kCx + 44, 126, 4, Colour {200, 170, 110});
        break;
    case Prop::Sunflower:
        c.strokeLine(42, 180, 44, 140, 5, Colour {90, 140, 70});
        for (int i = 0; i < 10; ++i) {
            double a = i * M_PI / 5;
            // Ten petals 36 degrees apart; the disc drawn next covers their inner parts.
            c.fillEllipse(44 + std::cos(a) * 15, 128 + std::sin(a) * 15, 8, 8, Colour {246, 196, 40});
        }
        c.fillCircle(44, 128, 11, Colour {110, 70, 36});
        break;
    case Prop::Key:
        cairo_save(cr);
        cairo_translate(cr, 132, 146);
        cairo_rotate(cr, -0.5);
        c.strokeCircle(0, -22, 14, 7, pc);
        c.fillRect(-4, -9, 8, 50, pc);
        c.fillRect(3, 30, 13, 7, pc);
        c.fillRect(3, 18, 9, 7, pc);
        cairo_restore(cr);
        c.fillCircle(124, 160, 11, p.skin);
        break;
    case Prop::Chain:
        for (int i = 0; i <= 10; ++i) {
            // Eleven links from 0.1 to 0.9 pi hang in a curve whose lowest link is at y 152, where
            // the top of the pendant overlaps it.
            double a = M_PI * 0.1 + i * M_PI * 0.8 / 10;
            c.fillCircle(kCx + std::cos(a) * 34, 122 + std::sin(a) * 30, 4.2, pc);
        }
        c.fillCircle(kCx, 160, 10, pc);
        c.fillCircle(kCx, 160, 5.5, darker(pc, 0.2));
        break;
    case Prop::MusicSheet:
        cairo_save(cr);
        cairo_translate(cr, 52, 156);
        cairo_rotate(cr, -0.15);
        c.fillRect(-26, -22, 52, 44, Colour {252, 252, 248});
        for (int i = 0; i < 4; ++i)
            c.fillRect(-22, -14 + i * 8, 44, 1.4, kInk);
        c.fillCircle(-10, -2, 3.4, kInk);
        c.fillRect(-7.6, -16, 1.8, 14, kInk);
        c.fillCircle(8, -8, 3.4, kInk);
        c.fillRect(10.4, -22, 1.8, 14, kInk);
        cairo_restore(cr);
        break;
    case Prop::TeaTowel:
        // Draped over the shoulder, hanging down the chest.
        cairo_save(cr);
        cairo_translate(cr, kCx + 40, 134);
        cairo_rotate(cr, -0.35);
        c.fillRoundedRect(-14, -10, 28, 62, 4, Colour {250, 250, 246});
        for (int i = 0; i < 3; ++i)
            c.fillRect(-14, 6 + i * 14, 28, 5, pc);
        cairo_restore(cr);
        break;
    case Prop::Flour:
        // These translucent dabs lie by the right cheek and show only because the prop is painted
        // after the face.
        c.fillCircle(kCx + 22, kFaceY + 16, 5, Colour {255, 255, 255, 220});
        c.fillCircle(kCx + 28, kFaceY + 12, 3.5, Colour {255, 255, 255, 220});
        c.fillCircle(kCx + 17, kFaceY + 21, 3, Colour {255, 255, 255, 200});
        break;
    }
}

} // namespace

// Paints a square of side size from the canvas's current origin. At 96 the factor is 96 / 180,
// about 0.533, so the head's radius of 37 becomes about 19.7. The save and restore pair keeps this
// scale out of the caller's later drawing.
void drawPerson(Canvas& c, int size, const Person& p)
{
    cairo_t* cr = c.cr();
    c.save();
    cairo_scale(cr, size / kGrid, size / kGrid);
    c.fillRect(0, 0, kGrid, kGrid, p.background);
    c.fillCircle(kCx + 40, 40, 62, lighter(p.background, 0.16));
    hairBehind(c, p);
    // Shoulders and neck.
    c.fillRoundedRect(kCx - 66, 132, 132, 90, 44, p.outfit);
    // The neck starts at y 108, above the chin at 119, so that the face disc drawn later hides the
    // joint.
    c.fillRect(kCx - 11, kFaceY + 26, 22, 30, darker(p.skin, 0.1));
    c.fillPolygon({{kCx - 18, 132}, {kCx, 146}, {kCx + 18, 132}}, darker(p.skin, 0.1));
    // Ears and face.
    c.fillCircle(kCx - kFaceR, kFaceY + 6, 7.5, p.skin);
    c.fillCircle(kCx + kFaceR, kFaceY + 6, 7.5, p.skin);
    c.fillCircle(kCx, kFaceY, kFaceR, p.skin);
    // A headscarf takes the place of the front hair: its cloth goes over the whole head, and the
    // disc of radius 33 below then brings the face back.
    if (p.hat != Hat::Headscarf)
        hairFront(c, p);
    hat(c, p);
    if (p.hat == Hat::Headscarf)
        c.fillCircle(kCx, kFaceY + 2, kFaceR - 4, p.skin);
    face(c, p);
    prop(c, p);
    c.restore();
}

} // namespace qh::art
