/*
 * Turns font names into open faces and code points into glyphs. A name is matched by fontconfig,
 * its file is opened by FreeType, and the result is kept as a ResolvedFont; each code point is
 * then looked up in the primary face first and in fallback faces of the same weight and slant
 * after that. Faces are named by their index in m_faces, which only grows, so the caches can hold
 * plain ids. Failures are cached as well as successes, which keeps both the searching and the log
 * lines from repeating.
 */
#include "platform/text/FontLibrary.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include <fontconfig/fontconfig.h>

namespace qh {

namespace {

struct PostScriptAlias {
    const char* postScriptName;
    const char* family;
    int weight;
    int slant;
};

// PostScript names the content uses for faces that are rarely installed under that name.
constexpr PostScriptAlias kPostScriptAliases[] = {
    { "CourierNewPSMT", "Courier New", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN },
    { "CourierNewPS-BoldMT", "Courier New", FC_WEIGHT_BOLD, FC_SLANT_ROMAN },
    { "CourierNewPS-ItalicMT", "Courier New", FC_WEIGHT_REGULAR, FC_SLANT_ITALIC },
    { "CourierNewPS-BoldItalicMT", "Courier New", FC_WEIGHT_BOLD, FC_SLANT_ITALIC },
};

// Faces with Courier New's metrics, so text measures the same wherever the game runs.
constexpr const char* kCourierNewSubstitutes[] = { "Liberation Mono", "Cousine" };

// In order of preference: fontconfig ranks families added earlier higher.
constexpr const char* kJapaneseFamilies[] = { "IPAGothic", "Noto Sans CJK JP", "Noto Sans Mono CJK JP" };

// Names that stand for a kind of font, so whatever face fontconfig picks for them counts as a
// match and is not logged as a substitute.
constexpr const char* kGenericFamilies[] = { "sans-serif", "sans", "serif", "monospace", "mono", "cursive",
    "fantasy", "system-ui", "emoji" };

bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values other than EOF, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Covers kana, CJK punctuation, Han ideographs and full-width forms. Han characters are shared
// with Chinese, and they too go to the Japanese face first. Hangul syllables, such as U+AC00, fall
// outside the ranges.
bool isJapanese(char32_t c)
{
    return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0x3400 && c <= 0x4DBF)
        || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF)
        || (c >= 0x20000 && c <= 0x2FFFF);
}

// Weight goes in bits 48 to 63 and slant in bits 32 to 47, leaving the low 32 bits free for a code
// point. Bold upright (200, 0) with U+3042 added gives 0x00C8000000003042.
std::uint64_t styleKey(const ResolvedFont& font)
{
    return (static_cast<std::uint64_t>(static_cast<std::uint16_t>(font.weight)) << 48)
        | (static_cast<std::uint64_t>(static_cast<std::uint16_t>(font.slant)) << 32);
}

// Copies the names in the pattern's order, because the strings belong to the pattern and go with
// it.
std::vector<std::string> familiesOf(FcPattern* pattern)
{
    std::vector<std::string> families;
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &family) == FcResultMatch; ++i)
        families.emplace_back(reinterpret_cast<const char*>(family));
    return families;
}

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

void addFamily(FcPattern* pattern, const char* family)
{
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
}

// The configuration's best face for pattern in the weight and slant of font; may be null.
PatternPtr matchInStyle(FcConfig* config, FcPattern* pattern, const ResolvedFont& font)
{
    // Weight and slant go in before the substitutions, since FcDefaultSubstitute fills in only
    // what is absent. Both substitutions must run before FcFontMatch for the configuration's rules
    // to count.
    FcPatternAddInteger(pattern, FC_WEIGHT, font.weight);
    FcPatternAddInteger(pattern, FC_SLANT, font.slant);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    return PatternPtr(FcFontMatch(config, pattern, &result));
}

} // namespace

FontLibrary::FontLibrary()
{
    // Either library may fail to start and the object still works: without FreeType openFace()
    // fails, without fontconfig no search is made, and lookups give default metrics.
    if (FT_Init_FreeType(&m_freetype) != 0) {
        m_freetype = nullptr;
        logLine("TextLayout: FreeType failed to start; text is measured with default metrics and not drawn");
    }
    m_config = FcInitLoadConfigAndFonts();
    if (!m_config)
        logLine("TextLayout: fontconfig failed to load its configuration; no fonts can be found");
}

FontLibrary::~FontLibrary()
{
    // Faces go first: FT_Done_FreeType destroys the faces still open, and the FontFace destructors
    // would then close them a second time.
    m_faces.clear();
    if (m_freetype)
        FT_Done_FreeType(m_freetype);
    if (m_config)
        FcConfigDestroy(m_config);
}

// kNoFace is UINT32_MAX, past the end of the list, so it gives null without a test of its own.
FontFace* FontLibrary::face(std::uint32_t id) const
{
    return id < m_faces.size() ? m_faces[id].get() : nullptr;
}

void FontLibrary::clearGlyphLookups()
{
    // The ResolvedFont objects stay in place, so references from resolve() remain valid; those
    // from glyph() do not, as the pages and map entries holding them are freed.
    for (auto& [name, font] : m_fonts) {
        font->asciiKnown.fill(false);
        for (auto& page : font->pages)
            page.reset();
        font->others.clear();
    }
    // m_japaneseByStyle is kept: it holds a face for each style, not a code point lookup.
    m_fallbackByCodePoint.clear();
}

std::uint32_t FontLibrary::openFace(const std::string& file, int index, Embolden embolden)
{
    // The same file can be open twice, plain and emboldened, because the advances differ. Face 0
    // of "a.ttf" has the key "a.ttf\n0", and its bold twin "a.ttf\n0\nb".
    std::string key = file + '\n' + std::to_string(index) + (embolden == Embolden::Yes ? "\nb" : "");
    if (auto it = m_faceByFile.find(key); it != m_faceByFile.end())
        return it->second;
    std::uint32_t id = ResolvedFont::kNoFace;
    FT_Face ftFace = nullptr;
    if (m_freetype && FT_New_Face(m_freetype, file.c_str(), index, &ftFace) == 0) {
        if (!ftFace->charmap)
            FT_Select_Charmap(ftFace, FT_ENCODING_UNICODE);
        // The id is the position the face is about to take, so it must be read before push_back.
        id = static_cast<std::uint32_t>(m_faces.size());
        m_faces.push_back(std::make_unique<FontFace>(ftFace, file, index, embolden));
    } else {
        logLine("TextLayout: cannot open font file \"%s\"", file.c_str());
    }
    // A file that failed to open is stored as kNoFace, so it is neither tried nor logged again.
    m_faceByFile.emplace(std::move(key), id);
    return id;
}

std::uint32_t FontLibrary::openMatch(FcPattern* match)
{
    FcChar8* file = nullptr;
    // The file name belongs to the match, which the caller must keep alive until openFace()
    // returns.
    if (!match || FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch)
        return ResolvedFont::kNoFace;
    // A pattern without an index or embolden entry leaves these defaults: the first face in the
    // file, not emboldened.
    int index = 0;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcBool embolden = FcFalse;
    FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
    return openFace(reinterpret_cast<const char*>(file), index, embolden ? Embolden::Yes : Embolden::No);
}

// Runs the substitutions on an empty pattern, which shows the families the configuration adds
// whatever the name. resolvePrimary() subtracts them to tell a real match from a general fallback.
std::vector<std::string> FontLibrary::defaultFamilies()
{
    if (!m_defaultFamiliesKnown && m_config) {
        PatternPtr pattern(FcPatternCreate());
        FcConfigSubstitute(m_config, pattern.get(), FcMatchPattern);
        FcDefaultSubstitute(pattern.get());
        m_defaultFamilies = familiesOf(pattern.get());
        m_defaultFamiliesKnown = true;
    }
    return m_defaultFamilies;
}

std::uint32_t FontLibrary::findByPostScriptName(const std::string& name)
{
    PatternPtr pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
    // FcFontList returns only fonts that carry this name, unlike FcFontMatch, which settles for
    // the nearest. An empty set therefore means the name is not installed.
    FcFontSet* found = FcFontList(m_config, pattern.get(), objects);
    FcObjectSetDestroy(objects);
    std::uint32_t id = ResolvedFont::kNoFace;
    // The first font listed is used, and it must be opened before the set that owns its pattern is
    // destroyed.
    if (found && found->nfont > 0)
        id = openMatch(found->fonts[0]);
    if (found)
        FcFontSetDestroy(found);
    return id;
}

std::uint32_t FontLibrary::resolvePrimary(std::string_view name)
{
    if (!m_config)
        return ResolvedFont::kNoFace;
    std::string requested(name);
    // PostScript names contain no spaces, so a name like "Courier New" goes straight to the family
    // search.
    if (!requested.empty() && requested.find(' ') == std::string::npos) {
        std::uint32_t id = findByPostScriptName(requested);
        if (id != ResolvedFont::kNoFace)
            return id;
    }

    std::string family = requested;
    // -1 means no style was asked for. 0 cannot serve, as it is a valid value for both
    // (FC_SLANT_ROMAN is 0).
    int weight = -1;
    int slant = -1;
    for (const auto& alias : kPostScriptAliases) {
        if (equalsIgnoreCase(requested, alias.postScriptName)) {
            family = alias.family;
            weight = alias.weight;
            slant = alias.slant;
        }
    }

    PatternPtr pattern(FcPatternCreate());
    std::set<std::string> accepted;
    if (!family.empty()) {
        addFamily(pattern.get(), family.c_str());
        accepted.insert(family);
    }
    // Also reached through the aliases above. The substitutes are added after the family itself,
    // so an installed Courier New still comes first.
    if (equalsIgnoreCase(family, "Courier New")) {
        for (const char* substitute : kCourierNewSubstitutes) {
            addFamily(pattern.get(), substitute);
            accepted.insert(substitute);
        }
    }
    if (weight >= 0)
        FcPatternAddInteger(pattern.get(), FC_WEIGHT, weight);
    if (slant >= 0)
        FcPatternAddInteger(pattern.get(), FC_SLANT, slant);
    FcConfigSubstitute(m_config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());

    // Families the configuration adds for this name (metric aliases and the like) count as a
    // match; the ones it adds for every name are the fallback.
    std::vector<std::string> defaults = defaultFamilies();
    // If the defaults are {A} and this pattern now lists {Name, B, A}, B is accepted as an alias
    // of Name, while a match on A is reported as a fallback.
    for (const std::string& candidate : familiesOf(pattern.get())) {
        if (std::find(defaults.begin(), defaults.end(), candidate) == defaults.end())
            accepted.insert(candidate);
    }
    bool generic = family.empty();
    for (const char* genericName : kGenericFamilies)
        generic = generic || equalsIgnoreCase(family, genericName);

    // FcFontMatch returns its nearest face even when the name is unknown, so success says nothing
    // about the name. The families of the match are compared with the accepted ones below to find
    // out.
    FcResult result = FcResultNoMatch;
    PatternPtr match(FcFontMatch(m_config, pattern.get(), &result));
    std::uint32_t id = openMatch(match.get());
    if (id == ResolvedFont::kNoFace) {
        logLine("TextLayout: no usable font for \"%s\"; text is measured with default metrics and not drawn",
            requested.c_str());
        return id;
    }
    std::vector<std::string> matchedFamilies = familiesOf(match.get());
    bool matched = generic;
    for (const std::string& matchedFamily : matchedFamilies) {
        for (const std::string& want : accepted)
            matched = matched || equalsIgnoreCase(matchedFamily, want);
    }
    if (!matched) {
        // Not null here, since a kNoFace id has already returned.
        FontFace* fallback = face(id);
        logLine("TextLayout: no font matches \"%s\"; using \"%s %s\" instead", requested.c_str(),
            fallback->family().c_str(), fallback->style().c_str());
    }
    return id;
}

ResolvedFont& FontLibrary::resolve(std::string_view name)
{
    // Entries are held by pointer, so a returned reference survives later insertions. A name
    // without a usable face is stored too and keeps the default metrics.
    if (auto it = m_fonts.find(name); it != m_fonts.end())
        return *it->second;
    auto font = std::make_unique<ResolvedFont>();
    font->primary = resolvePrimary(name);
    if (FontFace* primary = face(font->primary)) {
        font->emAscender = primary->emAscender();
        font->emLineHeight = primary->emLineHeight();
        FT_Face ft = primary->ftFace();
        // Taken from the face that was opened, not from the name, so fallback glyphs match what is
        // really drawn.
        font->weight = (ft->style_flags & FT_STYLE_FLAG_BOLD) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
        font->slant = (ft->style_flags & FT_STYLE_FLAG_ITALIC) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN;
        // The style flags describe the file, which may be a regular face thickened by FreeType, so
        // emboldening has to count as bold separately.
        if (primary->embolden() == Embolden::Yes)
            font->weight = FC_WEIGHT_BOLD;
    }
    auto& stored = *m_fonts.emplace(std::string(name), std::move(font)).first->second;
    return stored;
}

// Finds one face for each weight and slant and remembers a failure as kNoFace, so the log line
// appears at most once for each style.
std::uint32_t FontLibrary::japaneseFace(const ResolvedFont& font)
{
    std::uint64_t key = styleKey(font);
    if (auto it = m_japaneseByStyle.find(key); it != m_japaneseByStyle.end())
        return it->second;
    std::uint32_t id = ResolvedFont::kNoFace;
    if (m_config) {
        PatternPtr pattern(FcPatternCreate());
        for (const char* family : kJapaneseFamilies)
            addFamily(pattern.get(), family);
        FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
        PatternPtr match = matchInStyle(m_config, pattern.get(), font);
        // The match may be any installed font, so it is opened only if it declares Japanese
        // support. FcLangEqual rules out a match on a different territory of the language.
        FcLangSet* languages = nullptr;
        if (match && FcPatternGetLangSet(match.get(), FC_LANG, 0, &languages) == FcResultMatch
            && FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual)
            id = openMatch(match.get());
        if (id == ResolvedFont::kNoFace)
            logLine("TextLayout: no Japanese font installed; Japanese text falls back per character");
    }
    m_japaneseByStyle.emplace(key, id);
    return id;
}

std::uint32_t FontLibrary::fallbackFace(const ResolvedFont& font, char32_t codePoint)
{
    // A code point needs at most 21 bits, so the OR never reaches the style bits. Fonts of equal
    // style share the answer.
    std::uint64_t key = styleKey(font) | codePoint;
    if (auto it = m_fallbackByCodePoint.find(key); it != m_fallbackByCodePoint.end())
        return it->second;
    std::uint32_t id = ResolvedFont::kNoFace;
    // Trying one face for all Japanese text keeps a line from mixing designs. The glyph test
    // matters because that face can still lack a rare character.
    if (isJapanese(codePoint)) {
        std::uint32_t japanese = japaneseFace(font);
        if (FontFace* candidate = face(japanese); candidate && candidate->glyphIndex(codePoint) != 0)
            id = japanese;
    }
    if (id == ResolvedFont::kNoFace && m_config) {
        PatternPtr pattern(FcPatternCreate());
        FcCharSet* wanted = FcCharSetCreate();
        FcCharSetAddChar(wanted, codePoint);
        FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted);
        // The pattern keeps its own hold on the set, so ours can be released at once.
        FcCharSetDestroy(wanted);
        PatternPtr match = matchInStyle(m_config, pattern.get(), font);
        FcCharSet* covered = nullptr;
        // The match may lack the character, so its coverage is checked before a file is opened for
        // it. The face is then asked as well, because its glyph index is what gets drawn.
        if (match && FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &covered) == FcResultMatch
            && FcCharSetHasChar(covered, codePoint)) {
            std::uint32_t candidateId = openMatch(match.get());
            if (FontFace* candidate = face(candidateId); candidate && candidate->glyphIndex(codePoint) != 0)
                id = candidateId;
        }
    }
    // Also stores kNoFace, so a character no font has costs one search for each style until
    // clearGlyphLookups().
    m_fallbackByCodePoint.emplace(key, id);
    return id;
}

// Tries the primary face, then a fallback, then glyph 0 of the primary. The advance comes from the
// face that supplies the glyph, so measuring and drawing agree.
GlyphRef FontLibrary::lookUp(ResolvedFont& font, char32_t codePoint)
{
    FontFace* primary = face(font.primary);
    // With no face, each character is 0.6 em wide, so layout still works though nothing can be
    // drawn.
    if (!primary)
        return { ResolvedFont::kNoFace, 0, 0.6f };
    if (std::uint32_t glyph = primary->glyphIndex(codePoint))
        return { font.primary, glyph, primary->emAdvance(glyph) };
    std::uint32_t fallbackId = fallbackFace(font, codePoint);
    if (FontFace* fallback = face(fallbackId)) {
        std::uint32_t glyph = fallback->glyphIndex(codePoint);
        return { fallbackId, glyph, fallback->emAdvance(glyph) };
    }
    return { font.primary, 0, primary->emAdvance(0) };
}

// The first lookup of a code point, remembered for the next.
const GlyphRef& FontLibrary::firstGlyph(ResolvedFont& font, char32_t codePoint)
{
    if (codePoint < 128) {
        if (!font.asciiKnown[codePoint]) {
            font.ascii[codePoint] = lookUp(font, codePoint);
            font.asciiKnown[codePoint] = true;
        }
        return font.ascii[codePoint];
    }
    if (codePoint < 0x10000) {
        // The high byte picks the page and the low byte the slot: U+3042 is slot 0x42 of page
        // 0x30.
        auto& page = font.pages[codePoint >> 8];
        if (!page)
            page = std::make_unique<ResolvedFont::Page>();
        std::size_t slot = codePoint & 0xFF;
        if (!page->known[slot]) {
            page->refs[slot] = lookUp(font, codePoint);
            // Set after the entry is filled, since glyph() returns the entry without a further
            // check once it sees the flag.
            page->known[slot] = true;
        }
        return page->refs[slot];
    }
    if (auto it = font.others.find(codePoint); it != font.others.end())
        return it->second;
    GlyphRef ref = lookUp(font, codePoint);
    // References into an unordered_map survive rehashing, so earlier results stay valid as others
    // are added.
    return font.others.emplace(codePoint, ref).first->second;
}

} // namespace qh
