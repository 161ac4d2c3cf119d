#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qh::art {

class Canvas;
struct Rect;

// One picture on a contact sheet: a part of a source canvas with its caption lines.
struct SheetEntry {
    const Canvas* source;
    int x, y, w, h;           // the part of source to show
    std::vector<std::string> caption;
};

// A reviewers' page: every entry scaled into a cell on a checkerboard, captioned, under a title.
std::unique_ptr<Canvas> drawContactSheet(const std::string& title, const std::vector<SheetEntry>& entries);

} // namespace qh::art
