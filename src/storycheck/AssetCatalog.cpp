/*
 * Gathers what a story needs besides its scenario files and checks it: the artwork list, the
 * pictures already drawn, two JSON tables and the credits text. load() first fills m_art and
 * m_drawn, because the table checks that follow ask imageKnown() about the pictures they name. A
 * table missing from the story folder is looked up in the game folder set by addDrawnImages(),
 * which therefore has to run before load(). Uses collect in m_used, so reportUndrawn() and
 * reportUnused() give a full answer only once all uses have been marked.
 */
#include "AssetCatalog.h"

#include "JsonFields.h"
#include "ScenarioKeys.h"
#include "StoryLoader.h"
#include "Suggestion.h"
#include "TextRules.h"

#include <algorithm>
#include <regex>

namespace qh::storycheck {

namespace fs = std::filesystem;

namespace {

// Folders are read one level deep, so a subfolder that holds pictures has to be listed by itself.
const char* const kImageFolders[] = {"GameImages", "GameImages/icon", "GameImages/scenario", "GameImages/banner", "GameData"};
const char* const kArtKinds[] = {"icon", "profile_bg", "chat_bg", "photo", "gaya_icon"};

// The fixed heading titles of the credits roll; a line must equal one exactly to be drawn bold.
const char* const kCreditRoles[] = {"Scenario & Puzzle Creator", "Supervisor", "Producer", "Director", "Planner",
    "Programmers", "Designers", "Special Thanks", "Quality Assurance", "Executive Producer", "Localization",
    "Puzzle Creators", "Cast", "Illustration", "Graphics", "Puzzle Creation", "Scenario"};

// The whole name must match: parts1.png to parts4.png pass, parts5.png does not. The expression is
// static, so it is compiled on the first call only.
bool isAtlas(const std::string& name)
{
    static const std::regex atlas("parts[1-4]\\.png");
    return std::regex_match(name, atlas);
}

SourcePos start()
{
    return SourcePos{1, 1};
}

} // namespace

// Only stores the paths and works out the manifest's name for reports; nothing is read until
// load(). The report is held by reference and must outlive the catalogue.
AssetCatalog::AssetCatalog(fs::path contentDir, fs::path artManifest, ProblemReport& report)
    : m_contentDir(std::move(contentDir))
    , m_artManifest(std::move(artManifest))
    , m_report(report)
{
    m_artFile = relativeName(m_contentDir, m_artManifest);
}

// Sets the folder dataFile() falls back on as well as adding pictures. Called after load(), it
// would be too late: a listed photo drawn only in the game and absent from the manifest would
// already have been reported as unknown.
void AssetCatalog::addDrawnImages(const fs::path& contentDir)
{
    m_gameDir = contentDir;
    scanImages(contentDir);
}

// The order matters: the two tables test their pictures against the manifest and the drawn images,
// so both must be in place first. checkCredits() depends on neither.
void AssetCatalog::load()
{
    loadArtManifest();
    scanImages(m_contentDir);
    loadPhotoHeights();
    loadCrowdCommenters();
    checkCredits();
}

bool AssetCatalog::imageKnown(const std::string& name) const
{
    // m_manifestBroken is set for a manifest that fails to load or is not an array, but not for
    // one that is absent; in that case the drawn images and the atlases decide.
    return m_manifestBroken || m_art.count(name) || m_drawn.count(name) || isAtlas(name);
}

std::optional<std::string> AssetCatalog::closestImage(const std::string& name) const
{
    // Offers drawn names and manifest names alike, so a typo can also be matched to a picture that
    // is still to be drawn.
    std::vector<std::string> names(m_drawn.begin(), m_drawn.end());
    for (const auto& [file, entry] : m_art)
        names.push_back(file);
    return closestMatch(name, names);
}

const ArtEntry* AssetCatalog::art(const std::string& name) const
{
    // The pointer leads into m_art and stays valid as entries are added, since std::map does not
    // move its nodes. Null means the manifest has no such entry, though the image may still be
    // drawn.
    auto it = m_art.find(name);
    return it == m_art.end() ? nullptr : &it->second;
}

std::optional<int> AssetCatalog::listedPhotoHeight(const std::string& photo) const
{
    auto it = m_photoHeight.find(photo);
    if (it == m_photoHeight.end())
        return std::nullopt;
    return it->second;
}

void AssetCatalog::loadArtManifest()
{
    std::error_code ec;
    if (!fs::is_regular_file(m_artManifest, ec)) {
        m_report.add(Code::MissingManifest, m_artFile, {}, "", "artwork manifest is missing; only images under GameImages count");
        return;
    }
    std::unique_ptr<SourceText> source = loadJsonFile(m_artManifest, m_artFile, m_report);
    if (!source) {
        m_manifestBroken = true;
        return;
    }
    const json::Node& root = source->document().root();
    if (!root.isArray()) {
        m_report.add(Code::WrongType, m_artFile, start(), "", std::string("must be a JSON array of artwork entries, not ") + kindName(root));
        m_manifestBroken = true;
        return;
    }
    // Exactly six hex digits after the hash: #1a2B3c passes, #fff does not.
    static const std::regex colour("#[0-9a-fA-F]{6}");
    size_t n = 0;
    SourcePos rootPos = source->valueOf(root);
    for (const json::Node& v : root.children()) {
        std::string where = "entry " + std::to_string(n++);
        SourcePos at = source->valueOf(v);
        if (!at.known())
            at = rootPos;
        if (!v.isObject()) {
            m_report.add(Code::WrongType, m_artFile, at, where, std::string("an artwork entry must be a JSON object, not ") + kindName(v));
            continue;
        }
        JsonFields f(v, *source, where, m_report, keys::kArtEntry, nullptr, at);
        ArtEntry e;
        e.pos = at;
        e.file = f.text("file");
        e.kind = f.text("kind");
        e.dir = f.text("dir");
        e.width = f.integer("width");
        e.height = f.integer("height");
        std::vector<std::string> palette = f.texts("palette");
        std::string subject = f.text("subject");
        // The value is not kept; reading it makes JsonFields report a clue of the wrong type.
        f.text("clue");
        f.reportUnknownKeys();
        // From here reports name the picture instead of its number. f keeps the label it was built
        // with, so type errors found while reading still say "entry 0" for the first entry.
        if (!e.file.empty())
            where = e.file;
        // A missing key has no position of its own; valuePos() then gives the entry's.
        auto bad = [&](const char* key, const std::string& text) { m_report.add(Code::BadArtEntry, m_artFile, f.valuePos(key), where, text); };
        if (e.file.empty() || e.file.find('/') != std::string::npos)
            bad("file", "\"file\" must be a plain file name");
        if (std::find(std::begin(kArtKinds), std::end(kArtKinds), e.kind) == std::end(kArtKinds)) {
            std::vector<std::string_view> kinds(std::begin(kArtKinds), std::end(kArtKinds));
            bad("kind", "unknown kind " + inQuotes(e.kind) + didYouMean(closestMatch(e.kind, kinds)));
        }
        // A missing or mistyped size was read as 0 and is caught here.
        if (e.width <= 0 || e.height <= 0)
            bad("width", "width and height must be positive");
        // An icon of 128x96 is reported. One with both sizes missing is 0x0 and passes this test,
        // having been caught by the one above.
        if ((e.kind == "icon" || e.kind == "gaya_icon") && e.width != e.height)
            bad("width", "icons must be square");
        if (e.kind == "photo" && !((e.width == 450 && e.height == 300) || (e.width == 300 && e.height == 450)))
            bad("width", "photos are 450x300 (landscape) or 300x450 (portrait)");
        if (palette.empty())
            m_report.add(Code::ArtNoPalette, m_artFile, at, where, "no palette given");
        for (const std::string& c : palette) {
            if (!std::regex_match(c, colour))
                bad("palette", "palette colour " + inQuotes(c) + " is not #rrggbb");
        }
        if (subject.empty())
            bad("subject", "\"subject\" tells the artist what to draw and must not be empty");
        if (auto [it, fresh] = m_art.emplace(e.file, e); !fresh)
            bad("file", "listed twice (first on line " + std::to_string(it->second.pos.line) + ")");
    }
}

void AssetCatalog::scanImages(const fs::path& contentDir)
{
    for (const char* folder : kImageFolders) {
        std::error_code ec;
        // A folder that does not exist sets ec, and the loop ends without a report or an
        // exception.
        for (fs::directory_iterator it(contentDir / folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_regular_file(ec))
                m_drawn.insert(it->path().filename().string());
        }
    }
}

fs::path AssetCatalog::dataFile(const std::string& name, const char* what)
{
    fs::path path = findContentFile(m_contentDir, name);
    // The story folder's file wins. With no game folder set there is nothing to fall back on, and
    // the empty path tells the caller that the file is missing.
    if (!path.empty() || m_gameDir.empty())
        return path;
    path = findContentFile(m_gameDir, name);
    if (!path.empty())
        m_report.add(Code::FromGameContent, "GameData/" + name, {}, "", std::string("the story folder has no ") + what + "; the game's own ("
                + path.string() + ") is used, as the game plays the folder over its own content");
    return path;
}

bool AssetCatalog::isGameFile(const fs::path& path) const
{
    // Goes by the file name alone: the answer is true when a game folder is set and the story
    // folder has no file of that name.
    return !m_gameDir.empty() && findContentFile(m_contentDir, path.filename().string()).empty();
}

void AssetCatalog::loadPhotoHeights()
{
    ProblemReport scratch;
    fs::path path = dataFile("imginfo.json", "photo height table");
    if (path.empty()) {
        m_report.add(Code::MissingFile, m_imginfoFile, {}, "", "photo height table is missing; every photo would get height 450");
        return;
    }
    const bool own = !isGameFile(path);
    ProblemReport& out = own ? m_report : scratch;
    if (own)
        m_imginfoFile = relativeName(m_contentDir, path);
    std::unique_ptr<SourceText> source = loadJsonFile(path, m_imginfoFile, out);
    if (!source)
        return;
    const json::Node& root = source->document().root();
    if (!root.isObject()) {
        out.add(Code::WrongType, m_imginfoFile, start(), "", std::string("must be an object with the lists \"300\" and \"450\", not ") + kindName(root));
        return;
    }
    // Set once the root is known to be an object. A list that is missing or of the wrong type
    // still leaves the table usable, with no photos from that list.
    m_photoHeightsUsable = true;
    JsonFields f(root, *source, "", m_report, keys::kPhotoHeights, nullptr, start());
    for (int height : {300, 450}) {
        std::string key = std::to_string(height);
        const json::Node* list = f.raw(key);
        // texts() returns either one string for each element or nothing at all, so index i means
        // the same element in both. When the list is absent, photos is empty and the null pointer
        // is not touched.
        std::vector<std::string> photos = f.texts(key);
        for (size_t i = 0; i < photos.size(); ++i) {
            const std::string& photo = photos[i];
            SourcePos pos = f.elementPos(key, *list->at(i));
            // The engine reads "450" second, so a name in both lists ends up 450 high.
            if (m_photoHeight.count(photo) && m_photoHeight[photo] != height)
                out.add(Code::PhotoHeightMismatch, m_imginfoFile, pos, key, inQuotes(photo) + " is listed under both heights; 450 wins");
            m_photoHeight[photo] = height;
            if (!imageKnown(photo))
                out.add(Code::UnknownImage, m_imginfoFile, pos, key, "photo " + inQuotes(photo) + " is neither in the artwork manifest nor drawn"
                        + didYouMean(closestImage(photo)));
            const ArtEntry* a = art(photo);
            // A photo of 450x300 in the manifest that stands under "450" is reported, its height
            // being 300. Other kinds of picture are left out of this comparison.
            if (a && a->kind == "photo" && a->height != height)
                out.add(Code::PhotoHeightMismatch, m_imginfoFile, pos, key, "photo " + inQuotes(photo) + " is " + std::to_string(a->width) + "x"
                        + std::to_string(a->height) + " in the artwork manifest but listed as " + key + " high");
            // Being listed here counts as a use, even if no scenario shows the photo.
            markUsed(photo);
        }
    }
    f.reportUnknownKeys();
}

void AssetCatalog::loadCrowdCommenters()
{
    ProblemReport scratch;
    fs::path path = dataFile("gayainfo.json", "crowd-commenter table");
    const bool own = !path.empty() && !isGameFile(path);
    // A table from the game folder is still read for its entries, but its problems go to scratch,
    // which is dropped on return. A table found nowhere goes to the real report.
    ProblemReport& out = own || path.empty() ? m_report : scratch;
    std::string file = !own ? "GameData/gayainfo.json" : relativeName(m_contentDir, path);
    if (path.empty()) {
        out.add(Code::MissingFile, file, {}, "", "crowd-commenter table is missing; crowd comments would have no icons");
        return;
    }
    std::unique_ptr<SourceText> source = loadJsonFile(path, file, out);
    if (!source)
        return;
    const json::Node& root = source->document().root();
    if (!root.isArray()) {
        out.add(Code::WrongType, file, start(), "", std::string("must be a JSON array of [name, icon, note] entries, not ") + kindName(root));
        return;
    }
    m_crowdUsable = true;
    SourcePos rootPos = source->valueOf(root);
    for (const json::Node& v : root.children()) {
        // Counting comes before the checks, so crowdCommenterCount() includes malformed entries,
        // and the labels start at "entry 1".
        std::string where = "entry " + std::to_string(++m_crowdCount);
        SourcePos pos = source->valueOf(v);
        if (!pos.known())
            pos = rootPos;
        // Further elements are allowed but must be strings too: an entry of two strings fails on
        // its size, one with a number in fourth place on its type.
        bool ok = v.isArray() && v.size() >= 3;
        for (const json::Node& e : v.children())
            ok = ok && e.isString();
        if (!ok) {
            out.add(Code::WrongType, file, pos, where, "an entry must be an array of at least three strings");
            continue;
        }
        std::string icon(v.at(1)->stringValue());
        markUsed(icon);
        if (!imageKnown(icon))
            out.add(Code::UnknownImage, file, pos, where, "icon " + inQuotes(icon) + " is neither in the artwork manifest nor drawn" + didYouMean(closestImage(icon)));
    }
}

void AssetCatalog::checkCredits()
{
    fs::path path = dataFile("credit.txt", "credits file");
    if (path.empty()) {
        m_report.add(Code::MissingFile, "GameData/credit.txt", {}, "", "the credits file is missing");
        return;
    }
    // The game's own credits are checked with the game's content.
    if (isGameFile(path))
        return;
    ProblemReport& out = m_report;
    std::string file = relativeName(m_contentDir, path);
    std::optional<std::string> text = readWholeFile(path);
    if (!text) {
        out.add(Code::FileUnreadable, file, {}, "", "cannot be read");
        return;
    }
    // The checks go on after this report, since splitting at line feeds and comparing headings
    // work on bytes.
    if (!isValidUtf8(*text))
        out.add(Code::InvalidUtf8, file, start(), "", "is not valid UTF-8");
    size_t headings = 0;
    uint32_t lineNo = 0;
    size_t begin = 0;
    while (begin < text->size()) {
        // Cuts the text at line feeds. A last line without one is taken to the end of the text,
        // and a line feed at the very end does not add an empty line, as begin then equals the
        // size.
        size_t end = text->find('\n', begin);
        std::string line = text->substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        begin = end == std::string::npos ? text->size() : end + 1;
        ++lineNo;
        std::string trimmed = trimSpaces(line);
        bool isRole = std::find(std::begin(kCreditRoles), std::end(kCreditRoles), line) != std::end(kCreditRoles);
        // A team line is wrapped in hyphens, as in -Art-; the length test keeps a bare "--" from
        // counting. A space or carriage return after the last hyphen makes the test fail.
        bool isTeam = line.size() > 2 && line.front() == '-' && line.back() == '-';
        // Adds 1 when either test holds. A role with stray spaces adds nothing, since it will not
        // be drawn as a heading.
        headings += isRole || isTeam;
        bool trimmedIsRole = std::find(std::begin(kCreditRoles), std::end(kCreditRoles), trimmed) != std::end(kCreditRoles);
        if (!isRole && trimmedIsRole)
            out.add(Code::CreditsFormat, file, SourcePos{lineNo, 1}, "", "heading " + inQuotes(trimmed) + " has stray spaces and will not be drawn bold");
        if (line.find('\r') != std::string::npos)
            out.add(Code::CreditsFormat, file, SourcePos{lineNo, 1}, "", "carriage return in line; use plain line feeds");
    }
    if (headings == 0)
        out.add(Code::CreditsFormat, file, start(), "", "no heading titles; every line will be drawn in the plain font");
}

void AssetCatalog::reportUndrawn()
{
    for (const auto& [name, entry] : m_art) {
        // Goes through the manifest only, so a used name that is found nowhere is left to the
        // unknown-image checks.
        if (m_used.count(name) && !m_drawn.count(name))
            m_report.add(Code::PictureNotDrawn, m_artFile, entry.pos, name, "picture " + inQuotes(name) + " is used by the story but not drawn under GameImages"
                    + (entry.dir.empty() ? "" : "/" + entry.dir) + ": run quietholm-artgen --story on the story folder");
    }
}

void AssetCatalog::reportUnused()
{
    // Has to run after the last markUsed() call. When the manifest is absent or broken, m_art is
    // empty and nothing is reported.
    for (const auto& [name, entry] : m_art) {
        if (!m_used.count(name))
            m_report.add(Code::UnusedArt, m_artFile, entry.pos, name, "artwork entry is not used by any content file");
    }
}

} // namespace qh::storycheck
