#include "platform/text/TextLayout.h"

#include "platform/text/FontLibrary.h"
#include "platform/text/LayoutCache.h"
#include "platform/text/LineBreaker.h"
#include "platform/text/SimpleLineBreaks.h"
#include "platform/text/Utf8Decoder.h"

#include <algorithm>
#include <cmath>

#include <unicode/uchar.h>

namespace qh {

namespace {

constexpr std::size_t kDefaultCacheEntries = 4096;
// Widths are sums of float advances; a line that fits to within this still fits.
constexpr double kFitTolerance = 1e-3;
constexpr int kTabSpaces = 4;

enum class CharClass : std::uint8_t { Ink, Space, Break, Invisible };

struct CharInfo {
    CharClass kind;
    GlyphRef glyph;
    double advance;
};

CharClass classify(char32_t c, char32_t next)
{
    if (c > 0x20 && c < 0x7F)
        return CharClass::Ink;
    if (c == ' ')
        return CharClass::Space;
    if (c == '\r' && next == '\n')
        return CharClass::Invisible; // the line feed breaks
    if (c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029)
        return CharClass::Break;
    if (c == '\t' || u_isUWhiteSpace(static_cast<UChar32>(c)))
        return CharClass::Space;
    auto type = u_charType(static_cast<UChar32>(c));
    if (type == U_CONTROL_CHAR || type == U_FORMAT_CHAR)
        return CharClass::Invisible;
    return CharClass::Ink;
}

// Sizes beyond this come from broken input; they are laid out at this size.
constexpr float kMaxFontSize = 4096;

// One cache key per value: no NaN, no negative zero, nothing below zero.
float sanitiseFontSize(float size)
{
    return size > 0 ? std::min(size, kMaxFontSize) : 0.0f;
}

// Negative, infinite or NaN widths mean no wrapping.
float sanitiseWrapWidth(float width)
{
    return width > 0 && std::isfinite(width) ? width : 0.0f;
}

struct LineSpan {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    double width = 0;
};

} // namespace

struct TextLayout::Impl {
    LineBreaker breaker;
    LayoutCache cache { kDefaultCacheEntries };
    // Scratch kept between layouts, grown and never shrunk, so a layout writes each entry once;
    // charCount entries of them belong to the text being laid out.
    std::size_t charCount = 0;
    std::vector<char32_t> codePoints;
    std::vector<std::uint32_t> byteOffsets;
    std::vector<CharInfo> chars;
    std::vector<double> penAt; // pen position before each character, from the text's start
    std::vector<std::uint8_t> lineBreakClasses;
    bool covered = false; // every character has a SimpleLineBreaks class
    std::vector<LineSpan> lines;

    std::shared_ptr<LaidOutText> build(FontLibrary& fonts, std::string_view text, std::string_view fontName,
        float fontSize, float wrapWidth, TextAlignment alignment);
    void breakLines(double wrap);
};

TextLayout& TextLayout::instance()
{
    static TextLayout layout;
    return layout;
}

TextLayout::TextLayout()
    : m_fonts(std::make_unique<FontLibrary>())
    , m_glyphCache(std::make_unique<GlyphCache>(*m_fonts))
    , m_impl(std::make_unique<Impl>())
{
}

TextLayout::~TextLayout() = default;

TextSize TextLayout::measure(std::string_view text, std::string_view fontName, float fontSize, float wrapWidth)
{
    return layout(text, TextStyle { std::string(), fontSize }, wrapWidth, TextAlignment::Left, fontName)->size();
}

std::shared_ptr<const LaidOutText> TextLayout::layout(
    std::string_view text, const TextStyle& style, float wrapWidth, TextAlignment alignment)
{
    return layout(text, style, wrapWidth, alignment, style.fontName);
}

std::shared_ptr<const LaidOutText> TextLayout::layout(std::string_view text, const TextStyle& style,
    float wrapWidth, TextAlignment alignment, std::string_view fontName)
{
    float fontSize = sanitiseFontSize(style.fontSize);
    wrapWidth = sanitiseWrapWidth(wrapWidth);
    LayoutKey key { text, fontName, fontSize, wrapWidth, alignment };
    if (auto cached = m_impl->cache.find(key))
        return cached;
    std::shared_ptr<const LaidOutText> built = m_impl->build(*m_fonts, text, fontName, fontSize, wrapWidth, alignment);
    m_impl->cache.insert(key, built);
    return built;
}

float TextLayout::lineHeight(std::string_view fontName, float fontSize)
{
    return static_cast<float>(std::round(m_fonts->resolve(fontName).emLineHeight * sanitiseFontSize(fontSize)));
}

GlyphCache& TextLayout::glyphCache()
{
    return *m_glyphCache;
}

bool TextLayout::canDraw(char32_t codePoint, std::string_view fontName)
{
    const GlyphRef& ref = m_fonts->glyph(m_fonts->resolve(fontName), codePoint);
    return ref.face != ResolvedFont::kNoFace && ref.glyph != 0;
}

FontFaceInfo TextLayout::resolvedFace(std::string_view fontName)
{
    return faceInfo(m_fonts->resolve(fontName).primary);
}

FontFaceInfo TextLayout::faceInfo(std::uint32_t face) const
{
    FontFace* found = m_fonts->face(face);
    if (!found)
        return {};
    return { found->family(), found->style(), found->file(), found->index() };
}

void TextLayout::setLayoutCacheCapacity(std::size_t entries)
{
    m_impl->cache.setCapacity(entries);
}

LayoutCacheStats TextLayout::layoutCacheStats() const
{
    return { m_impl->cache.hits(), m_impl->cache.misses(), m_impl->cache.size() };
}

void TextLayout::clearCaches()
{
    m_impl->cache.clear();
    m_glyphCache->clear();
    m_fonts->clearGlyphLookups();
}

// Greedy: a line takes every segment (the text between two break opportunities) whose ink still
// fits; the segment whose ink would pass the wrap width starts the next line, and a segment wider
// than a whole line breaks between characters. Opportunities are asked of the breaker only where
// ink passes the wrap width, so text that fits never reaches ICU.
void TextLayout::Impl::breakLines(double wrap)
{
    lines.clear();
    auto count = static_cast<std::uint32_t>(charCount);
    LineSpan line;
    double base = 0; // pen position of the line's start; pens are differences from it
    auto finish = [&](std::uint32_t end) {
        line.end = end;
        lines.push_back(line);
        line = LineSpan { end, end, 0 };
        base = penAt[end];
    };
    const double limit = wrap + kFitTolerance;

    breaker.setText(codePoints.data(), count, covered ? lineBreakClasses.data() : nullptr);
    std::uint32_t i = 0;
    while (i < count) {
        const CharInfo& c = chars[i];
        if (c.kind == CharClass::Ink) {
            double pen = penAt[i + 1] - base;
            if (wrap <= 0 || pen <= limit) {
                line.width = pen;
            } else if (std::uint32_t segmentBegin = breaker.lastAfter(line.begin, i); segmentBegin > line.begin) {
                // The overflowing segment moves to the next line and is measured there; this
                // line keeps the ink before it.
                line.width = 0;
                for (std::uint32_t j = segmentBegin; j > line.begin; --j) {
                    if (chars[j - 1].kind == CharClass::Ink) {
                        line.width = penAt[j] - base;
                        break;
                    }
                }
                finish(segmentBegin);
                i = segmentBegin;
                continue;
            } else {
                // A word wider than the line breaks between characters up to its segment's end.
                std::uint32_t segmentEnd = breaker.firstAfter(i);
                for (; i < segmentEnd; ++i) {
                    const CharInfo& d = chars[i];
                    double before = penAt[i] - base;
                    // A mark without advance stays with its base, unless only white space (a tab
                    // it sits on) took the pen past the wrap: then it would widen the line beyond it.
                    bool overflows = d.advance > 0 ? before + d.advance > limit : before > limit && line.width <= limit;
                    if (d.kind == CharClass::Ink && line.begin < i && overflows)
                        finish(i);
                    if (d.kind == CharClass::Ink)
                        line.width = penAt[i + 1] - base;
                }
                if (chars[segmentEnd - 1].kind == CharClass::Break)
                    finish(segmentEnd);
                continue;
            }
        } else if (c.kind == CharClass::Break) {
            finish(i + 1);
        }
        ++i;
    }
    // The last line, also when a final line feed leaves it empty.
    if (line.begin < count || (count > 0 && chars[count - 1].kind == CharClass::Break))
        finish(count);
}

std::shared_ptr<LaidOutText> TextLayout::Impl::build(FontLibrary& fonts, std::string_view text,
    std::string_view fontName, float fontSize, float wrapWidth, TextAlignment alignment)
{
    auto out = std::make_shared<LaidOutText>();
    ResolvedFont& font = fonts.resolve(fontName);
    out->m_fontSize = fontSize;
    out->m_alignment = alignment;
    out->m_lineHeight = static_cast<float>(std::round(font.emLineHeight * fontSize));
    out->m_ascender = static_cast<float>(std::round(font.emAscender * fontSize));

    if (codePoints.size() < text.size()) {
        codePoints.resize(text.size());
        byteOffsets.resize(text.size() + 1);
        chars.resize(text.size());
        lineBreakClasses.resize(text.size());
        penAt.resize(text.size() + 1);
    }
    charCount = Utf8Decoder::decode(text, codePoints.data(), byteOffsets.data());
    if (charCount == 0)
        return out;
    const std::size_t count = charCount;

    // Filled in place through plain pointers: building each entry on the stack and copying it
    // stalls store forwarding.
    const char32_t* points = codePoints.data();
    CharInfo* infos = chars.data();
    std::uint8_t* classes = lineBreakClasses.data();
    double* pens = penAt.data();
    const double size = fontSize;
    const double spaceAdvance = fonts.glyph(font, ' ').emAdvance * size;
    bool allCovered = true;
    std::size_t inks = 0;
    for (std::size_t i = 0; i < count; ++i) {
        char32_t c = points[i];
        CharInfo& info = infos[i];
        // The line break class tells most characters' kind without asking ICU.
        std::uint8_t lineBreak = SimpleLineBreaks::classOf(c);
        classes[i] = lineBreak;
        if (lineBreak == SimpleLineBreaks::kNotCovered) {
            allCovered = false;
            info.kind = classify(c, i + 1 < count ? points[i + 1] : 0);
        } else if (lineBreak == SimpleLineBreaks::kSpace) {
            info.kind = CharClass::Space;
        } else if (SimpleLineBreaks::isHardBreak(lineBreak)) {
            bool crlf = lineBreak == SimpleLineBreaks::kCarriageReturn && i + 1 < count && points[i + 1] == '\n';
            info.kind = crlf ? CharClass::Invisible : CharClass::Break;
        } else {
            info.kind = CharClass::Ink;
        }
        inks += info.kind == CharClass::Ink;
        if (info.kind == CharClass::Ink || (info.kind == CharClass::Space && c != '\t')) {
            const GlyphRef& glyph = fonts.glyph(font, c);
            info.glyph = glyph;
            info.advance = glyph.emAdvance * size;
        } else {
            info.glyph = {};
            info.advance = c == '\t' ? spaceAdvance * kTabSpaces : 0;
        }
    }
    covered = allCovered;
    // A loop of its own keeps the running pen in a register (the glyph lookup above would spill it).
    double pen = 0;
    pens[0] = 0;
    for (std::size_t i = 0; i < count; ++i) {
        pen += infos[i].advance;
        pens[i + 1] = pen;
    }

    breakLines(wrapWidth);

    double widest = 0;
    for (const LineSpan& line : lines)
        widest = std::max(widest, line.width);
    double box = wrapWidth > 0 ? std::max(static_cast<double>(wrapWidth), widest) : widest;

    // Sized once and filled through pointers: every ink character is one glyph.
    out->m_lines.resize(lines.size());
    out->m_glyphs.resize(inks);
    PositionedGlyph* glyph = out->m_glyphs.data();
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const LineSpan& span = lines[index];
        double offset = 0;
        if (alignment == TextAlignment::Center)
            offset = (box - span.width) / 2;
        else if (alignment == TextAlignment::Right)
            offset = box - span.width;
        TextLine& line = out->m_lines[index];
        line.x = static_cast<float>(offset);
        line.width = static_cast<float>(span.width);
        line.firstGlyph = static_cast<std::uint32_t>(glyph - out->m_glyphs.data());
        line.textBegin = byteOffsets[span.begin];
        line.textEnd = byteOffsets[span.end];
        float baseline = static_cast<float>(index) * out->m_lineHeight + out->m_ascender;
        double base = pens[span.begin] - offset;
        for (std::uint32_t i = span.begin; i < span.end; ++i) {
            const CharInfo& c = infos[i];
            if (c.kind != CharClass::Ink)
                continue;
            glyph->key = GlyphKey { c.glyph.face, c.glyph.glyph };
            glyph->x = static_cast<float>(pens[i] - base);
            glyph->y = baseline;
            glyph->advance = static_cast<float>(c.advance);
            ++glyph;
        }
        line.glyphCount = static_cast<std::uint32_t>(glyph - out->m_glyphs.data()) - line.firstGlyph;
    }
    out->m_boxWidth = static_cast<float>(box);
    out->m_size = { static_cast<float>(widest), static_cast<float>(lines.size()) * out->m_lineHeight };
    return out;
}

} // namespace qh
