#pragma once

#include "platform/text/FontFace.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

typedef struct _FcConfig FcConfig;
typedef struct _FcPattern FcPattern;

namespace qh {

// Where a code point is drawn from, and its unhinted advance in ems.
struct GlyphRef {
    std::uint32_t face = 0;
    std::uint32_t glyph = 0;
    float emAdvance = 0;
};

// A font name resolved to its primary face, with the code point lookups made through it.
struct ResolvedFont {
    static constexpr std::uint32_t kNoFace = UINT32_MAX;
    std::uint32_t primary = kNoFace;
    int weight = 80; // fontconfig weight and slant, asked of fallback faces
    int slant = 0;
    double emAscender = 0.9; // defaults only apply when no face could be loaded
    double emLineHeight = 1.15;
    std::array<GlyphRef, 128> ascii {};
    std::array<bool, 128> asciiKnown {};
    // Past ASCII: the Basic Multilingual Plane (Japanese included) in pages of 256 code points,
    // each made when first needed, so a lookup is two indexed loads; the rest in a map.
    struct Page {
        std::array<GlyphRef, 256> refs {};
        std::array<bool, 256> known {};
    };
    std::array<std::unique_ptr<Page>, 256> pages {};
    std::unordered_map<char32_t, GlyphRef> others;
};

// Font files found through fontconfig and opened with FreeType. Faces are never closed before
// the library goes, so face ids and glyph keys stay valid. Main thread only.
class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // The font for a family or PostScript name; resolved once per name, with one log line when
    // nothing matches and a fallback face stands in.
    ResolvedFont& resolve(std::string_view name);
    // The glyph for a code point: the primary face's, a fallback face's, or the primary's
    // missing-glyph box when no installed face has it. Known ASCII and BMP code points are
    // answered here, inline: layout asks for every character.
    // The reference stays valid until clearGlyphLookups().
    const GlyphRef& glyph(ResolvedFont& font, char32_t codePoint)
    {
        if (codePoint < 128 && font.asciiKnown[codePoint])
            return font.ascii[codePoint];
        if (codePoint >= 128 && codePoint < 0x10000) {
            const ResolvedFont::Page* page = font.pages[codePoint >> 8].get();
            if (page && page->known[codePoint & 0xFF])
                return page->refs[codePoint & 0xFF];
        }
        return firstGlyph(font, codePoint);
    }

    // Null for ResolvedFont::kNoFace or an unknown id.
    FontFace* face(std::uint32_t id) const;
    // Forgets code point lookups; faces and name resolutions stay.
    void clearGlyphLookups();

private:
    std::uint32_t openFace(const std::string& file, int index, Embolden embolden);
    std::uint32_t openMatch(FcPattern* match);
    std::uint32_t resolvePrimary(std::string_view name);
    std::uint32_t findByPostScriptName(const std::string& name);
    std::uint32_t fallbackFace(const ResolvedFont& font, char32_t codePoint);
    std::uint32_t japaneseFace(const ResolvedFont& font);
    GlyphRef lookUp(ResolvedFont& font, char32_t codePoint);
    const GlyphRef& firstGlyph(ResolvedFont& font, char32_t codePoint);
    std::vector<std::string> defaultFamilies();

    FT_Library m_freetype = nullptr;
    FcConfig* m_config = nullptr;
    std::vector<std::unique_ptr<FontFace>> m_faces;
    std::map<std::string, std::uint32_t> m_faceByFile;
    std::map<std::string, std::unique_ptr<ResolvedFont>, std::less<>> m_fonts;
    std::unordered_map<std::uint64_t, std::uint32_t> m_fallbackByCodePoint;
    std::unordered_map<std::uint64_t, std::uint32_t> m_japaneseByStyle;
    std::vector<std::string> m_defaultFamilies;
    bool m_defaultFamiliesKnown = false;
};

} // namespace qh
