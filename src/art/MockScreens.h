#pragma once

#include <memory>

namespace qh::art {

class Canvas;

// Reviewers' mock-ups of a few screens put together from the cut-outs at the positions the
// screens use, so joins (bubble edges, bars, covers) can be judged as a player sees them.
// atlases holds the four painted atlases in Atlas order.
std::unique_ptr<Canvas> drawMockScreens(const Canvas* const atlases[4], const Canvas& chatBackground, const Canvas& banner);

} // namespace qh::art
