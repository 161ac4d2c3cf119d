/*
 * Tests how manifests and banner lists become pictures, from parsing the text to the files
 * written. Small broken or minimal inputs are written into scratch folders and passed to the
 * readers and generators, while the real manifest and server list are read from the source tree to
 * check the pictures they ask for. Log lines are captured where the input is broken, because a
 * refused entry shows itself only by its absence and its message. The last test runs the
 * executable itself and looks at what it leaves on disk.
 */
#include "art/ArtGenerator.h"
#include "art/Banners.h"
#include "art/Canvas.h"
#include "art/StoryArt.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace qh::art;

namespace {

std::string sourceDir()
{
    const char* dir = std::getenv("QH_SOURCE_DIR");
    return dir ? dir : ".";
}

struct TempDir {
    fs::path path;
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "storyart-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path); }
    // Creates the parent folders as needed and returns the full path, ready to hand to a reader.
    std::string write(const std::string& relative, const std::string& text) const
    {
        fs::path p = path / relative;
        fs::create_directories(p.parent_path());
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is returned.
        std::ofstream(p) << text;
        return p.string();
    }
};

// Takes over the process-wide log sink and puts the former one back at the end of its scope. The
// sink holds a pointer to this object, so it must not be copied or moved while installed.
struct LogCapture {
    std::vector<std::string> lines;
    qh::LogSink previous;
    LogCapture()
    {
        // The line is copied into a string because the view need not outlive the call.
        previous = qh::setLogSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() { qh::setLogSink(previous); }
};

// Sizes are compared as well as bytes, since a 2 x 3 and a 3 x 2 canvas hold equally many.
bool samePixels(const Canvas& a, const Canvas& b)
{
    return a.width() == b.width() && a.height() == b.height() && a.rgba() == b.rgba();
}

} // namespace

TEST(StoryArt, QuotedTextsKeepApostrophesInsideWords)
{
    struct Case {
        const char* clue;
        std::vector<std::string> texts;
    };
    // An apostrophe between letters belongs to the word: 'Keeper's cottage' is one text, not
    // "Keeper" and a remainder. A quote left open gives no text at all.
    const Case cases[] = {
        {"a sign on the door reading 'LIBRARY - CLOSED'", {"LIBRARY - CLOSED"}},
        {"lines: 'beneath the keeper's stone,', 'Est. 1887'", {"beneath the keeper's stone,", "Est. 1887"}},
        {"labels 'Heron Island', 'Keeper's cottage'", {"Heron Island", "Keeper's cottage"}},
        {"the letters QL", {}},
        {"an unfinished 'quote", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quotedTexts(c.clue), c.texts) << c.clue;
}

TEST(StoryArt, ManifestKeepsGoodEntriesAndLogsEachBrokenOne)
{
    TempDir dir;
    // Ten items, of which the first and last are good. The eight between them break one rule each:
    // a file or folder leading outside, an absolute folder, a name that is not a PNG, a zero or
    // huge width, a repeated path, and an item that is no object.
    std::string path = dir.write("story-art.json", R"([
        {"file": "ok.png", "kind": "icon", "dir": "icon", "width": 64, "height": 64, "palette": ["#112233", "nonsense", "#AABBCC"]},
        {"file": "../escape.png", "kind": "icon", "width": 64, "height": 64},
        {"file": "inside.png", "kind": "icon", "dir": "../../etc", "width": 64, "height": 64},
        {"file": "rooted.png", "kind": "icon", "dir": "/tmp", "width": 64, "height": 64},
        {"file": "photo.jpg", "kind": "photo", "width": 64, "height": 64},
        {"file": "flat.png", "kind": "photo", "width": 0, "height": 64},
        {"file": "huge.png", "kind": "photo", "width": 100000, "height": 64},
        {"file": "ok.png", "kind": "icon", "dir": "icon", "width": 32, "height": 32},
        "not an object",
        {"file": "nested.png", "kind": "photo", "dir": "scenario/extra", "width": 40, "height": 30}
    ])");
    LogCapture log;
    std::vector<StoryArtEntry> entries = readStoryArt(path);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].relativePath(), "icon/ok.png");
    // 64 and not 32: the first entry for a path wins over the later one.
    EXPECT_EQ(entries[0].width, 64);
    ASSERT_EQ(entries[0].palette.size(), 2u);
    // The malformed colour is dropped and the rest move up, so index 1 holds the third one listed.
    EXPECT_EQ(entries[0].palette[1], (Colour {0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(entries[1].relativePath(), "scenario/extra/nested.png");
    // Eight refused items account for the eight lines, so the dropped colour adds none.
    EXPECT_EQ(log.lines.size(), 8u);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    for (const std::string& line : log.lines)
        EXPECT_EQ(line.rfind("ArtGen:", 0), 0u) << line;
}

TEST(StoryArt, BrokenInputsStillGiveTheScreenArtwork)
{
    TempDir dir;
    dir.write("content/art/story-art.json", "{ this is not json");
    // Three banner items: one leads out of the folder, one is good though it has no text, and one
    // is no object.
    dir.write("content/server/download501/downloaddata.json", R"({"banner": [{"file": "../../up.png", "text": "x"}, {"file": "ok_banner.png"}, 7]})");
    LogCapture log;
    std::vector<OutputFile> files = generateAll({dir.path.string()});
    auto has = [&](const std::string& path) {
        for (const OutputFile& f : files) {
            if (f.path == path)
                return !f.bytes.empty();
        }
        return false;
    };
    EXPECT_TRUE(has("content/GameImages/parts1.png"));
    EXPECT_TRUE(has("content/GameImages/red.png"));
    EXPECT_TRUE(has("content/server/download501/banner/ok_banner.png"));
    for (const OutputFile& f : files)
        EXPECT_EQ(f.path.find(".."), std::string::npos) << f.path;
    // The manifest's complaint comes first and the banner's second. The bare number in the banner
    // list is skipped without a line.
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[0].find("not a JSON array"), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[1].find("up.png"), std::string::npos) << log.lines[1];
}

TEST(StoryArt, EveryStoryPictureHasItsOwnDrawingShowingItsClue)
{
    std::vector<StoryArtEntry> entries = readStoryArt(sourceDir() + "/content/art/story-art.json");
    ASSERT_FALSE(entries.empty());
    for (const StoryArtEntry& entry : entries) {
        Canvas canvas(entry.width, entry.height);
        EXPECT_TRUE(paintDedicated(canvas, entry)) << entry.file << " has no drawing of its own";
        // The quoted clue texts must reach the picture: changing them changes the pixels.
        if (entry.clueTexts().empty())
            continue;
        StoryArtEntry changed = entry;
        std::vector<std::string> texts = entry.clueTexts();
        for (const std::string& t : texts) {
            // Each text gives way to as many W's as it has bytes, so 'NORTH' becomes 'WWWWW' and
            // the quotes around it stay put. The text must occur literally in the clue: replace
            // throws when find comes back empty-handed.
            size_t at = changed.clue.find(t);
            changed.clue.replace(at, t.size(), std::string(t.size(), 'W'));
        }
        auto original = paintStoryArt(entry);
        auto edited = paintStoryArt(changed);
        EXPECT_FALSE(samePixels(*original, *edited)) << entry.file << " does not draw its clue text";
    }
}

TEST(StoryArt, BannersComeFromTheServerListAtWallWidth)
{
    std::vector<BannerSpec> banners = readBanners(sourceDir() + "/content/server/download501/downloaddata.json");
    ASSERT_FALSE(banners.empty());
    for (const BannerSpec& b : banners) {
        auto canvas = paintBanner(b);
        EXPECT_EQ(canvas->width(), 596) << b.file;
        EXPECT_LE(canvas->height(), 172) << b.file;
    }
}

// --story draws one story folder's pictures into that folder and nothing else: no atlases, no
// banners, no contact sheets, nothing outside the folder.
TEST(StoryArt, StoryModeDrawsOnlyThatStorysPicturesIntoItsFolder)
{
    TempDir story;
    story.write("art/story-art.json", R"([
      {"file": "ada_icon.png", "kind": "icon", "dir": "icon", "width": 180, "height": 180, "palette": ["#264653"], "subject": "Ada"},
      {"file": "gate.png", "kind": "photo", "dir": "scenario", "width": 450, "height": 300, "palette": ["#1d70b8"],
       "subject": "a gate", "clue": "a sign: 'NORTH'"}
    ])");
    std::string command = std::string("'") + QH_ARTGEN_EXE + "' --story '" + story.path.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(story.path)) {
        if (entry.is_regular_file())
            written.push_back(fs::relative(entry.path(), story.path).string());
    }
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    // The manifest is in the list because it was there before the run.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"GameImages/icon/ada_icon.png", "GameImages/scenario/gate.png", "art/story-art.json"}));
    // The PNG header's size: 450 x 300, as the manifest asks.
    std::ifstream png(story.path / "GameImages/scenario/gate.png", std::ios::binary);
    // The buffer starts as zeros, so a missing or short file reads as size 0 and fails the checks
    // below.
    std::vector<unsigned char> head(24);
    png.read(reinterpret_cast<char*>(head.data()), 24);
    // Big-endian, as PNG stores it: 00 00 01 C2 is 256 + 194 = 450.
    auto word = [&](size_t at) { return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3]; };
    EXPECT_EQ(word(16), 450);
    EXPECT_EQ(word(20), 300);

    // A folder without a manifest is refused with the reason.
    TempDir empty;
    std::string error;
    EXPECT_TRUE(generateStoryPictures(empty.path.string(), error).empty());
    EXPECT_NE(error.find("no artwork manifest"), std::string::npos) << error;
    // The same refusal through the executable, where it has to show as a non-zero exit status.
    command = std::string("'") + QH_ARTGEN_EXE + "' --story '" + empty.path.string() + "' >/dev/null 2>&1";
    EXPECT_NE(std::system(command.c_str()), 0);
}
