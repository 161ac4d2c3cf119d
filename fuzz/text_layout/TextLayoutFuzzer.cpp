// Arbitrary bytes as label text, with the font, size, wrap width and alignment taken from the
// first bytes (sizes as raw float bits, so NaN, infinities, negatives and huge values occur).
// Every layout must be self-consistent: lines cover the text in order, glyph ranges tile the
// glyph list, sizes are finite and non-negative, lines fit the wrap width unless a single
// character is wider, alignment offsets match the box, and measure() gives the layout's size.
#include "FuzzCheck.h"
#include "platform/core/Log.h"
#include "platform/text/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {


bool near(double a, double b)
{
    return std::fabs(a - b) <= 1e-3 + 1e-5 * std::max(std::fabs(a), std::fabs(b));
}

float floatAt(const uint8_t* data)
{
    float value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

constexpr const char* kFonts[] = { "Courier New", "CourierNewPS-BoldMT", "CourierNewPSMT", "", "No Such Font", "Sans" };
constexpr size_t kHeader = 10;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qh::setLogSink([](std::string_view) {});
    // Every request is built afresh, so measure() below is an independent second layout.
    qh::TextLayout::instance().setLayoutCacheCapacity(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHeader)
        return 0;
    const char* font = kFonts[data[0] % std::size(kFonts)];
    const auto alignment = static_cast<qh::TextAlignment>(data[1] % 3);
    float fontSize = floatAt(data + 2);
    float wrap = floatAt(data + 6);
    // Half the inputs use everyday sizes, so layouts with real line breaks stay common.
    if (data[0] & 0x80) {
        fontSize = static_cast<float>(data[2] % 64 + 1);
        wrap = static_cast<float>((data[6] | (data[7] << 8)) % 700);
    }
    const std::string_view text(reinterpret_cast<const char*>(data + kHeader), size - kHeader);

    qh::TextLayout& layout = qh::TextLayout::instance();
    auto laid = layout.layout(text, qh::TextStyle { font, fontSize }, wrap, alignment);
    check(laid != nullptr);
    const qh::TextSize measured = layout.measure(text, font, fontSize, wrap);
    check(measured.width == laid->size().width && measured.height == laid->size().height);

    const auto& lines = laid->lines();
    const auto& glyphs = laid->glyphs();
    const qh::TextSize box = laid->size();
    check(std::isfinite(box.width) && std::isfinite(box.height) && box.width >= 0 && box.height >= 0);
    check(std::isfinite(laid->boxWidth()) && laid->boxWidth() >= 0);
    check(std::isfinite(laid->lineHeight()) && laid->lineHeight() >= 0);
    check(box.height == static_cast<float>(lines.size()) * laid->lineHeight());
    check(lines.empty() == text.empty());
    check(laid->lineHeight() == layout.lineHeight(font, fontSize));

    const bool wraps = wrap > 0 && std::isfinite(wrap);
    if (wraps && !lines.empty())
        check(laid->boxWidth() >= wrap);
    float widest = 0;
    uint32_t nextGlyph = 0;
    uint32_t nextByte = 0;
    for (size_t index = 0; index < lines.size(); ++index) {
        const qh::TextLine& line = lines[index];
        check(line.firstGlyph == nextGlyph);
        check(line.textBegin == nextByte && line.textBegin <= line.textEnd && line.textEnd <= text.size());
        check(std::isfinite(line.width) && line.width >= 0 && std::isfinite(line.x) && line.x >= -1e-3);
        check(line.width <= laid->boxWidth() || near(line.width, laid->boxWidth()));
        switch (alignment) {
        case qh::TextAlignment::Left: check(line.x == 0); break;
        case qh::TextAlignment::Center: check(near(2.0 * line.x + line.width, laid->boxWidth())); break;
        case qh::TextAlignment::Right: check(near(line.x + line.width, laid->boxWidth())); break;
        }
        widest = std::max(widest, line.width);
        const float baseline = static_cast<float>(index) * laid->lineHeight() + laid->ascender();
        int drawn = 0; // glyphs that move the pen; an over-wide line holds one of them at most
        float pen = line.x;
        for (uint32_t g = line.firstGlyph; g < line.firstGlyph + line.glyphCount; ++g) {
            check(g < glyphs.size());
            const qh::PositionedGlyph& glyph = glyphs[g];
            check(glyph.y == baseline && std::isfinite(glyph.advance) && glyph.advance >= 0);
            check(glyph.x >= pen || near(glyph.x, pen));
            check(glyph.x + glyph.advance <= line.x + line.width || near(glyph.x + glyph.advance, line.x + line.width));
            pen = glyph.x;
            drawn += glyph.advance > 0;
        }
        // Only one character wider than the wrap, or leading white space before a mark, overflow.
        if (wraps && !near(line.width, wrap) && line.width > wrap)
            check(drawn <= 1);
        nextGlyph = line.firstGlyph + line.glyphCount;
        nextByte = line.textEnd;
    }
    check(nextGlyph == glyphs.size());
    check(lines.empty() || nextByte == text.size());
    check(widest == box.width);

    // Drawing what was laid out: every glyph rasterises, at the sizes a screen uses.
    if (laid->fontSize() <= 64) {
        qh::GlyphCache& cache = layout.glyphCache();
        if (cache.size() > 4096)
            cache.clear();
        for (size_t g = 0; g < glyphs.size() && g < 64; ++g) {
            const qh::GlyphBitmap* bitmap = cache.bitmap(glyphs[g].key, laid->fontSize(), 2, glyphs[g].x * 2);
            check(bitmap && bitmap->width >= 0 && bitmap->height >= 0);
            check(bitmap->alpha.size() == static_cast<size_t>(bitmap->width) * static_cast<size_t>(bitmap->height));
        }
    }
    return 0;
}
