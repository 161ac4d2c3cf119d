#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace qh {

enum class Embolden { No, Yes };

// One FreeType face opened from a font file. Advances are unhinted and kept in ems, so one cache
// serves every size and content scale.
class FontFace {
public:
    FontFace(FT_Face face, std::string file, int index, Embolden embolden);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // Glyph index of a code point, 0 when the face lacks it.
    std::uint32_t glyphIndex(char32_t codePoint) const;
    // Unhinted advance of a glyph as a fraction of the em (synthetic emboldening included).
    float emAdvance(std::uint32_t glyph);

    // Vertical metrics as fractions of the em: baseline below the line top and line advance.
    double emAscender() const;
    double emLineHeight() const;

    // Sets the rendering size in 1/64 pixels, skipping FreeType when it is already set.
    bool setPixelSize(std::uint32_t size64);

    FT_Face ftFace() const { return m_face; }
    Embolden embolden() const { return m_embolden; }
    const std::string& file() const { return m_file; }
    int index() const { return m_index; }
    std::string family() const;
    std::string style() const;

private:
    FT_Face m_face;
    std::string m_file;
    int m_index;
    Embolden m_embolden;
    std::vector<float> m_advances; // by glyph index; negative until looked up
    std::uint32_t m_pixelSize64 = 0;
};

} // namespace qh
