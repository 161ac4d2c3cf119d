/*
 * Turns the entries of three optional JSON lists into PNG images in memory. generateHostArt reads
 * the lists in a fixed order, and every entry takes the same path: its target name is checked, a
 * painter fills a fresh canvas, and addPicture encodes that canvas and appends it to the result. A
 * refused name costs only that entry, and an unusable list only its own pictures. The painters
 * work from their arguments alone, so equal text gives equal pictures within a run.
 */
#include "HostArt.h"

#include "Canvas.h"
#include "JsonInput.h"
#include "People.h"
#include "PngWriter.h"
#include "Props.h"
#include "Scenery.h"
#include "StoryArt.h"
#include "platform/core/Log.h"

#include <filesystem>
#include <functional>

namespace qh::art {

namespace p = palette;

namespace {

// Relative paths of plain components, so a manifest cannot write outside its folder.
bool isSafeRelativePath(const std::string& path)
{
    // The size test refuses a bare ".png", so at least one character stands before the extension.
    // The empty string that member gives for an absent field is refused here as well.
    if (path.empty() || path.front() == '/' || path.size() < 5 || path.compare(path.size() - 4, 4, ".png") != 0)
        return false;
    // Each pass tests the text between two slashes. For "a/b.png" (size 7) it tests "a", moves
    // start to 2, finds no further slash, tests "b.png" up to 7, and start becomes 8, which ends
    // the loop.
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = std::min(path.find('/', start), path.size());
        if (!isSafeFileName(path.substr(start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

std::string member(const picojson::value& object, const char* key)
{
    // The value passed in must be a JSON object, as picojson looks keys up in objects only. An
    // absent key yields null there, so absent and non-string fields both come back as an empty
    // string.
    const picojson::value& v = object.get(key);
    return v.is<std::string>() ? v.get<std::string>() : std::string();
}

uint64_t seedOf(const std::string& text)
{
    return std::hash<std::string> {}(text);
}

std::unique_ptr<Canvas> paintInPlayIcon(const std::string& motif)
{
    const int s = kInPlayIconSide;
    auto canvas = std::make_unique<Canvas>(s, s);
    Canvas& c = *canvas;
    if (motif == "lantern") {
        drawSky(c, Rect {0, 0, s, s}, Colour {34, 42, 78}, Colour {92, 72, 110});
        drawStars(c, Rect {0, 0, s, s / 2}, 14, Colour {255, 244, 214}, 7);
        drawPaperLantern(c, s * 0.5, s * 0.52, s * 0.62, Colour {236, 134, 80}, Glow::Lit);
    } else if (motif == "boat") {
        drawSky(c, Rect {0, 0, s, s}, Colour {120, 180, 214}, Colour {232, 240, 246});
        drawSun(c, s * 0.74, s * 0.3, 16, Colour {255, 214, 140});
        drawWater(c, Rect {0, s * 2 / 3, s, s / 3}, Colour {47, 96, 124}, Colour {212, 230, 240});
        drawRowboat(c, s * 0.5, s * 0.72, s * 0.78, Colour {200, 64, 60}, p::kWhite, "", Oar::Inside);
    } else if (motif == "bell") {
        c.fillRect(0, 0, s, s, Colour {246, 228, 200});
        c.fillCircle(s * 0.5, s * 0.5, s * 0.4, Colour {236, 200, 150});
        drawBell(c, s * 0.5, s * 0.78, s * 0.58, Colour {204, 160, 72});
    } else {
        // Any other motif, including the empty string of an advert without one, gets a star, so a
        // usable path still receives an icon.
        c.fillRect(0, 0, s, s, p::kPrimary);
        drawStarShape(c, s * 0.5, s * 0.5, s * 0.32, p::kAccent);
    }
    c.strokeRoundedRect(0, 0, s, s, 10, 3, p::kPrimaryDark);
    return canvas;
}

// A friendly bust whose looks follow from the name, so each account keeps its face.
std::unique_ptr<Canvas> paintAccountIcon(const std::string& name, int side)
{
    static constexpr Colour kBackgrounds[] = { {212, 230, 240}, {246, 214, 164}, {214, 236, 220}, {238, 218, 236} };
    static constexpr Colour kSkins[] = { skin::kFair, skin::kLight, skin::kTan, skin::kBrown, skin::kDeep };
    static constexpr Colour kHair[] = { {44, 32, 30}, {120, 72, 40}, {214, 170, 96}, {96, 96, 104} };
    static constexpr Hair kHairs[] = { Hair::Short, Hair::SidePart, Hair::Bob, Hair::Long, Hair::Curly, Hair::Bun };
    uint64_t seed = seedOf(name);
    // Takes one choice off the seed like a digit in a mixed base: the remainder picks, the
    // quotient serves the next call. A seed of 1234 gives 2 for pick(4) and leaves 308, then 3 for
    // pick(5) and leaves 61. The order of the calls and the table sizes are therefore part of each
    // face; changing either alters the later choices too.
    auto pick = [&seed](size_t count) {
        size_t value = seed % count;
        seed /= count;
        return value;
    };
    Person person;
    person.background = kBackgrounds[pick(std::size(kBackgrounds))];
    person.skin = kSkins[pick(std::size(kSkins))];
    person.hairColour = kHair[pick(std::size(kHair))];
    person.hair = kHairs[pick(std::size(kHairs))];
    person.outfit = Colour {47, 96, 124}.mix(Colour {236, 134, 80}, static_cast<double>(pick(5)) / 4.0);
    person.glasses = pick(3) == 0 ? Glasses::Round : Glasses::None;
    auto canvas = std::make_unique<Canvas>(side, side);
    drawPerson(*canvas, side, person);
    return canvas;
}

// The host's lists are optional inputs: a tree without them simply has no host pictures.
std::optional<picojson::value> readOptional(const std::string& path, const char* what, JsonRoot root, const char* consequence)
{
    // Absence is tested first because readJsonInput would log it; here only a list that exists but
    // cannot be used earns a log line.
    if (!std::filesystem::exists(path))
        return std::nullopt;
    return readJsonInput(path, what, root, consequence);
}

void addPicture(std::vector<OutputFile>& files, const std::string& path, const Canvas& canvas)
{
    files.push_back({ path, encodePng(canvas) });
}

} // namespace

std::vector<OutputFile> generateHostArt(const std::string& sourceRoot)
{
    std::vector<OutputFile> files;
    if (auto adverts = readOptional(sourceRoot + "/content/host/inplay.json", "in-play list", JsonRoot::Array, "no in-play icons drawn")) {
        for (const picojson::value& advert : adverts->get<picojson::array>()) {
            std::string icon = member(advert, "icon");
            if (!isSafeRelativePath(icon)) {
                logLine("ArtGen: in-play icon \"%s\" is not a plain .png path; skipped", icon.c_str());
                continue;
            }
            addPicture(files, "content/host/" + icon, *paintInPlayIcon(member(advert, "motif")));
        }
    }
    if (auto social = readOptional(sourceRoot + "/content/host/social.json", "desktop accounts", JsonRoot::Object, "no account icons drawn")) {
        const picojson::value& twitter = social->get("twitter");
        // A "twitter" value that is absent or not an array becomes an empty list, so no icons are
        // drawn and nothing is logged.
        for (const picojson::value& account : twitter.is<picojson::array>() ? twitter.get<picojson::array>() : picojson::array {}) {
            std::string icon = member(account, "icon");
            if (!isSafeRelativePath(icon)) {
                logLine("ArtGen: account icon \"%s\" is not a plain .png path; skipped", icon.c_str());
                continue;
            }
            addPicture(files, "content/server/" + icon, *paintAccountIcon(member(account, "user"), kAccountIconSide));
        }
    }
    if (auto users = readOptional(sourceRoot + "/content/server/graph/users.json", "graph users", JsonRoot::Object, "no graph pictures drawn")) {
        for (const auto& [id, user] : users->get<picojson::object>()) {
            std::string picture = member(user, "picture");
            if (!isSafeRelativePath(picture)) {
                logLine("ArtGen: picture \"%s\" of graph user %s is not a plain .png path; skipped", picture.c_str(), id.c_str());
                continue;
            }
            addPicture(files, "content/server/" + picture, *paintAccountIcon(member(user, "name"), kAccountIconSide));
        }
    }
    return files;
}

} // namespace qh::art
