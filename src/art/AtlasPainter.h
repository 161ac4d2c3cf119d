#pragma once

#include "Cutouts.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace qh::art {

class Canvas;

// Draws one cut-out's look into its rectangle (clipped there; the rest of the canvas is untouched).
void paintCutout(Canvas& canvas, const Cutout& cutout);

// English label to a language's, for the atlases of a language layer.
using LabelTable = std::map<std::string, std::string, std::less<>>;

// Draws every cut-out of the atlas, then repeats each cut-out's edge pixels two pixels
// outwards into free space, so filtering at a sprite's border never picks up a neighbour.
// Labels found in labels are drawn translated.
std::unique_ptr<Canvas> paintAtlas(Atlas atlas, const LabelTable& labels = {});

} // namespace qh::art
