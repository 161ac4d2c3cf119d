/*
 * Builds the set of picture names a story may use and checks the tables that go with them. Names
 * come from the artwork manifest and from the files present in the image folders; imageKnown
 * accepts either, plus the atlas names. The photo-height and crowd-commenter readers look names up
 * in those two sets and mark the pictures they mention. reportUnused then warns about manifest
 * entries nobody marked, so it belongs after every step that can mark one. Problems go to the
 * shared report, and a table that is missing or malformed does not stop the others from being
 * read.
 */
#include "AssetCatalog.h"

#include "JsonFields.h"
#include "StoryLoader.h"
#include "TextRules.h"

#include <picojson.h>

#include <regex>

namespace qh::storycheck {

namespace fs = std::filesystem;

namespace {

// scanImages does not descend into subfolders, so each one is listed by itself: a picture in
// GameImages/icon is found through the second item, not the first.
const char* const kImageFolders[] = {"GameImages", "GameImages/icon", "GameImages/scenario", "GameImages/banner", "GameData"};
// Icons and gaya_icons must also be square and photos must have one of two fixed sizes; the two
// backgrounds only need positive sizes.
const char* const kArtKinds[] = {"icon", "profile_bg", "chat_bg", "photo", "gaya_icon"};

// The fixed heading titles of the credits roll; a line must equal one exactly to be drawn bold.
const char* const kCreditRoles[] = {"Scenario & Puzzle Creator", "Supervisor", "Producer", "Director", "Planner",
    "Programmers", "Designers", "Special Thanks", "Quality Assurance", "Executive Producer", "Localization",
    "Puzzle Creators", "Cast", "Illustration", "Graphics", "Puzzle Creation", "Scenario"};

bool isAtlas(const std::string& name)
{
    // The whole name has to match: parts1.png to parts4.png pass, parts5.png and parts12.png do
    // not.
    static const std::regex atlas("parts[1-4]\\.png");
    return std::regex_match(name, atlas);
}

} // namespace

AssetCatalog::AssetCatalog(fs::path contentDir, fs::path artManifest, ProblemReport& report)
    : m_contentDir(std::move(contentDir))
    , m_artManifest(std::move(artManifest))
    , m_report(report)
{
    // Problem lines show a manifest inside the content folder relative to it, and one elsewhere by
    // its path as given.
    m_artFile = relativeName(m_contentDir, m_artManifest);
}

void AssetCatalog::load()
{
    // The first two calls must stay ahead of loadPhotoHeights and loadCrowdCommenters, which would
    // otherwise report listed pictures as unknown. checkCredits uses neither set.
    loadArtManifest();
    scanImages();
    loadPhotoHeights();
    loadCrowdCommenters();
    checkCredits();
}

bool AssetCatalog::imageKnown(const std::string& name) const
{
    return m_art.count(name) || m_drawn.count(name) || isAtlas(name);
}

const ArtEntry* AssetCatalog::art(const std::string& name) const
{
    // Null does not mean an unknown picture: one that exists only as a file passes imageKnown but
    // has no entry here. The pointer leads into m_art, so it must not outlive the catalogue.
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
        m_report.warning(m_artFile, "", "artwork manifest is missing; only images under GameImages count");
        return;
    }
    std::optional<picojson::value> root = parseJsonFile(m_artManifest, m_artFile, m_report);
    if (!root)
        return;
    if (!root->is<picojson::array>()) {
        m_report.error(m_artFile, "", "must be a JSON array of artwork entries");
        return;
    }
    static const std::regex colour("#[0-9a-fA-F]{6}");
    size_t n = 0;
    for (const picojson::value& v : root->get<picojson::array>()) {
        // Malformed entries advance the number too, so it stays the zero-based position in the
        // array.
        std::string where = "entry " + std::to_string(n++);
        if (!v.is<picojson::object>()) {
            m_report.error(m_artFile, where, "an artwork entry must be a JSON object");
            continue;
        }
        // The reader keeps its own copy of this label, so type errors and unknown keys are
        // reported under the entry number, while the checks further down use the file name once
        // there is one.
        JsonFields f(v.get<picojson::object>(), m_artFile, where, m_report);
        ArtEntry e;
        e.file = f.text("file");
        e.kind = f.text("kind");
        e.dir = f.text("dir");
        e.width = f.integer("width");
        e.height = f.integer("height");
        std::vector<std::string> palette = f.texts("palette");
        std::string subject = f.text("subject");
        // The value is dropped, but the read still reports a wrong type and marks the key as known
        // for reportUnknownKeys.
        f.text("clue");
        f.reportUnknownKeys();
        if (!e.file.empty())
            where = e.file;
        if (e.file.empty() || e.file.find('/') != std::string::npos)
            m_report.error(m_artFile, where, "\"file\" must be a plain file name");
        if (std::find(std::begin(kArtKinds), std::end(kArtKinds), e.kind) == std::end(kArtKinds))
            m_report.error(m_artFile, where, "unknown kind \"" + e.kind + "\"");
        // A missing or mistyped size was read as 0, so it is caught here as well.
        if (e.width <= 0 || e.height <= 0)
            m_report.error(m_artFile, where, "width and height must be positive");
        if ((e.kind == "icon" || e.kind == "gaya_icon") && e.width != e.height)
            m_report.error(m_artFile, where, "icons must be square");
        if (e.kind == "photo" && !((e.width == 450 && e.height == 300) || (e.width == 300 && e.height == 450)))
            m_report.error(m_artFile, where, "photos are 450x300 (landscape) or 300x450 (portrait)");
        if (palette.empty())
            m_report.warning(m_artFile, where, "no palette given");
        for (const std::string& c : palette) {
            if (!std::regex_match(c, colour))
                m_report.error(m_artFile, where, "palette colour \"" + c + "\" is not #rrggbb");
        }
        if (subject.empty())
            m_report.error(m_artFile, where, "\"subject\" tells the artist what to draw and must not be empty");
        // Entries that failed a check are stored too, so one fault does not also make the picture
        // unknown elsewhere. emplace leaves an existing entry alone: of two entries with the same
        // name, the first counts.
        if (!m_art.emplace(e.file, e).second)
            m_report.error(m_artFile, where, "listed twice");
    }
}

void AssetCatalog::scanImages()
{
    for (const char* folder : kImageFolders) {
        std::error_code ec;
        // A folder that cannot be opened yields the end iterator and is skipped without a report.
        // Stepping with increment(ec) instead of ++ makes a read error end this folder's scan
        // rather than throw.
        for (fs::directory_iterator it(m_contentDir / folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_regular_file(ec))
                m_drawn.insert(it->path().filename().string());
        }
    }
}

void AssetCatalog::loadPhotoHeights()
{
    fs::path path = findContentFile(m_contentDir, "imginfo.json");
    if (path.empty()) {
        m_report.error(m_imginfoFile, "", "photo height table is missing; every photo would get height 450");
        return;
    }
    m_imginfoFile = relativeName(m_contentDir, path);
    std::optional<picojson::value> root = parseJsonFile(path, m_imginfoFile, m_report);
    if (!root)
        return;
    if (!root->is<picojson::object>()) {
        m_report.error(m_imginfoFile, "", "must be an object with the lists \"300\" and \"450\"");
        return;
    }
    JsonFields f(root->get<picojson::object>(), m_imginfoFile, "", m_report);
    for (int height : {300, 450}) {
        std::string key = std::to_string(height);
        // A name in both lists is stored as 300 in the first pass; the second pass finds 300
        // instead of 450, warns and overwrites it. A repeat within one list finds its own height
        // and stays silent.
        for (const std::string& photo : f.texts(key)) {
            // The engine reads "450" second, so a name in both lists ends up 450 high.
            if (m_photoHeight.count(photo) && m_photoHeight[photo] != height)
                m_report.warning(m_imginfoFile, key, "\"" + photo + "\" is listed under both heights; 450 wins");
            m_photoHeight[photo] = height;
            if (!imageKnown(photo))
                m_report.error(m_imginfoFile, key, "photo \"" + photo + "\" is neither in the artwork manifest nor drawn");
            // The size can be compared only for manifest photos; a picture known just from a
            // folder gives null here.
            const ArtEntry* a = art(photo);
            if (a && a->kind == "photo" && a->height != height)
                m_report.error(m_imginfoFile, key, "photo \"" + photo + "\" is " + std::to_string(a->width) + "x"
                        + std::to_string(a->height) + " in the artwork manifest but listed as " + key + " high");
            markUsed(photo);
        }
    }
    f.reportUnknownKeys();
}

void AssetCatalog::loadCrowdCommenters()
{
    fs::path path = findContentFile(m_contentDir, "gayainfo.json");
    std::string file = path.empty() ? "GameData/gayainfo.json" : relativeName(m_contentDir, path);
    if (path.empty()) {
        m_report.error(file, "", "crowd-commenter table is missing; crowd comments would have no icons");
        return;
    }
    std::optional<picojson::value> root = parseJsonFile(path, file, m_report);
    if (!root)
        return;
    if (!root->is<picojson::array>()) {
        m_report.error(file, "", "must be a JSON array of [name, icon, note] entries");
        return;
    }
    for (const picojson::value& v : root->get<picojson::array>()) {
        // Numbering starts at 1 here, unlike in the artwork manifest, and malformed entries are
        // counted too.
        std::string where = "entry " + std::to_string(++m_crowdCount);
        bool ok = v.is<picojson::array>() && v.get<picojson::array>().size() >= 3;
        if (ok) {
            // Elements after the third must be strings as well.
            for (const picojson::value& e : v.get<picojson::array>())
                ok = ok && e.is<std::string>();
        }
        if (!ok) {
            m_report.error(file, where, "an entry must be an array of at least three strings");
            continue;
        }
        const std::string& icon = v.get<picojson::array>()[1].get<std::string>();
        markUsed(icon);
        if (!imageKnown(icon))
            m_report.error(file, where, "icon \"" + icon + "\" is neither in the artwork manifest nor drawn");
    }
}

void AssetCatalog::checkCredits()
{
    fs::path path = findContentFile(m_contentDir, "credit.txt");
    if (path.empty()) {
        m_report.error("GameData/credit.txt", "", "the credits file is missing");
        return;
    }
    std::string file = relativeName(m_contentDir, path);
    std::optional<std::string> text = readWholeFile(path);
    if (!text) {
        m_report.error(file, "", "cannot be read");
        return;
    }
    // The line checks still run on badly encoded text, since they only compare bytes.
    if (!isValidUtf8(*text))
        m_report.error(file, "", "is not valid UTF-8");
    size_t headings = 0;
    size_t lineNo = 0;
    size_t start = 0;
    // "Cast\nAnn\n" gives two lines: after "Ann" start equals the size, so the final line feed
    // adds no empty third line. An empty file skips the loop and ends in the no-heading warning.
    while (start < text->size()) {
        size_t end = text->find('\n', start);
        std::string line = text->substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text->size() : end + 1;
        ++lineNo;
        std::string trimmed = trimSpaces(line);
        // Compared untrimmed because the match must be exact; "Cast " fails here and is left to
        // the trimmed comparison below.
        bool isRole = std::find(std::begin(kCreditRoles), std::end(kCreditRoles), line) != std::end(kCreditRoles);
        // Something must stand between the dashes: "-A-" counts as a heading, "--" does not, and
        // neither does "-A-" followed by a carriage return.
        bool isTeam = line.size() > 2 && line.front() == '-' && line.back() == '-';
        headings += isRole || isTeam;
        bool trimmedIsRole = std::find(std::begin(kCreditRoles), std::end(kCreditRoles), trimmed) != std::end(kCreditRoles);
        if (!isRole && trimmedIsRole)
            m_report.warning(file, "line " + std::to_string(lineNo), "heading \"" + trimmed + "\" has stray spaces and will not be drawn bold");
        if (line.find('\r') != std::string::npos)
            m_report.warning(file, "line " + std::to_string(lineNo), "carriage return in line; use plain line feeds");
    }
    if (headings == 0)
        m_report.warning(file, "", "no heading titles; every line will be drawn in the plain font");
}

void AssetCatalog::reportUnused()
{
    // Only manifest entries are weighed; image files found in the folders are never reported as
    // unused.
    for (const auto& [name, entry] : m_art) {
        (void)entry;
        if (!m_used.count(name))
            m_report.warning(m_artFile, name, "artwork entry is not used by any content file");
    }
}

} // namespace qh::storycheck
