#pragma once

#include "Cutouts.h"

#include <memory>

namespace qh::art {

class Canvas;

// Draws one cut-out's look into its rectangle (clipped there; the rest of the canvas is untouched).
void paintCutout(Canvas& canvas, const Cutout& cutout);

// Draws every cut-out of the atlas, then repeats each cut-out's edge pixels two pixels
// outwards into free space, so filtering at a sprite's border never picks up a neighbour.
std::unique_ptr<Canvas> paintAtlas(Atlas atlas);

} // namespace qh::art
