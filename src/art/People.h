/*
 * Describes a portrait as plain data and declares the function that paints it. A Person combines
 * colours with enum choices for hair, hat, face and prop, and drawPerson takes it by const
 * reference along with a canvas and a side length. The skin constants are ready-made Colour values
 * that fit its skin field.
 */
#pragma once

#include "Palette.h"

namespace qh::art {

class Canvas;

enum class Hair { None, Short, SidePart, Bob, Long, Bun, Curly, BigCurly, Tufts };
enum class Hat { None, Beanie, KnitCap, RainHat, BakerCap, Cap, Headscarf };
enum class Expression { Smile, Grin, GapGrin, Squint, RaisedBrow, Singing };
enum class Glasses { None, Round, CatEye };
enum class Prop { None, Apron, Camera, Scarf, Pencil, Spanner, Stethoscope, Knitting, Sunflower, Key, Chain, MusicSheet, TeaTowel, Flour };

// The art direction of one portrait: a friendly geometric bust.
struct Person {
    // Person is an aggregate, so positional initialisers depend on this field order.
    Colour background;
    Colour skin;
    Colour hairColour;
    Colour outfit;
    Hair hair = Hair::Short;
    Hat hat = Hat::None;
    Colour hatColour {};
    Expression expression = Expression::Smile;
    Glasses glasses = Glasses::None;
    bool beard = false;
    bool moustache = false;
    bool bushyBrows = false;
    Prop prop = Prop::None;
    Colour propColour {};
};

namespace skin {
inline constexpr Colour kFair {246, 214, 188};
inline constexpr Colour kLight {238, 196, 160};
inline constexpr Colour kTan {214, 160, 118};
inline constexpr Colour kBrown {166, 112, 78};
inline constexpr Colour kDeep {118, 78, 54};
} // namespace skin

// Draws the portrait filling a size x size square.
void drawPerson(Canvas& canvas, int size, const Person& person);

} // namespace qh::art
