/*
 * Paints the game's sprite atlases with cairo, one canvas per atlas. paintAtlas walks the cut-out
 * table, swaps in translated labels and hands the entries of its atlas to paintCutout, which
 * clears an entry's rectangle, clips to it and picks the drawing by look; the small helpers draw
 * what several looks or variants share. When all sprites are painted, a second stage copies their
 * edge pixels into the free space around them. That order matters, because the copies must come
 * from finished sprites.
 */
#include "AtlasPainter.h"

#include "Canvas.h"
#include "Glyphs.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qh::art {

namespace p = palette;

namespace {

// The order belongs to the cut-out data: variant 0 takes the first glyph. The % 5 in tab has to
// follow the length of this list.
constexpr Glyph kTabGlyphs[] = {Glyph::Wall, Glyph::Friends, Glyph::Chats, Glyph::Bell, Glyph::Gear};

void tab(Canvas& c, const Cutout& cut, double x, double y, Colour ink)
{
    drawGlyph(c, kTabGlyphs[cut.variant % 5], x + 56, y + 35, 40, ink);
    double size = c.fitTextSize(cut.label, Font::SansBold, 15, 104);
    c.text(cut.label, Font::SansBold, size, ink, x + 56, y + 70);
}

// A radius of half the height makes both ends half circles, as long as w is at least h.
void pill(Canvas& c, double x, double y, double w, double h, Colour fill)
{
    c.fillRoundedRect(x, y, w, h, h / 2, fill);
}

// Centres glyph and label as one group. With w 200, h 50 and a label 87 wide, the glyph is 23, the
// group 23 + 10 + 87 = 120 and its left edge x + 40. Limiting the label to w - 70 leaves room for
// the glyph, the gap and the round ends of the button.
void iconAndLabel(Canvas& c, Glyph glyph, std::string_view label, double x, double y, double w, double h, Colour ink)
{
    double textSize = c.fitTextSize(label, Font::SansBold, 22, w - 70);
    double textW = c.textWidth(label, Font::SansBold, textSize);
    double glyphSize = h * 0.46;
    double total = glyphSize + 10 + textW;
    double left = x + (w - total) / 2;
    drawGlyph(c, glyph, left + glyphSize / 2, y + h / 2, glyphSize, ink);
    c.text(label, Font::SansBold, textSize, ink, left + glyphSize + 10, y + h / 2, Align::Left);
}

enum class Pointing { Down, Up };

void arrow(Canvas& c, double x, double y, Pointing pointing)
{
    // Drawn pointing down in a 118 square, flipped for up.
    auto pt = [&](double px, double py) { return std::pair {x + px, pointing == Pointing::Down ? y + py : y + 118 - py}; };
    // The tip at 110 lands at y + 110 pointing down and at y + 8 pointing up, so both directions
    // keep the same 8 pixel margins.
    std::vector<std::pair<double, double>> shape = {pt(41, 8), pt(77, 8), pt(77, 56), pt(106, 56), pt(59, 110), pt(12, 56), pt(41, 56)};
    cairo_t* cr = c.cr();
    cairo_new_path(cr);
    cairo_move_to(cr, shape[0].first, shape[0].second);
    for (size_t i = 1; i < shape.size(); ++i)
        cairo_line_to(cr, shape[i].first, shape[i].second);
    cairo_close_path(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    c.setColour(p::kWhite);
    cairo_set_line_width(cr, 8);
    // The 8 pixel stroke straddles the path and the fill then covers its inner half, leaving a
    // white rim of 4 pixels. The preserved path is what the fill uses; filling first would let the
    // stroke eat into the arrow.
    cairo_stroke_preserve(cr);
    c.setColour(p::kAccent);
    cairo_fill(cr);
}

// The five bubble looks all take their colour from here, so the pieces of one bubble match when
// they carry the same variant.
Colour bubbleColour(Variant v)
{
    return v == 0 ? p::kWhite : p::kPrimaryLight;
}

void wideButton(Canvas& c, const Cutout& cut, double x, double y, double w, double h)
{
    static constexpr Colour fills[] = {p::kPrimary, p::kDisabled, p::kChirpBlue, p::kFriendsBlue};
    // Variants 0 and 1 are the plain enabled and disabled buttons, 2 and 3 the ones that also get
    // a mark. The label is not drawn here.
    Colour fill = fills[cut.variant % 4];
    c.fillRoundedRect(x + 2, y + 2, w - 4, h - 4, 16, fill);
    if (cut.variant == 2 || cut.variant == 3) {
        // The service's mark on a white tile at the left, clear of the centred label.
        c.fillRoundedRect(x + 14, y + 13, 48, 48, 10, p::kWhite);
        // The tile spans x + 14 to x + 62 and y + 13 to y + 61, so this is its centre. Using the
        // button's own fill makes the mark look cut out of the tile.
        drawGlyph(c, cut.variant == 2 ? Glyph::Chirp : Glyph::Rings, x + 38, y + 37, 34, fill);
    }
}

} // namespace

// Two rectangles are at work: clearing and clipping use cut.rect, while the coordinates come from
// designRect. Whatever a look draws beyond cut.rect is cut off, and some looks count on that.
void paintCutout(Canvas& c, const Cutout& cut)
{
    const Rect r = cut.rect;
    const Rect d = designRect(cut);
    const double x = d.x, y = d.y, w = d.w, h = d.h;
    // Cleared first because round corners and semi-transparent colours would otherwise blend with
    // what was there before.
    c.clearRect(r);
    // Pairs with the restore after the switch, which lifts the clip and resets line width and
    // joins. A look must leave by break; a return would carry the clip over to the next cut-out.
    c.save();
    c.clipTo(r);
    switch (cut.look) {
    case Look::HeaderBar: {
        c.fillRect(x, y, w, 40, p::kPrimaryDark);
        c.text("quietholm", Font::SansBold, 17, p::kPrimaryLight.withAlpha(170), x + w / 2, y + 20);
        // The main band ends at y + 134. The six one-pixel rows below it fade from alpha 110 to 20
        // (110 - 5 * 18).
        c.fillRect(x, y + 40, w, 94, p::kPrimary);
        // A soft shadow over the content that scrolls under the header's lower edge.
        for (int i = 0; i < 6; ++i)
            c.fillRect(x, y + 134 + i, w, 1, p::kPrimaryDark.withAlpha(static_cast<uint8_t>(110 - i * 18)));
        break;
    }
    case Look::FooterBar:
        c.fillRect(x, y, w, h, p::kPaper);
        c.fillRect(x, y, w, 2, p::kLine);
        break;
    case Look::TabIcon: tab(c, cut, x, y, p::kInkSoft); break;
    case Look::TabSelected:
        c.fillRoundedRect(x + 3, y + 4, w - 6, h - 6, 14, p::kPrimaryLight);
        tab(c, cut, x, y, p::kPrimary);
        break;
    case Look::TabDimmed: tab(c, cut, x, y, p::kDisabled); break;
    case Look::TabCover: c.fillRect(x, y, w, h, p::kDisabledLight); break;
    case Look::BadgeDisc:
        // The smaller disc on top leaves a 3 pixel white ring (22.5 - 19.5).
        c.fillCircle(x + w / 2, y + h / 2, 22.5, p::kWhite);
        c.fillCircle(x + w / 2, y + h / 2, 19.5, p::kAlert);
        break;
    case Look::NewMark:
        pill(c, x + 2, y + 4, w - 4, h - 8, p::kAccent);
        c.text(cut.label, Font::SansBold, 19, p::kWhite, x + w / 2, y + h / 2);
        break;
    case Look::CommentActive:
        pill(c, x + 3, y + 3, w - 6, h - 6, p::kPrimary);
        iconAndLabel(c, Glyph::Speech, cut.label, x, y, w, h, p::kWhite);
        break;
    case Look::CommentAnswered:
        // The second pill is inset by 2 more pixels, so the first remains visible as a thin rim.
        pill(c, x + 3, y + 3, w - 6, h - 6, p::kDisabled);
        pill(c, x + 5, y + 5, w - 10, h - 10, p::kDisabledLight);
        iconAndLabel(c, Glyph::Speech, cut.label, x, y, w, h, p::kDisabled);
        break;
    case Look::ShareButton:
        pill(c, x + 3, y + 3, w - 6, h - 6, p::kAccent);
        iconAndLabel(c, Glyph::Share, cut.label, x, y, w, h, p::kWhite);
        break;
    case Look::PersonPlaceholder:
        c.fillRect(x, y, w, h, Colour {204, 211, 218});
        drawBust(c, x + w / 2, y + h, 112, Colour {241, 243, 245});
        break;
    case Look::CheckMark:
        c.fillCircle(x + w / 2, y + h / 2, 58, p::kWhite);
        c.fillCircle(x + w / 2, y + h / 2, 52, p::kSuccess);
        drawGlyph(c, Glyph::Check, x + w / 2, y + h / 2 + 2, 62, p::kWhite);
        break;
    case Look::BackButton:
        c.fillRoundedRect(x + 4, y + 8, w - 8, h - 16, 12, p::kPrimaryDark);
        c.strokeRoundedRect(x + 4, y + 8, w - 8, h - 16, 12, 2, p::kWhite.withAlpha(120));
        break;
    case Look::BackButtonDisabled:
        c.fillRoundedRect(x + 4, y + 8, w - 8, h - 16, 12, Colour {112, 126, 138});
        c.strokeRoundedRect(x + 4, y + 8, w - 8, h - 16, 12, 2, p::kWhite.withAlpha(50));
        break;
    case Look::MenuButton: c.fillRoundedRect(x + 2, y + 2, w - 4, h - 4, 14, p::kPrimary); break;
    case Look::ShareBox:
        // The rounded clip makes the 10 pixel stripe follow the box's top corners. It is lifted
        // before the outline is stroked, so it cannot shave the line's edge.
        c.save();
        c.roundedRectPath(x + 1, y + 1, w - 2, h - 2, 18);
        cairo_clip(c.cr());
        c.fillRect(x, y, w, h, p::kPaper);
        c.fillRect(x, y, w, 10, p::kPrimary);
        c.restore();
        c.strokeRoundedRect(x + 1, y + 1, w - 2, h - 2, 18, 2, p::kLine);
        break;
    case Look::IconFrame:
        c.fillRoundedRect(x, y, w, h, 12, p::kWhite);
        c.strokeRoundedRect(x, y, w, h, 12, 2, p::kLine);
        c.fillRect(x + 5, y + 5, w - 10, h - 10, p::kCloud);
        break;
    case Look::AnswerBar:
        c.fillRect(x, y, w, h, p::kCloud);
        c.fillRect(x, y, w, 3, Colour {216, 220, 225});
        c.fillRect(x, y + 3, w, 3, p::kLine);
        break;
    case Look::FieldActive:
        c.fillRoundedRect(x + 1, y + 1, w - 2, h - 2, 14, p::kWhite);
        c.strokeRoundedRect(x + 1, y + 1, w - 2, h - 2, 14, 2, Colour {168, 176, 184});
        break;
    case Look::FieldInactive:
        c.fillRoundedRect(x + 1, y + 1, w - 2, h - 2, 14, p::kDisabledLight);
        c.strokeRoundedRect(x + 1, y + 1, w - 2, h - 2, 14, 2, p::kLine);
        break;
    case Look::SendActive: c.fillRoundedRect(x + 1, y + 1, w - 2, h - 2, 14, p::kPrimary); break;
    case Look::SendInactive: c.fillRoundedRect(x + 1, y + 1, w - 2, h - 2, 14, p::kDisabled); break;
    // Bubble pieces overlap by 8 pixels where they meet and have no outline, so the joins vanish.
    case Look::BubbleTop: c.fillRoundedRect(x, y, w, h + 20, 14, bubbleColour(cut.variant)); break;
    case Look::BubbleBody: c.fillRect(x, y, w, h, bubbleColour(cut.variant)); break;
    // The top and bottom pieces are drawn 20 pixels taller than their frame, towards the body. The
    // corners on that side, of radius 14, then fall outside the frame and the clip leaves a
    // straight edge.
    case Look::BubbleBottom: c.fillRoundedRect(x, y - 20, w, h + 20, 14, bubbleColour(cut.variant)); break;
    case Look::BubbleTailLeft:
        c.fillPolygon({{x + w, y + 2}, {x, y + 11}, {x + w, y + 20}}, bubbleColour(cut.variant));
        break;
    case Look::BubbleTailRight:
        c.fillPolygon({{x, y + 2}, {x + w, y + 11}, {x, y + 20}}, bubbleColour(cut.variant));
        break;
    case Look::RowTop:
        c.fillRect(x, y, w, h, p::kPaper);
        c.fillRect(x, y, w, 2, p::kWhite);
        break;
    case Look::RowBottom:
        c.fillRect(x, y, w, h, p::kPaper);
        c.fillRect(x, y + h - 3, w, 3, Colour {212, 216, 210});
        break;
    case Look::RowFill: c.fillRect(x, y, w, h, p::kPaper); break;
    case Look::MessageButton: c.fillRoundedRect(x + 2, y + 2, w - 4, h - 4, 14, p::kPrimary); break;
    case Look::ProfileFill: c.fillRect(x, y, w, h, p::kPaper); break;
    case Look::ProfileStrip:
        c.fillRect(x, y, w, h, p::kCloud);
        c.fillRect(x, y, w, 2, p::kLine);
        break;
    case Look::WideButton: wideButton(c, cut, x, y, w, h); break;
    case Look::TitleBar:
        c.fillRect(x, y, w, h, p::kPrimary);
        c.text(cut.label, Font::SansBold, 34, p::kWhite, x + w / 2, y + h / 2);
        break;
    case Look::SpinnerFrame: {
        // A drop falling into still water: rings spread from the dot, then the water rests.
        double cx = x + w / 2, cy = y + h / 2;
        // Frame 0 is the dot alone. Frame 1 adds a ring of radius 24.5 at alpha 205; frame 2 has a
        // ring of 35 at 160 and an inner one of 17 at 110. At frame 5 the alphas are down to 25
        // and 5, and a higher number would take them below zero.
        int k = cut.variant;
        if (k > 0) {
            double radius = 14 + 10.5 * k;
            c.strokeCircle(cx, cy, radius, 5, p::kWhite.withAlpha(static_cast<uint8_t>(250 - 45 * k)));
            if (k > 1)
                c.strokeCircle(cx, cy, radius - 18, 3, p::kWhite.withAlpha(static_cast<uint8_t>(180 - 35 * k)));
        }
        c.fillCircle(cx, cy, k == 0 ? 14 : 11, p::kWhite);
        break;
    }
    case Look::SpinnerCaption: c.text(cut.label, Font::SansBold, 24, p::kWhite, x + w / 2, y + h / 2); break;
    case Look::ArrowDown: arrow(c, x, y, Pointing::Down); break;
    case Look::ArrowUp: arrow(c, x, y, Pointing::Up); break;
    }
    c.restore();
}

std::unique_ptr<Canvas> paintAtlas(Atlas atlas, const LabelTable& labels)
{
    auto [width, height] = atlasSize(atlas);
    auto canvas = std::make_unique<Canvas>(width, height);
    std::vector<const Cutout*> mine;
    for (const Cutout& cut : cutouts()) {
        if (cut.atlas == atlas) {
            // The label is replaced in a copy, so the table keeps its English labels for the next
            // atlas or language. A label without a translation is drawn as it stands.
            Cutout shown = cut;
            if (auto it = labels.find(cut.label); !cut.label.empty() && it != labels.end())
                shown.label = it->second;
            paintCutout(*canvas, shown);
            // Points at the table's entry and not at shown, which is gone at the end of this
            // block.
            mine.push_back(&cut);
        }
    }

    // One byte per atlas pixel, set where a cut-out's rectangle or design frame lies. All of them
    // are marked before the first bleed, so a bleed cannot overwrite a neighbour. The fill has no
    // bounds check: both rectangles must lie inside the atlas.
    std::vector<uint8_t> taken(static_cast<size_t>(width) * height, 0);
    for (const Cutout* cut : mine) {
        for (const Rect& r : {cut->rect, designRect(*cut)}) {
            for (int yy = r.y; yy < r.bottom(); ++yy)
                std::fill_n(&taken[static_cast<size_t>(yy) * width + r.x], r.w, 1);
        }
    }
    // Pixels written by a bleed stay with the first cut-out that reached them.
    constexpr int kBleed = 2;
    // For a rectangle covering columns 10 to 29, xx runs from 8 to 31: columns 8 and 9 repeat
    // column 10, columns 30 and 31 repeat column 29, and the corner areas repeat the corner pixel.
    for (const Cutout* cut : mine) {
        const Rect r = cut->rect;
        for (int yy = r.y - kBleed; yy < r.bottom() + kBleed; ++yy) {
            for (int xx = r.x - kBleed; xx < r.right() + kBleed; ++xx) {
                if (xx < 0 || yy < 0 || xx >= width || yy >= height)
                    continue;
                size_t at = static_cast<size_t>(yy) * width + xx;
                if (taken[at])
                    continue;
                // The clamp needs a rectangle at least one pixel wide and high; an empty one would
                // put the upper bound below the lower.
                int sx = std::clamp(xx, r.x, r.right() - 1);
                int sy = std::clamp(yy, r.y, r.bottom() - 1);
                // Copied in stored premultiplied form, without blending, so semi-transparent edges
                // keep their exact value.
                canvas->setPixelArgb(xx, yy, canvas->pixelArgb(sx, sy));
                taken[at] = 1;
            }
        }
    }
    return canvas;
}

} // namespace qh::art
