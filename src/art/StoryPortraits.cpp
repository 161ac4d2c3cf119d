// Character icons and crowd-commenter icons.
#include "Canvas.h"
#include "Glyphs.h"
#include "People.h"
#include "Scenery.h"
#include "StoryArt.h"
#include "StoryScenes.h"

#include <cairo.h>

#include <cmath>

namespace qh::art {

namespace {

// Shared by several characters, so a change here alters each portrait that names it.
constexpr Colour kDarkHair {44, 32, 30};
constexpr Colour kBlack {30, 28, 32};

Colour light(Colour c, double t)
{
    return c.mix(Colour {255, 255, 255}, t);
}

Colour dark(Colour c, double t)
{
    return c.mix(Colour {0, 0, 0}, t);
}

void portrait(Canvas& c, const StoryArtEntry& e, const Person& p)
{
    // Passes the shorter side as the size, so a person is scaled to fit whichever dimension is
    // tighter.
    drawPerson(c, std::min(e.width, e.height), p);
}

// The board's helper: a round speech bubble with a face and a lantern on its antenna.
void pip(Canvas& c, const StoryArtEntry& e)
{
    // The drawing is laid out on a square of 180 units and scaled to the shorter side: 360 pixels
    // give a factor of 2. The scale is left in place at the end, and paintDedicated's restore is
    // what undoes it, so the function relies on being called from there.
    const double s = std::min(e.width, e.height) / 180.0;
    Colour teal = e.colour(0, Colour {42, 157, 143}), cream = e.colour(1, Colour {247, 239, 226});
    Colour glow = e.colour(2, Colour {246, 201, 69}), ink = e.colour(3, Colour {34, 34, 59});
    cairo_scale(c.cr(), s, s);
    c.fillRect(0, 0, 180, 180, cream);
    c.fillCircle(90, 96, 70, light(glow, 0.6));
    // The antenna's foot at y 54 lies within the head, whose top is at 100 - 50 = 50. Since the
    // head is painted later, it hides the joint.
    c.strokeLine(90, 54, 96, 26, 4, ink);
    c.fillCircle(98, 24, 14, glow.withAlpha(90));
    c.fillRoundedRect(91, 14, 14, 20, 5, glow);
    c.fillRect(93, 11, 10, 4, ink);
    c.fillRect(93, 33, 10, 3, ink);
    c.fillCircle(90, 100, 50, teal);
    // Two corners of the tail are about 42 from the head's centre, inside its radius of 50, and
    // only the tip is outside. In the same teal, the two shapes read as one bubble.
    c.fillPolygon({{58, 128}, {46, 160}, {84, 142}}, teal);
    c.fillCircle(72, 94, 7, ink);
    c.fillCircle(108, 94, 7, ink);
    // Both highlights sit 2 right of and 3 above their eye's centre, so the light seems to come
    // from one side. Move them along with the eyes.
    c.fillCircle(74, 91, 2.2, cream);
    c.fillCircle(110, 91, 2.2, cream);
    cairo_new_path(c.cr());
    // With y pointing down, angles between 0 and pi lie below the centre, so this arc is a smile.
    // The path stays open because it is stroked; closing it would add a line across the mouth.
    cairo_arc(c.cr(), 90, 106, 13, M_PI * 0.2, M_PI * 0.8);
    c.setColour(ink);
    // Set after the scale and measured in the same 180 units, so the mouth thickens with the icon.
    cairo_set_line_width(c.cr(), 4);
    cairo_set_line_cap(c.cr(), CAIRO_LINE_CAP_ROUND);
    cairo_stroke(c.cr());
    c.fillCircle(62, 110, 6, Colour {255, 150, 150, 120});
    c.fillCircle(118, 110, 6, Colour {255, 150, 150, 120});
}

// The newspaper's logo: a folded paper with the monogram large on its front.
void ledger(Canvas& c, const StoryArtEntry& e)
{
    const double s = std::min(e.width, e.height) / 180.0;
    Colour ink = e.colour(0, Colour {34, 34, 59}), paper = e.colour(1, Colour {242, 233, 228});
    Colour mid = e.colour(2, Colour {154, 140, 152}), rose = e.colour(3, Colour {201, 173, 167});
    // The clue texts win over quotes in the subject, the same order as firstQuoted in
    // StoryPlaces.cpp, so a change of rule has to be made in both places.
    std::vector<std::string> texts = e.clueTexts();
    if (texts.empty())
        texts = quotedTexts(e.subject);
    std::string monogram = texts.empty() ? "QL" : texts.front();
    cairo_scale(c.cr(), s, s);
    c.fillRect(0, 0, 180, 180, rose);
    // The darker sheet is offset and painted first, so only its right and lower rim shows behind
    // the front page.
    c.fillPolygon({{34, 40}, {150, 30}, {156, 150}, {40, 158}}, dark(paper, 0.12));
    c.fillPolygon({{28, 34}, {142, 28}, {146, 146}, {30, 152}}, paper);
    c.fillRect(40, 44, 94, 6, ink);
    // The size is fitted to a width of 90, so lettering longer than the default pair still stays
    // on the page.
    double size = c.fitTextSize(monogram, Font::SerifBold, 64, 90);
    c.text(monogram, Font::SerifBold, size, ink, 88, 88);
    for (int i = 0; i < 3; ++i)
        c.fillRect(42, 118 + i * 9, 48 + (i % 2) * 30, 4, mid);
    // The fold comes last so that it crosses the lettering as well as the paper.
    c.strokeLine(86, 28, 88, 150, 1.5, dark(paper, 0.2));
}

// The town hall's seal: a brick hall with a clock over its door in a green ring.
void townHall(Canvas& c, const StoryArtEntry& e)
{
    const double s = std::min(e.width, e.height) / 180.0;
    Colour brick = e.colour(0, Colour {181, 83, 60}), cream = e.colour(1, Colour {247, 239, 226});
    Colour green = e.colour(2, Colour {61, 107, 79}), ink = e.colour(3, Colour {34, 34, 59});
    cairo_scale(c.cr(), s, s);
    c.fillRect(0, 0, 180, 180, cream);
    c.fillCircle(90, 90, 82, green);
    // Covering the middle of the green disc leaves a ring 82 - 70 = 12 wide. The thin line at
    // radius 76 runs along its centre.
    c.fillCircle(90, 90, 70, cream);
    c.strokeCircle(90, 90, 76, 2, light(green, 0.5));
    c.fillPolygon({{44, 82}, {90, 50}, {136, 82}}, dark(brick, 0.2));
    c.fillRect(50, 82, 80, 50, brick);
    for (int row = 0; row < 5; ++row) {
        // Odd rows shift by 7, half a brick, to give a running bond. The furthest joint ends at 50
        // + 5 * 14 + 7 + 1.5 = 128.5, short of the wall's edge at 130, and the fifth row ends at
        // 131, just above its foot at 132.
        for (int col = 0; col < 6; ++col)
            c.fillRect(50 + col * 14 + (row % 2) * 7, 86 + row * 9, 1.5, 9, dark(brick, 0.25));
        c.fillRect(50, 86 + row * 9, 80, 1.2, dark(brick, 0.25));
    }
    c.fillRoundedRect(80, 104, 20, 28, 9, ink);
    // Centred at y 80, just above the line at 82 where roof and wall meet, so it has to be painted
    // after both.
    drawClock(c, 90, 80, 11, 10, 10, cream, ink, ink);
    c.fillRect(44, 132, 92, 6, dark(brick, 0.3));
}

// The first three rows name functions with their own drawing; the rest are lambdas that fill in a
// Person and hand it to portrait. They capture nothing and work only from the entry and constants.
// Fields a row doesn't set keep whatever Person starts with.
const DedicatedScene kScenes[] = {
    {"pip_icon.png", pip},
    {"ledger_icon.png", ledger},
    {"townhall_icon.png", townHall},
    {"june_icon.png",
        [](Canvas& c, const StoryArtEntry& e) {
            // The braced values go by position, with the skin tone second. The darkening wraps the
            // whole palette lookup, so it applies to the entry's colour and to the default alike.
            Person p {e.colour(1, Colour {244, 162, 97}), skin::kBrown, dark(e.colour(2, kDarkHair), 0.35), e.colour(3, Colour {247, 239, 226})};
            p.hair = Hair::BigCurly;
            p.expression = Expression::Grin;
            p.prop = Prop::Apron;
            p.propColour = e.colour(0, Colour {231, 111, 81});
            portrait(c, e, p);
        }},
    {"teodor_icon.png",
        [](Canvas& c, const StoryArtEntry& e) {
            Colour navy = e.colour(0, Colour {29, 53, 87});
            Person p {e.colour(2, Colour {168, 218, 220}), skin::kLight, e.colour(1, Colour {229, 229, 229}), navy};
            p.hair = Hair::None;
            p.hat = Hat::KnitCap;
            // The cap comes from the same navy as the fourth value above, lightened a little so
            // the two can be told apart.
            p.hatColour = light(navy, 0.1);
            p.beard = true;
            p.bushyBrows = true;
            p.expression = Expression::Squint;
            portrait(c, e, p);
        }},
    {"bea_icon.png",
        [](Canvas& c, const StoryArtEntry& e) {
            // Only the first value is lightened; the others are used as the palette gives them.
            Person p {light(e.colour(1, Colour {181, 101, 118}), 0.35), skin::kFair, e.colour(2, Colour {217, 217, 217}), e.colour(0, Colour {109, 89, 122})};
            p.hair = Hair::Bun;
            p.glasses = Glasses::CatEye;
            p.expression = Expression::RaisedBrow;
            portrait(c, e, p);
        }},
    {"sal_icon.png",
        [](Canvas& c, const StoryArtEntry& e) {
            Person p {e.colour(2, Colour {33, 158, 188}), skin::kTan, kDarkHair, e.colour(1, Colour {2, 48, 71})};
            p.hair = Hair::Short;
            p.hat = Hat::Beanie;
            p.hatColour = e.colour(0, Colour {255, 183, 3});
            p.prop = Prop::Camera;
            p.propColour = kBlack;
            portrait(c, e, p);
        }},
    {"wren_icon.png",
        [](Canvas& c, const StoryArtEntry& e) {
            Person p {e.colour(2, Colour {244, 226, 133}), skin::kFair, Colour {150, 72, 40}, e.colour(0, Colour {188, 75, 81})};
            p.hair = Hair::Bob;
            p.glasses = Glasses::Round;
            p.prop = Prop::Scarf;
            p.propColour = e.colour(1, Colour {91, 142, 125});
            portrait(c, e, p);
        }},
    {"gaya_01.png",
        [](Canvas& c, const StoryArtEntry& e) {
            Colour cream = e.colour(1, Colour {247, 239, 226});
            Person p {e.colour(0, Colour {244, 162, 97}), skin::kLight, e.colour(2, Colour {90, 62, 54}), cream};
            p.hat = Hat::BakerCap;
            p.hatColour = Colour {255, 255, 255};
            p.prop = Prop::Flour;
            p.expression = Expression::Grin;
            portrait(c, e, p);
        }},
    {"gaya_02.png",
        [](Canvas& c, const StoryArtEntry& e) {
            // Held in a variable because the hat and the fourth value must match.
            Colour yellow = e.colour(1, Colour {241, 196, 15});
            Person p {e.colour(0, Colour {69, 123, 157}), skin::kLight, Colour {120, 90, 60}, yellow};
            p.hair = Hair::None;
            p.hat = Hat::RainHat;
            p.hatColour = yellow;
            p.beard = true;
            // Replaces the colour after construction: the palette's third colour is pulled 0.6 of
            // the way towards the brown used above, so the palette still has a say in the result.
            p.hairColour = e.colour(2, Colour {229, 229, 229}).mix(Colour {120, 90, 60}, 0.6);
            portrait(c, e, p);
        }},
    {"gaya_03.png",
        [](Canvas& c, const StoryArtEntry& e) {
            // Reads slots 0 and 2 only, so changing the entry's second colour has no effect on
            // this icon.
            Person p {e.colour(0, Colour {106, 76, 147}), skin::kTan, kBlack, e.colour(2, Colour {141, 91, 76})};
            p.hair = Hair::Long;
            p.prop = Prop::Pencil;
            p.propColour = Colour {246, 196, 60};
            portrait(c, e, p);
        }},
    {"gaya_04.png",
        [](Canvas& c, const StoryArtEntry& e) {
            Person p {e.colour(2, Colour {247, 239, 226}), skin::kDeep, kBlack, e.colour(1, Colour {34, 34, 59})};
            p.hat = Hat::Cap;
            p.hatColour = e.colour(0, Colour {42, 157, 143});
            p.prop = Prop::Spanner;
            p.propColour = Colour {150, 158, 168};
            p.expression = Expression::Grin;
            portrait(c, e, p);
        }},
    {"gaya_05.png",
        [](Canvas& c, const StoryArtEntry& e) {
            Person p {e.colour(0, Colour {229, 152, 155}), skin::kFair, Colour {248, 248, 250}, e.colour(2, Colour {109, 89, 122})};
            p.hair = Hair::Tufts;
            p.prop = Prop::Knitting;
            // Repeats the lookup and default of the first value and darkens it, so the prop stands
            // out from that colour while keeping its hue. Change the two defaults together.
            p.propColour = dark(e.colour(0, Colour {229, 152, 155}), 0.2);
            portrait(c, e, p);
        }},
    {"gaya_06.png",
        [](Canvas& c, const StoryArtEntry& e) {
            Person p {e.colour(0, Colour {144, 190, 109}), skin::kLight, Colour {176, 178, 182}, Colour {250, 250, 248}};
            p.hair = Hair::SidePart;
            p.prop = Prop::Stethoscope;
            // The accent comes from slot 2, and slot 1 is not read here.
            p.propColour = e.colour(2, Colour {39, 125, 161});
            portrait(c, e, p);
        }},
    {"gaya_07.png",
        [](Canvas& c, const StoryArtEntry& e) {
            Colour red = e.colour(0, Colour {249, 65, 68});
            Person p {e.colour(1, Colour {249, 199, 79}), skin::kTan, kDarkHair, e.colour(2, Colour {247, 239, 226})};
            p.hat = Hat::Cap;
            p.hatColour = red;
            p.expression = Expression::GapGrin;
            portrait(c, e, p);
        }},
    {"gaya_08.png",
        [](Canvas& c, const StoryArtEntry& e) {
            Person p {e.colour(1, Colour {132, 165, 157}), skin::kBrown, kDarkHair, e.colour(2, Colour {247, 239, 226})};
            p.hat = Hat::Headscarf;
            p.hatColour = e.colour(0, Colour {242, 132, 130});
            // No propColour is set with this prop, so Person's own starting value stays in place.
            p.prop = Prop::Sunflower;
            portrait(c, e, p);
        }},
    {"gaya_09.png",
        [](Canvas& c, const StoryArtEntry& e) {
            Colour brown = e.colour(0, Colour {141, 91, 76});
            Person p {e.colour(1, Colour {246, 201, 69}), skin::kLight, Colour {70, 50, 40}, brown};
            p.hair = Hair::Short;
            p.moustache = true;
            p.bushyBrows = true;
            p.prop = Prop::TeaTowel;
            p.propColour = Colour {200, 70, 60};
            portrait(c, e, p);
        }},
    {"gaya_10.png",
        [](Canvas& c, const StoryArtEntry& e) {
            Person p {e.colour(1, Colour {201, 173, 167}), skin::kFair, Colour {196, 150, 84}, e.colour(0, Colour {74, 78, 105})};
            // Hair::Bob is also Wren's style, but this row leaves out the glasses and takes a
            // different hair colour.
            p.hair = Hair::Bob;
            p.prop = Prop::Key;
            p.propColour = Colour {70, 70, 80};
            portrait(c, e, p);
        }},
    {"gaya_11.png",
        [](Canvas& c, const StoryArtEntry& e) {
            Person p {e.colour(0, Colour {61, 107, 79}), skin::kLight, Colour {170, 172, 178}, e.colour(2, Colour {34, 34, 59})};
            p.hair = Hair::SidePart;
            p.prop = Prop::Chain;
            p.propColour = e.colour(1, Colour {246, 201, 69});
            portrait(c, e, p);
        }},
    {"gaya_12.png",
        [](Canvas& c, const StoryArtEntry& e) {
            Person p {e.colour(1, Colour {255, 202, 212}), skin::kDeep, e.colour(2, Colour {34, 34, 59}), e.colour(0, Colour {181, 101, 118})};
            p.hair = Hair::Long;
            p.expression = Expression::Singing;
            p.prop = Prop::MusicSheet;
            portrait(c, e, p);
        }},
};

} // namespace

// The first table paintDedicated searches, so a file name listed here wins over the same name in
// placeScenes. The array is static, so the span stays valid for callers.
std::span<const DedicatedScene> portraitScenes()
{
    return kScenes;
}

} // namespace qh::art
