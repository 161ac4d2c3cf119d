/*
 * Wraps one FreeType face and gives its metrics as fractions of the em, so they hold at any size.
 * Advances are read in font units and cached by glyph index, independent of the pixel size set for
 * rendering. The object owns the face and closes it when destroyed, so the FreeType library must
 * still be alive then.
 */
#include "platform/text/FontFace.h"

#include FT_ADVANCES_H

namespace qh {

namespace {
// FreeType's synthetic bold widens each glyph by a 24th of the em.
constexpr float kEmboldenEm = 1.0f / 24.0f;
}

FontFace::FontFace(FT_Face face, std::string file, int index, Embolden embolden)
    : m_face(face)
    , m_file(std::move(file))
    , m_index(index)
    , m_embolden(embolden)
    , m_advances(static_cast<size_t>(face->num_glyphs > 0 ? face->num_glyphs : 0), -1.0f)
{
}

FontFace::~FontFace()
{
    FT_Done_Face(m_face);
}

std::uint32_t FontFace::glyphIndex(char32_t codePoint) const
{
    return FT_Get_Char_Index(m_face, codePoint);
}

float FontFace::emAdvance(std::uint32_t glyph)
{
    if (glyph < m_advances.size() && m_advances[glyph] >= 0)
        return m_advances[glyph];
    // With 2048 units per em, an advance of 1229 gives about 0.6. A failed read counts as 0 and is
    // cached too.
    FT_Fixed units = 0;
    float em = 0;
    if (FT_Get_Advance(m_face, glyph, FT_LOAD_NO_SCALE, &units) == 0 && m_face->units_per_EM > 0)
        em = static_cast<float>(static_cast<double>(units) / m_face->units_per_EM);
    if (m_embolden == Embolden::Yes)
        em += kEmboldenEm;
    if (glyph < m_advances.size())
        m_advances[glyph] = em;
    return em;
}

bool FontFace::setPixelSize(std::uint32_t size64)
{
    if (size64 == m_pixelSize64)
        return true;
    // At 72 dpi a point is one pixel, so 1024 asks for 16 pixels.
    if (FT_Set_Char_Size(m_face, 0, static_cast<FT_F26Dot6>(size64), 72, 72) != 0) {
        // Forgets the size, so the next request for it reaches FreeType again.
        m_pixelSize64 = 0;
        return false;
    }
    m_pixelSize64 = size64;
    return true;
}

double FontFace::emAscender() const
{
    return m_face->units_per_EM > 0 ? static_cast<double>(m_face->ascender) / m_face->units_per_EM : 0.9;
}

double FontFace::emLineHeight() const
{
    // face->height is ascender - descender + line gap.
    return m_face->units_per_EM > 0 ? static_cast<double>(m_face->height) / m_face->units_per_EM : 1.15;
}

std::string FontFace::family() const
{
    return m_face->family_name ? m_face->family_name : "";
}

std::string FontFace::style() const
{
    return m_face->style_name ? m_face->style_name : "";
}

} // namespace qh
