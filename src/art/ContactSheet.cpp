/*
 * Lays the entries out four to a row on a newly made canvas, under a title band. The longest
 * caption sets one row height for the whole sheet, and this has to be known before the canvas can
 * be sized. Each entry's cell then follows from its index alone, so the order of the entries is
 * the reading order.
 */
#include "ContactSheet.h"

#include "Canvas.h"

#include <algorithm>

namespace qh::art {

namespace p = palette;

namespace {

constexpr int kColumns = 4;
constexpr int kCellW = 330;
constexpr int kPictureW = 310;
constexpr int kPictureH = 160;
constexpr int kCaptionLineH = 18;
constexpr int kTitleH = 70;

void checkerboard(Canvas& c, int x, int y, int w, int h)
{
    c.fillRect(x, y, w, h, Colour {196, 200, 205});
    for (int yy = 0; yy < h; yy += 10) {
        // Odd rows start one square further in, which makes the pattern alternate; the min calls
        // trim squares at the right and bottom edges.
        for (int xx = (yy / 10) % 2 * 10; xx < w; xx += 20)
            c.fillRect(x + xx, y + yy, std::min(10, w - xx), std::min(10, h - yy), Colour {178, 183, 189});
    }
}

} // namespace

std::unique_ptr<Canvas> drawContactSheet(const std::string& title, const std::vector<SheetEntry>& entries)
{
    size_t lines = 1;
    for (const SheetEntry& e : entries)
        lines = std::max(lines, e.caption.size());
    const int cellH = kPictureH + 16 + static_cast<int>(lines) * kCaptionLineH + 16;
    // Rounds up: 5 entries give (5 + 3) / 4 = 2 rows. With no entries the sheet still gets the
    // height of one row.
    const int rows = static_cast<int>((entries.size() + kColumns - 1) / kColumns);
    auto sheet = std::make_unique<Canvas>(kColumns * kCellW + 20, kTitleH + std::max(1, rows) * cellH + 10);
    Canvas& c = *sheet;
    c.fillRect(0, 0, c.width(), c.height(), p::kWhite);
    c.fillRect(0, 0, c.width(), kTitleH - 14, p::kPrimary);
    c.text(title, Font::SansBold, 28, p::kWhite, 24, (kTitleH - 14) / 2.0, Align::Left);

    for (size_t i = 0; i < entries.size(); ++i) {
        const SheetEntry& e = entries[i];
        int cx = 10 + static_cast<int>(i % kColumns) * kCellW + (kCellW - kPictureW) / 2;
        int cy = kTitleH + static_cast<int>(i / kColumns) * cellH;
        checkerboard(c, cx, cy, kPictureW, kPictureH);
        // Small pieces are enlarged (up to 4x, whole steps) so their edges can be judged.
        double scale = std::min(static_cast<double>(kPictureW) / e.w, static_cast<double>(kPictureH) / e.h);
        // A 50 by 46 piece could grow 3.47 times and is drawn at 3; a 640 by 146 one keeps its
        // fractional 0.48.
        if (scale > 1)
            scale = std::min(4.0, std::max(1.0, static_cast<double>(static_cast<int>(scale))));
        double dw = e.w * scale, dh = e.h * scale;
        c.drawCanvasPart(*e.source, Rect {e.x, e.y, e.w, e.h}, cx + (kPictureW - dw) / 2, cy + (kPictureH - dh) / 2, scale);
        // Comes after the picture so that the frame is not covered by it.
        c.strokeRoundedRect(cx, cy, kPictureW, kPictureH, 0, 1, p::kLine);
        for (size_t l = 0; l < e.caption.size(); ++l) {
            Font font = l == 0 ? Font::SansBold : Font::SansRegular;
            Colour ink = l == 0 ? p::kInk : p::kInkSoft;
            double size = c.fitTextSize(e.caption[l], font, l == 0 ? 15 : 13, kPictureW);
            c.text(e.caption[l], font, size, ink, cx, cy + kPictureH + 16 + l * kCaptionLineH, Align::Left);
        }
    }
    return sheet;
}

} // namespace qh::art
