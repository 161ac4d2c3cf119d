/*
 * Lays text out and draws it in two cached stages. Creating a label or changing its text, font,
 * box or horizontal alignment runs relayout, which measures the text, sets the content size and
 * drops the glyph quads. The quads are built in draw, and again later only when the raster scale
 * or the glyph atlas generation differs from the one they were made for. Vertical alignment stays
 * out of both caches and is applied as an offset on each draw.
 */
#include "platform/stage/Label.h"

#include "platform/stage/GlyphAtlas.h"

#include <cmath>

namespace qh {

namespace {
uint64_t g_layouts = 0;
} // namespace

uint64_t Label::layoutCount()
{
    return g_layouts;
}

RefPtr<Label> Label::create(std::string text, std::string fontName, float fontSize, Size dimensions,
    TextAlignment alignment, VerticalAlignment verticalAlignment)
{
    return RefPtr<Label>(
        new Label(std::move(text), std::move(fontName), fontSize, dimensions, alignment, verticalAlignment));
}

Label::Label(std::string text, std::string fontName, float fontSize, Size dimensions, TextAlignment alignment,
    VerticalAlignment verticalAlignment)
    : m_text(std::move(text))
    , m_fontName(std::move(fontName))
    , m_fontSize(fontSize > 0 ? fontSize : 1)
    , m_dimensions(dimensions)
    , m_alignment(alignment)
    , m_verticalAlignment(verticalAlignment)
{
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // Must run here: layout(), textTop and draw dereference m_layout without a null check.
    relayout();
}

void Label::setString(std::string text)
{
    if (text == m_text)
        return;
    m_text = std::move(text);
    relayout();
}

void Label::setFontName(std::string fontName)
{
    if (fontName == m_fontName)
        return;
    m_fontName = std::move(fontName);
    relayout();
}

void Label::setFontSize(float fontSize)
{
    if (fontSize <= 0 || fontSize == m_fontSize)
        return;
    m_fontSize = fontSize;
    relayout();
}

void Label::setDimensions(Size dimensions)
{
    if (dimensions == m_dimensions)
        return;
    m_dimensions = dimensions;
    relayout();
}

void Label::setHorizontalAlignment(TextAlignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    relayout();
}

void Label::setVerticalAlignment(VerticalAlignment alignment)
{
    // Needs no relayout: it only shifts the top that textTop works out for every draw, so the
    // laid-out glyphs and their quads stay valid.
    assign(m_verticalAlignment, alignment);
}

void Label::relayout()
{
    ++g_layouts;
    TextStyle style { m_fontName, m_fontSize };
    m_layout = TextLayout::instance().layout(m_text, style, m_dimensions.width > 0 ? m_dimensions.width : 0, m_alignment);
    TextSize size = m_layout->size();
    // A fixed side wins over the measured one, each on its own: dimensions of 200 x 0 around text
    // of 180 x 48 give a content size of 200 x 48.
    float width = m_dimensions.width > 0 ? m_dimensions.width : size.width;
    float height = m_dimensions.height > 0 ? m_dimensions.height : size.height;
    setContentSize(Size(width, height));
    m_runs.clear();
    // Marks the quads as stale, since draw compares this with the current raster scale.
    m_quadScale = 0;
    changed();
}

// Height of the text's top edge above the box's bottom, as y points up. For a box of 100 and text
// of 40, Top gives 100, Center 70 and Bottom 40. Text taller than a centred box sticks out equally
// at both ends.
float Label::textTop() const
{
    float box = contentSize().height;
    float text = m_layout->size().height;
    switch (m_verticalAlignment) {
    case VerticalAlignment::Top:
        return box;
    case VerticalAlignment::Center:
        return box - (box - text) / 2;
    case VerticalAlignment::Bottom:
        return text;
    }
    return box;
}

void Label::buildQuads(float rasterScale)
{
    auto& atlas = GlyphAtlas::instance();
    // Fetching a glyph can make the atlas drop its pages, leaving earlier runs with stale page
    // pointers. A changed generation shows this, and the second pass collects everything anew.
    for (int attempt = 0; attempt < 2; ++attempt) {
        uint64_t generation = atlas.generation();
        m_runs.clear();
        float fontSize = m_layout->fontSize();
        for (const PositionedGlyph& g : m_layout->glyphs()) {
            const GlyphAtlas::Entry& entry = atlas.glyph(g.key, fontSize, rasterScale);
            if (entry.width == 0 || !entry.page)
                continue;
            // A run is a stretch of consecutive glyphs on one page, so glyph order is kept and a
            // page can recur: pages A, A, B, A make three runs.
            if (m_runs.empty() || m_runs.back().page != entry.page)
                m_runs.push_back({ entry.page, {} });
            GlyphQuad quad;
            // Rounding puts the glyph origin on a whole raster pixel: x 10.3 at scale 2 is 20.6,
            // so 21, plus the bitmap's left offset.
            quad.x = std::round(g.x * rasterScale) + static_cast<float>(entry.left);
            quad.y = std::round(g.y * rasterScale) - static_cast<float>(entry.top);
            quad.w = static_cast<float>(entry.width);
            quad.h = static_cast<float>(entry.height);
            quad.u0 = entry.u0;
            quad.v0 = entry.v0;
            quad.u1 = entry.u1;
            quad.v1 = entry.v1;
            m_runs.back().quads.push_back(quad);
        }
        if (atlas.generation() == generation)
            break; // pages were not dropped half way
    }
    m_quadScale = rasterScale;
    m_quadGeneration = atlas.generation();
}

void Label::draw(Renderer& renderer, const DrawContext& context)
{
    if (m_layout->glyphs().empty() || context.opacity == 0)
        return;
    float rasterScale = GlyphAtlas::rasterScaleFor(renderer.pixelScale());
    if (rasterScale != m_quadScale || m_quadGeneration != GlyphAtlas::instance().generation())
        buildQuads(rasterScale);
    // The layout box is as wide as the label; lines are aligned inside it.
    float boxLeft = 0;
    if (m_dimensions.width <= 0)
        boxLeft = (contentSize().width - m_layout->boxWidth()) / 2;
    Vec2 topLeft(boxLeft, textTop());
    Color4B color { context.color.r, context.color.g, context.color.b, context.opacity };
    for (auto& run : m_runs)
        renderer.drawGlyphRun(*run.page, run.quads.data(), run.quads.size(), context.world, topLeft, rasterScale, color);
}

} // namespace qh
