#pragma once

#include "Palette.h"

namespace qh::art {

class Canvas;

// Our own small pictograms, drawn from circles, rounded boxes and strokes.
enum class Glyph { Wall, Friends, Chats, Bell, Gear, Speech, Share, Check, Lock, Person, Chirp, Rings, Clock, Key };

// Draws glyph centred on (cx, cy) inside a square of side size.
void drawGlyph(Canvas& canvas, Glyph glyph, double cx, double cy, double size, Colour colour);

// A bust (head and shoulders) standing on bottom, for avatars and silhouettes.
void drawBust(Canvas& canvas, double cx, double bottom, double size, Colour colour);

} // namespace qh::art
