#pragma once

#include "platform/stage/Node.h"
#include "platform/stage/Renderer.h"
#include "platform/text/TextLayout.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qh {

enum class VerticalAlignment { Top, Center, Bottom };

// Text laid out by the shared text layout, so its size is the size the story measured. With a
// dimensions width the text wraps at it; with a height too the box is fixed and the text sits
// in it by the vertical alignment. The node's colour is the text colour. Anchored at its centre.
// Text is laid out when it changes, never while drawing.
class Label : public Node {
public:
    static RefPtr<Label> create(std::string text, std::string fontName, float fontSize, Size dimensions = {},
        TextAlignment alignment = TextAlignment::Left, VerticalAlignment verticalAlignment = VerticalAlignment::Top);

    void setString(std::string text);
    const std::string& string() const { return m_text; }
    void setFontName(std::string fontName);
    const std::string& fontName() const { return m_fontName; }
    void setFontSize(float fontSize);
    float fontSize() const { return m_fontSize; }
    // 0 x 0: as large as the text. Width only: wraps. Both: a fixed box.
    void setDimensions(Size dimensions);
    Size dimensions() const { return m_dimensions; }
    void setHorizontalAlignment(TextAlignment alignment);
    TextAlignment horizontalAlignment() const { return m_alignment; }
    void setVerticalAlignment(VerticalAlignment alignment);
    VerticalAlignment verticalAlignment() const { return m_verticalAlignment; }

    const LaidOutText& layout() const { return *m_layout; }
    // Layouts done by all labels so far (a scrolled list must not add any).
    static uint64_t layoutCount();

    void draw(Renderer& renderer, const DrawContext& context) override;

private:
    Label(std::string text, std::string fontName, float fontSize, Size dimensions, TextAlignment alignment,
        VerticalAlignment verticalAlignment);
    void relayout();
    void buildQuads(float rasterScale);
    float textTop() const;

    std::string m_text;
    std::string m_fontName;
    float m_fontSize;
    Size m_dimensions;
    TextAlignment m_alignment;
    VerticalAlignment m_verticalAlignment;
    std::shared_ptr<const LaidOutText> m_layout;

    struct Run {
        Texture* page = nullptr;
        std::vector<GlyphQuad> quads;
    };
    std::vector<Run> m_runs;
    float m_quadScale = 0;
    uint64_t m_quadGeneration = 0;
};

} // namespace qh
