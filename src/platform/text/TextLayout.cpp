#include "platform/text/TextLayout.h"

#include "platform/text/FontLibrary.h"
#include "platform/text/LayoutCache.h"
#include "platform/text/LineBreaker.h"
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
    std::vector<char32_t> codePoints;
    std::vector<std::uint32_t> byteOffsets;
    std::vector<CharInfo> chars;
    std::vector<LineBreak> breaks;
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

void TextLayout::Impl::breakLines(double wrap)
{
    lines.clear();
    auto count = static_cast<std::uint32_t>(chars.size());
    LineSpan line;
    double pen = 0; // advance of everything on the line, trailing spaces included
    auto finish = [&](std::uint32_t end) {
        line.end = end;
        lines.push_back(line);
        line = LineSpan { end, end, 0 };
        pen = 0;
    };

    std::uint32_t segmentBegin = 0;
    for (const LineBreak& opportunity : breaks) {
        std::uint32_t segmentEnd = opportunity.position;
        double full = 0;
        double inked = 0; // up to the segment's last ink, so trailing spaces never count
        bool hasInk = false; // also a mark without advance, which must stay inside the line
        for (std::uint32_t i = segmentBegin; i < segmentEnd; ++i) {
            full += chars[i].advance;
            if (chars[i].kind == CharClass::Ink) {
                inked = full;
                hasInk = true;
            }
        }
        if (wrap > 0 && line.begin < segmentBegin && pen + inked > wrap + kFitTolerance)
            finish(segmentBegin);
        if (wrap > 0 && line.begin == segmentBegin && inked > wrap + kFitTolerance) {
            // A word wider than the line breaks between characters.
            for (std::uint32_t i = segmentBegin; i < segmentEnd; ++i) {
                const CharInfo& c = chars[i];
                // A mark without advance stays with its base, unless only white space (a tab it
                // sits on) took the pen past the wrap: then it would widen the line beyond it.
                bool overflows = c.advance > 0 ? pen + c.advance > wrap + kFitTolerance
                                               : pen > wrap + kFitTolerance && line.width <= wrap + kFitTolerance;
                if (c.kind == CharClass::Ink && line.begin < i && overflows)
                    finish(i);
                pen += c.advance;
                if (c.kind == CharClass::Ink)
                    line.width = pen;
            }
        } else {
            if (hasInk)
                line.width = pen + inked;
            pen += full;
        }
        if (opportunity.kind == BreakKind::Mandatory)
            finish(segmentEnd);
        segmentBegin = segmentEnd;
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

    Utf8Decoder::decode(text, codePoints, &byteOffsets);
    if (codePoints.empty())
        return out;

    // Filled in place: building each entry on the stack and copying it stalls store forwarding.
    chars.resize(codePoints.size());
    double spaceAdvance = fonts.glyph(font, ' ').emAdvance * static_cast<double>(fontSize);
    bool hasBreak = false;
    for (std::size_t i = 0; i < codePoints.size(); ++i) {
        char32_t c = codePoints[i];
        CharInfo& info = chars[i];
        info.kind = classify(c, i + 1 < codePoints.size() ? codePoints[i + 1] : 0);
        if (info.kind == CharClass::Ink || (info.kind == CharClass::Space && c != '\t')) {
            info.glyph = fonts.glyph(font, c);
            info.advance = info.glyph.emAdvance * static_cast<double>(fontSize);
        } else {
            info.glyph = {};
            info.advance = c == '\t' ? spaceAdvance * kTabSpaces : 0;
        }
        hasBreak = hasBreak || info.kind == CharClass::Break;
    }

    // Paragraphs that fit as a whole never break, so only line feeds matter: ICU is not asked.
    bool everyParagraphFits = true;
    if (wrapWidth > 0) {
        double pen = 0;
        double inked = 0;
        for (const CharInfo& c : chars) {
            pen += c.advance;
            if (c.kind == CharClass::Ink)
                inked = pen;
            else if (c.kind == CharClass::Break)
                pen = inked = 0;
            if (inked > wrapWidth + kFitTolerance) {
                everyParagraphFits = false;
                break;
            }
        }
    }
    if (!everyParagraphFits) {
        breaker.breaks(codePoints, breaks);
    } else {
        breaks.clear();
        if (hasBreak) {
            for (std::uint32_t i = 0; i < chars.size(); ++i) {
                if (chars[i].kind == CharClass::Break)
                    breaks.push_back({ i + 1, BreakKind::Mandatory });
            }
        }
        if (breaks.empty() || breaks.back().position != chars.size())
            breaks.push_back({ static_cast<std::uint32_t>(chars.size()), BreakKind::Allowed });
    }
    breakLines(wrapWidth);

    double widest = 0;
    for (const LineSpan& line : lines)
        widest = std::max(widest, line.width);
    double box = wrapWidth > 0 ? std::max(static_cast<double>(wrapWidth), widest) : widest;

    out->m_lines.reserve(lines.size());
    out->m_glyphs.reserve(chars.size());
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const LineSpan& span = lines[index];
        double offset = 0;
        if (alignment == TextAlignment::Center)
            offset = (box - span.width) / 2;
        else if (alignment == TextAlignment::Right)
            offset = box - span.width;
        TextLine line;
        line.x = static_cast<float>(offset);
        line.width = static_cast<float>(span.width);
        line.firstGlyph = static_cast<std::uint32_t>(out->m_glyphs.size());
        line.textBegin = byteOffsets[span.begin];
        line.textEnd = byteOffsets[span.end];
        float baseline = static_cast<float>(index) * out->m_lineHeight + out->m_ascender;
        double pen = offset;
        for (std::uint32_t i = span.begin; i < span.end; ++i) {
            const CharInfo& c = chars[i];
            if (c.kind == CharClass::Ink)
                out->m_glyphs.push_back({ GlyphKey { c.glyph.face, c.glyph.glyph }, static_cast<float>(pen), baseline,
                    static_cast<float>(c.advance) });
            pen += c.advance;
        }
        line.glyphCount = static_cast<std::uint32_t>(out->m_glyphs.size()) - line.firstGlyph;
        out->m_lines.push_back(line);
    }
    out->m_boxWidth = static_cast<float>(box);
    out->m_size = { static_cast<float>(widest), static_cast<float>(lines.size()) * out->m_lineHeight };
    return out;
}

} // namespace qh
