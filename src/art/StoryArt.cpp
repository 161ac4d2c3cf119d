/*
 * Turns a JSON manifest into a list of checked picture entries and paints an entry onto a new
 * canvas. readStoryArt() drops an entry whose names, extension or size fail its checks, or whose
 * path came earlier, and keeps the rest in manifest order. paintStoryArt() then relies on those
 * checks, trying paintDedicated() first and falling back to a generic picture built from the
 * entry's kind, palette and quoted clue words.
 */
#include "StoryArt.h"

#include "Canvas.h"
#include "JsonInput.h"
#include "People.h"
#include "Scenery.h"
#include "platform/core/Log.h"

#include <picojson.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <set>

namespace qh::art {

namespace {

constexpr int kMaxSide = 2048;

} // namespace

// Works from a list of allowed characters, so slashes, backslashes, spaces and non-ASCII bytes are
// refused. Two dots in a row are refused anywhere, even in "a..b.png".
bool isSafeFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char ch : name) {
        bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '-' || ch == '.' || ch == '+';
        if (!ok)
            return false;
    }
    return name.find("..") == std::string::npos;
}

namespace {

bool isSafeName(const std::string& name)
{
    return isSafeFileName(name);
}

// A folder of one or more safe names joined by "/": never absolute, never climbing out.
bool isSafeFolder(const std::string& dir)
{
    // Empty means no folder; relativePath() then gives the bare file name.
    if (dir.empty())
        return true;
    size_t start = 0;
    // The <= matters: for "a/" the last pass starts at the end of the string, yields an empty part
    // and is refused. A leading or doubled slash fails the same way.
    while (start <= dir.size()) {
        size_t slash = dir.find('/', start);
        std::string part = dir.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!isSafeName(part))
            return false;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return true;
}

// The length test must come first, or the subtraction would wrap and compare would throw. Case
// counts, so ".PNG" does not match ".png".
bool endsWith(const std::string& s, std::string_view suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Accepts exactly "#" and six hex digits of either case, pairing them into bytes: "#1E90FF" gives
// 30, 144, 255. The short "#abc" form gives no colour.
std::optional<Colour> parseHex(const std::string& s)
{
    if (s.size() != 7 || s[0] != '#')
        return std::nullopt;
    auto nibble = [](char ch) -> int {
        if (ch >= '0' && ch <= '9')
            return ch - '0';
        if (ch >= 'a' && ch <= 'f')
            return ch - 'a' + 10;
        if (ch >= 'A' && ch <= 'F')
            return ch - 'A' + 10;
        return -1;
    };
    int v[6];
    for (int i = 0; i < 6; ++i) {
        v[i] = nibble(s[static_cast<size_t>(i) + 1]);
        if (v[i] < 0)
            return std::nullopt;
    }
    return Colour {static_cast<uint8_t>(v[0] * 16 + v[1]), static_cast<uint8_t>(v[2] * 16 + v[3]), static_cast<uint8_t>(v[4] * 16 + v[5])};
}

// A missing member and one of another type both become an empty string, which readStoryArt()
// refuses for file but accepts for the others.
std::string stringMember(const picojson::object& o, const char* key)
{
    auto it = o.find(key);
    return (it != o.end() && it->second.is<std::string>()) ? it->second.get<std::string>() : std::string();
}

int intMember(const picojson::object& o, const char* key)
{
    auto it = o.find(key);
    if (it == o.end() || !it->second.is<double>())
        return 0;
    double v = it->second.get<double>();
    // The range is tested before the cast because converting a double that does not fit an int is
    // undefined. Fractions are cut off, so 300.7 gives 300; 0.5 and -3 give 0, and 5000 gives
    // 2049, both of which the caller's size check rejects.
    return (v >= 1 && v <= kMaxSide + 1) ? static_cast<int>(v) : (v > kMaxSide ? kMaxSide + 1 : 0);
}

// Pictures for entries without a dedicated composition.
void paintGeneric(Canvas& c, const StoryArtEntry& e)
{
    const int w = e.width, h = e.height;
    Colour base = e.colour(0, palette::kPrimary);
    Colour second = e.colour(1, palette::kPaper);
    Colour third = e.colour(2, palette::kAccent);
    Colour fourth = e.colour(3, palette::kInk);
    // Seeding from the file name repeats the same choices for the same name. The order of draws
    // matters too: an extra one before the hills would change both hills and houses.
    Dice dice = Dice::fromText(e.file);
    if (e.kind == "icon" || e.kind == "gaya_icon") {
        Person p {base, skin::kLight, fourth, third};
        p.hair = static_cast<Hair>(1 + dice.pick(7));
        drawPerson(c, std::min(w, h), p);
        return;
    }
    if (e.kind == "chat_bg") {
        // A pale pattern that text stays readable over.
        c.fillRect(0, 0, w, h, base);
        // Odd rows start 40 further right, giving a staggered pattern: y 0 starts at x 0, y 60 at
        // 40, y 120 at 0 again. Both loops run past the far edges so dots cut by an edge are still
        // drawn.
        for (int y = 0; y < h + 60; y += 60) {
            for (int x = (y / 60) % 2 * 40; x < w + 80; x += 80)
                c.fillCircle(x, y, 12, second.withAlpha(90));
        }
        return;
    }
    drawSky(c, Rect {0, 0, w, h}, second.mix(palette::kWhite, 0.3), second);
    drawHills(c, Rect {0, h / 2, w, h / 2}, base, dice.next());
    drawTownSkyline(c, 0, h * 0.8, w, h * 0.3, fourth, third, dice.next());
    std::vector<std::string> texts = e.clueTexts();
    if (!texts.empty()) {
        std::string joined;
        for (const std::string& t : texts)
            joined += (joined.empty() ? "" : "\n") + t;
        // The board leaves an eighth of the width on either side. Multiplying before dividing
        // matters in integers, as 3 / 4 alone would be 0.
        drawSign(c, Rect {w / 8, h / 6, w * 3 / 4, h / 2}, palette::kPaper, palette::kInk, joined);
    }
}

} // namespace

Colour StoryArtEntry::colour(size_t index, Colour fallback) const
{
    return index < palette.size() ? palette[index] : fallback;
}

std::vector<std::string> StoryArtEntry::clueTexts() const
{
    return quotedTexts(clue);
}

std::string StoryArtEntry::relativePath() const
{
    return dir.empty() ? file : dir + "/" + file;
}

// Collects texts in single quotes without tripping over apostrophes: "a sign 'Don't enter' here"
// gives "Don't enter", since the quote before the t is followed by a letter and cannot close.
std::vector<std::string> quotedTexts(std::string_view text)
{
    std::vector<std::string> out;
    auto isWordChar = [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'); };
    size_t i = 0;
    while (i < text.size()) {
        // An opening quote is not preceded by a letter; a closing one is not followed by one.
        if (text[i] == '\'' && (i == 0 || !isWordChar(text[i - 1]))) {
            size_t j = i + 1;
            while (j < text.size() && !(text[j] == '\'' && (j + 1 == text.size() || !isWordChar(text[j + 1]))))
                ++j;
            // With no closing quote nothing is collected, and the scan moves on by one character.
            if (j < text.size()) {
                out.emplace_back(text.substr(i + 1, j - i - 1));
                i = j + 1;
                continue;
            }
        }
        ++i;
    }
    return out;
}

// An unreadable manifest and an empty one both return an empty list. A bad entry is logged and
// skipped without stopping the others.
std::vector<StoryArtEntry> readStoryArt(const std::string& path)
{
    std::optional<picojson::value> parsed = readJsonInput(path, "story art manifest", JsonRoot::Array, "no story pictures drawn");
    if (!parsed)
        return {};
    const picojson::value& root = *parsed;
    std::vector<StoryArtEntry> entries;
    std::set<std::string> seen;
    size_t index = 0;
    for (const picojson::value& v : root.get<picojson::array>()) {
        // Counted before any check, so logged positions start at 1 and include skipped entries.
        ++index;
        if (!v.is<picojson::object>()) {
            logLine("ArtGen: story art entry %zu is not an object; skipped", index);
            continue;
        }
        const picojson::object& o = v.get<picojson::object>();
        StoryArtEntry e;
        e.file = stringMember(o, "file");
        e.kind = stringMember(o, "kind");
        e.dir = stringMember(o, "dir");
        e.subject = stringMember(o, "subject");
        e.clue = stringMember(o, "clue");
        e.width = intMember(o, "width");
        e.height = intMember(o, "height");
        if (!isSafeName(e.file) || !isSafeFolder(e.dir)) {
            logLine("ArtGen: story art entry %zu has an unsafe file or dir name; skipped", index);
            continue;
        }
        if (!endsWith(e.file, ".png")) {
            logLine("ArtGen: story art entry %s is not a .png file; skipped", e.file.c_str());
            continue;
        }
        if (e.width < 1 || e.height < 1 || e.width > kMaxSide || e.height > kMaxSide) {
            logLine("ArtGen: story art entry %s has no usable size (1 to %d); skipped", e.file.c_str(), kMaxSide);
            continue;
        }
        // Kept as the last check so that a rejected entry does not claim its path; a later valid
        // entry with the same path is still accepted.
        if (!seen.insert(e.relativePath()).second) {
            logLine("ArtGen: story art entry %s is listed twice; the later one is skipped", e.relativePath().c_str());
            continue;
        }
        auto it = o.find("palette");
        if (it != o.end() && it->second.is<picojson::array>()) {
            for (const picojson::value& colour : it->second.get<picojson::array>()) {
                // Unusable colours are left out, not held as gaps, so later ones move up: with a
                // bad second value, the third becomes index 1.
                if (auto c = colour.is<std::string>() ? parseHex(colour.get<std::string>()) : std::nullopt)
                    e.palette.push_back(*c);
            }
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

// Expects sizes already checked by readStoryArt(). Both painters share one canvas, so anything
// paintDedicated() drew before returning false would lie beneath the generic picture.
std::unique_ptr<Canvas> paintStoryArt(const StoryArtEntry& entry)
{
    auto canvas = std::make_unique<Canvas>(entry.width, entry.height);
    if (!paintDedicated(*canvas, entry)) {
        logLine("ArtGen: no dedicated drawing for %s; drew a generic %s", entry.file.c_str(), entry.kind.c_str());
        paintGeneric(*canvas, entry);
    }
    return canvas;
}

} // namespace qh::art
