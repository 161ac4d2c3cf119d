/*
 * Checks the artwork generator from two sides. Two tests run the executable into a scratch folder
 * and compare what it writes, byte for byte, with the files in the source tree; the others work
 * in-process on rectangles and painted canvases, some of them against the sizes of committed PNGs.
 * File sets hold paths relative to their root, so output and source can be matched by name first
 * and by content after. A changed drawing therefore needs its pictures generated and committed
 * again before these tests pass.
 */
#include "art/AtlasPainter.h"
#include "art/Canvas.h"
#include "art/Cutouts.h"
#include "art/StandaloneImages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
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

// A file that cannot be opened gives an empty vector instead of an error; a caller that must tell
// the two apart has to check for the file first.
std::vector<uint8_t> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Width and height from a PNG's header chunk.
std::pair<int, int> pngSize(const std::vector<uint8_t>& png)
{
    // A PNG has 8 signature bytes, then the first chunk's 4-byte length and 4-byte type, so width
    // sits at 16, height at 20 and 24 bytes are enough. A shorter file gives 0 by 0 rather than a
    // read past the end.
    if (png.size() < 24)
        return {0, 0};
    // PNG numbers are big-endian: bytes 00 00 01 C4 give 256 + 196 = 452.
    auto be32 = [&](size_t at) { return (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3]; };
    return {be32(16), be32(20)};
}

// Paths come out relative to root with the folder in front, so content/GameImages/red.png reads
// the same from the scratch folder and from the source tree.
std::set<std::string> filesUnder(const fs::path& root, const fs::path& folder)
{
    std::set<std::string> out;
    // The directory iterator throws on a missing folder; an empty set lets the comparison name the
    // missing files instead.
    if (!fs::exists(root / folder))
        return out;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
        std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".png" || ext == ".json"))
            out.insert(fs::relative(entry.path(), root).string());
    }
    return out;
}

// A scratch folder deleted with the object. Keep it to one owner: a copy would delete the same
// folder when it ends.
struct TempDir {
    fs::path path;
    TempDir()
    {
        // mkdtemp overwrites the six X's in place, so it needs a writable string.
        std::string pattern = (fs::temp_directory_path() / "artgen-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

// The folders whose every picture and table the generator writes.
const char* const kGeneratedFolders[] = {"content/GameImages", "content/server/download501/banner", "docs/art"};

} // namespace

TEST(ArtGen, RegeneratedFilesEqualTheCommittedOnesByteForByte)
{
    TempDir out;
    std::string command = std::string("\"") + QH_ARTGEN_EXE + "\" --source \"" + sourceDir() + "\" --out \"" + out.path.string() + "\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::set<std::string> generated, committed;
    for (const char* folder : kGeneratedFolders) {
        generated.merge(filesUnder(out.path, folder));
        committed.merge(filesUnder(sourceDir(), folder));
    }
    // Two empty sets would agree and pass, so an empty result has to fail here.
    ASSERT_FALSE(generated.empty());
    for (const std::string& file : generated) {
        EXPECT_TRUE(committed.count(file)) << file << " is generated but not committed (run the quietholm-art target)";
        if (committed.count(file)) {
            // Compared inside EXPECT_TRUE because EXPECT_EQ would print both byte vectors on a
            // difference.
            EXPECT_TRUE(readBytes(out.path / file) == readBytes(fs::path(sourceDir()) / file))
                << file << " differs from the committed file (run the quietholm-art target)";
        }
    }
    for (const std::string& file : committed)
        EXPECT_TRUE(generated.count(file)) << file << " is committed but no longer generated";
}

// The Japanese layer's pictures (the atlases with Japanese labels, the story pictures whose texts
// are read) come from the generator too, and they differ from the English ones they replace.
TEST(ArtGen, TheJapaneseLayerIsRegeneratedByteForByte)
{
    TempDir out;
    std::string command = std::string("\"") + QH_ARTGEN_EXE + "\" --lang ja --source \"" + sourceDir() + "\" --out \"" + out.path.string() + "\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const char* folder = "content/lang/ja/GameImages";
    std::set<std::string> generated = filesUnder(out.path, folder), committed = filesUnder(sourceDir(), folder);
    EXPECT_EQ(generated, committed) << "run quietholm-artgen --lang ja";
    // Equal sets would also pass if a picture were gone from both sides, so these are asked for by
    // name.
    for (const char* file : {"parts1.png", "parts4.png", "scenario/welcome_sign.png", "scenario/little_auk.png"})
        EXPECT_TRUE(generated.count(std::string(folder) + "/" + file)) << file;
    for (const std::string& file : generated) {
        std::vector<uint8_t> bytes = readBytes(out.path / file);
        EXPECT_TRUE(bytes == readBytes(fs::path(sourceDir()) / file)) << file << " differs from the committed file";
        // Cutting off the folder and its slash turns content/lang/ja/GameImages/parts1.png into
        // parts1.png, which then leads to content/GameImages/parts1.png.
        std::string english = "content/GameImages/" + file.substr(std::string(folder).size() + 1);
        EXPECT_FALSE(bytes == readBytes(fs::path(sourceDir()) / english)) << file << " is the English picture";
    }
}

TEST(ArtGen, EveryCutoutLiesInsideItsCommittedAtlas)
{
    for (Atlas atlas : kAtlases) {
        auto [width, height] = pngSize(readBytes(fs::path(sourceDir()) / "content/GameImages" / std::string(atlasFileName(atlas))));
        EXPECT_EQ(std::make_pair(width, height), atlasSize(atlas)) << atlasFileName(atlas);
        for (const Cutout& cut : cutouts()) {
            if (cut.atlas != atlas)
                continue;
            // The extra parentheses keep the commas inside the braces from splitting the macro's
            // argument.
            EXPECT_TRUE((Rect {0, 0, width, height}.contains(cut.rect))) << cut.name;
            EXPECT_TRUE(cut.rect.w > 0 && cut.rect.h > 0) << cut.name;
        }
    }
}

TEST(ArtGen, CutoutsOverlapOnlyWhereTheyShareOnePicture)
{
    std::set<std::string_view> names;
    auto all = cutouts();
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_TRUE(names.insert(all[i].name).second) << "duplicate name " << all[i].name;
        for (size_t j = i + 1; j < all.size(); ++j) {
            if (all[i].atlas != all[j].atlas || !all[i].rect.intersects(all[j].rect))
                continue;
            // Overlapping cuts must be drawn from one shared design, else one would paint over the other.
            bool shared = all[i].look == all[j].look && all[i].design.w > 0 && all[i].design == all[j].design
                && all[i].design.contains(all[i].rect) && all[j].design.contains(all[j].rect);
            // A cut whose design has no width cannot share, so it may overlap no other cut.
            EXPECT_TRUE(shared) << all[i].name << " overlaps " << all[j].name;
        }
    }
}

TEST(ArtGen, EveryCutoutAndImageHasVisiblePixels)
{
    // One pixel is enough. The top byte of the ARGB value is its alpha and must exceed 32: 33
    // counts as visible, 32 as blank.
    auto visible = [](const Canvas& canvas, Rect r) {
        for (int y = r.y; y < r.bottom(); ++y) {
            for (int x = r.x; x < r.right(); ++x) {
                if ((canvas.pixelArgb(x, y) >> 24) > 32)
                    return true;
            }
        }
        return false;
    };
    for (Atlas atlas : kAtlases) {
        auto canvas = paintAtlas(atlas);
        for (const Cutout& cut : cutouts()) {
            if (cut.atlas == atlas) {
                EXPECT_TRUE(visible(*canvas, cut.rect)) << cut.name << " is blank";
            }
        }
    }
    for (const StandaloneImage& image : standaloneImages())
        EXPECT_TRUE(visible(*paintStandalone(image), Rect {0, 0, image.width, image.height})) << image.file << " is blank";
}

TEST(ArtGen, NineSliceImagesHoldTheScreensInsets)
{
    // file, the rectangle the screens cut, the inset rectangle inside it
    struct Case {
        std::string_view file;
        Rect texture;
        Rect inset;
    };
    // Each inset is the texture less its caps: 452 - 2 x 10 = 432 and 74 - 2 x 10 = 54 for the
    // first, 10 - 2 x 1 = 8 and 20 - 2 x 4 = 12 for the scroll bar.
    const Case cases[] = {
        {"img_textbase.png", {0, 0, 452, 74}, {10, 10, 432, 54}},
        {"name_input.png", {0, 0, 586, 98}, {10, 10, 566, 78}},
        {"scrollbar_vertical.png", {0, 0, 10, 20}, {1, 4, 8, 12}},
    };
    for (const Case& c : cases) {
        auto [w, h] = pngSize(readBytes(fs::path(sourceDir()) / "content/GameImages" / std::string(c.file)));
        EXPECT_TRUE((Rect {0, 0, w, h}.contains(c.texture))) << c.file;
        EXPECT_TRUE(c.texture.contains(c.inset)) << c.file;
        // A cap on every side, so the corners are never stretched.
        EXPECT_TRUE(c.inset.x > 0 && c.inset.y > 0 && c.inset.right() < w && c.inset.bottom() < h) << c.file;
    }
}
