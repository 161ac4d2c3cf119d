/*
 * Paints the game's pictures in memory and returns them as relative paths with encoded bytes;
 * writing to disk is a separate last step. The full run covers atlases, screen images, story
 * pictures, banners and host art, then builds the documentation sheets from the canvases it still
 * holds. A language run paints translated and English versions side by side and keeps only those
 * that differ. A third run draws the pictures of a single story from its own manifest.
 */
#include "ArtGenerator.h"

#include "AtlasPainter.h"
#include "Banners.h"
#include "Canvas.h"
#include "ContactSheet.h"
#include "MockScreens.h"
#include "Cutouts.h"
#include "HostArt.h"
#include "JsonInput.h"
#include "PngWriter.h"
#include "StandaloneImages.h"
#include "StoryArt.h"

#include <cstdio>
#include <filesystem>
#include <map>

namespace qh::art {

namespace {

constexpr const char* kImagesDir = "content/GameImages/";
constexpr const char* kDocsDir = "docs/art/";
constexpr const char* kBannerDir = "content/server/download501/banner/";

std::vector<uint8_t> textBytes(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}


std::string rectText(const Rect& r)
{
    char text[64];
    // Four integers of at most 11 characters plus 8 of punctuation and the ending zero make 53
    // bytes, so 64 is enough.
    std::snprintf(text, sizeof text, "(%d, %d, %d, %d)", r.x, r.y, r.w, r.h);
    return text;
}

} // namespace

std::vector<OutputFile> generateAll(const GeneratorInputs& inputs)
{
    std::vector<OutputFile> files;
    // The sheet entries and mock screens refer to canvases by raw pointer, so these owning vectors
    // must live until the last sheet is drawn. When a vector grows, only its unique_ptrs move and
    // the canvases stay put, which keeps addresses taken earlier valid.
    std::vector<std::unique_ptr<Canvas>> atlases;
    for (Atlas atlas : kAtlases) {
        atlases.push_back(paintAtlas(atlas));
        files.push_back({kImagesDir + std::string(atlasFileName(atlas)), encodePng(*atlases.back())});
    }
    files.push_back({kImagesDir + std::string("cutouts.json"), textBytes(cutoutsJson())});

    std::vector<std::unique_ptr<Canvas>> pictures;
    std::vector<SheetEntry> pictureEntries;
    for (const StandaloneImage& image : standaloneImages()) {
        pictures.push_back(paintStandalone(image));
        files.push_back({kImagesDir + std::string(image.file), encodePng(*pictures.back())});
        pictureEntries.push_back({pictures.back().get(), 0, 0, image.width, image.height,
            {std::string(image.file), std::to_string(image.width) + " x " + std::to_string(image.height), std::string(image.shows),
                std::string(image.screen)}});
    }

    std::vector<SheetEntry> cutoutEntries;
    for (const Cutout& cut : cutouts()) {
        // The atlas's enum value serves as the index, so kAtlases has to list the atlases in the
        // order of their values, starting at 0.
        const Canvas* source = atlases[static_cast<size_t>(cut.atlas)].get();
        cutoutEntries.push_back({source, cut.rect.x, cut.rect.y, cut.rect.w, cut.rect.h,
            {std::string(cut.name), std::string(atlasFileName(cut.atlas)) + " " + rectText(cut.rect), std::string(cut.shows),
                std::string(cut.screen)}});
    }
    std::vector<std::unique_ptr<Canvas>> story;
    std::vector<SheetEntry> storyEntries;
    const Canvas* chatBackground = nullptr;
    for (const StoryArtEntry& entry : readStoryArt(inputs.sourceRoot + "/content/art/story-art.json")) {
        story.push_back(paintStoryArt(entry));
        // The first chat background in the manifest is kept for the mock screens; later ones are
        // still painted and written.
        if (entry.kind == "chat_bg" && !chatBackground)
            chatBackground = story.back().get();
        files.push_back({kImagesDir + entry.relativePath(), encodePng(*story.back())});
        storyEntries.push_back({story.back().get(), 0, 0, entry.width, entry.height,
            {entry.relativePath(), std::to_string(entry.width) + " x " + std::to_string(entry.height) + ", " + entry.kind,
                entry.subject.substr(0, 60), entry.clue.substr(0, 60)}});
    }

    // Banners join the same vectors as the screen images, so they appear after them on one shared
    // sheet.
    const Canvas* firstBanner = nullptr;
    for (const BannerSpec& banner : readBanners(inputs.sourceRoot + "/content/server/download501/downloaddata.json")) {
        pictures.push_back(paintBanner(banner));
        if (!firstBanner)
            firstBanner = pictures.back().get();
        files.push_back({std::string(kBannerDir) + banner.file, encodePng(*pictures.back())});
        pictureEntries.push_back({pictures.back().get(), 0, 0, kBannerWidth, kBannerHeight,
            {banner.file, std::to_string(kBannerWidth) + " x " + std::to_string(kBannerHeight), "wall banner (content server)", banner.text.substr(0, 60)}});
    }

    for (OutputFile& file : generateHostArt(inputs.sourceRoot))
        files.push_back(std::move(file));

    files.push_back({kDocsDir + std::string("cutouts.png"), encodePng(*drawContactSheet("Atlas cut-outs", cutoutEntries))});
    files.push_back({kDocsDir + std::string("images.png"), encodePng(*drawContactSheet("Screen images and banners", pictureEntries))});
    const Canvas* atlasPointers[4] = {atlases[0].get(), atlases[1].get(), atlases[2].get(), atlases[3].get()};
    Canvas plain(640, 480);
    plain.fillRect(0, 0, 640, 480, palette::kMist);
    // Both story and banner inputs may yield nothing. A plain 640 x 480 canvas then replaces the
    // chat background, and the first screen image replaces the banner, since screen images were
    // added to pictures first.
    files.push_back({kDocsDir + std::string("mock-screens.png"),
        encodePng(*drawMockScreens(atlasPointers, chatBackground ? *chatBackground : plain, firstBanner ? *firstBanner : *pictures.front()))});
    if (!storyEntries.empty())
        files.push_back({kDocsDir + std::string("story.png"), encodePng(*drawContactSheet("Story pictures", storyEntries))});
    return files;
}

std::vector<OutputFile> generateLanguage(const GeneratorInputs& inputs, const std::string& lang)
{
    const std::string layer = "content/lang/" + lang + "/";
    LabelTable labels;
    if (auto table = readJsonInput(inputs.sourceRoot + "/" + layer + "GameData/uitext.json", "the interface texts", JsonRoot::Object,
            "the atlases keep their English labels")) {
        for (const auto& [english, translated] : table->get<picojson::object>()) {
            // Entries that are empty or not strings are left out of the table, so an untranslated
            // label is never replaced by a blank one.
            if (translated.is<std::string>() && !translated.get<std::string>().empty())
                labels[english] = translated.get<std::string>();
        }
    }
    // A picture the language leaves as it is (no label, a clue without words) is not written:
    // the layer below gives it.
    std::vector<OutputFile> files;
    for (Atlas atlas : kAtlases) {
        // Each atlas is painted with and without the translated labels and the encoded bytes are
        // compared. This relies on painting and encoding giving the same bytes for the same input;
        // if they varied from run to run, unchanged atlases would be written as well.
        std::vector<uint8_t> bytes = encodePng(*paintAtlas(atlas, labels));
        if (bytes != encodePng(*paintAtlas(atlas)))
            files.push_back({layer + "GameImages/" + std::string(atlasFileName(atlas)), std::move(bytes)});
    }
    std::map<std::string, StoryArtEntry> english;
    // std::move is only a cast here, so relativePath() is read for the key before the assignment
    // empties the entry. If two entries share a path, the later one wins.
    for (StoryArtEntry& entry : readStoryArt(inputs.sourceRoot + "/content/art/story-art.json"))
        english[entry.relativePath()] = std::move(entry);
    for (const StoryArtEntry& entry : readStoryArt(inputs.sourceRoot + "/" + layer + "art/story-art.json")) {
        std::vector<uint8_t> bytes = encodePng(*paintStoryArt(entry));
        auto own = english.find(entry.relativePath());
        // Pictures are matched by relative path. One without an English counterpart is always
        // written, because no layer below could supply it; the end() test also has to come first,
        // before own is dereferenced.
        if (own == english.end() || bytes != encodePng(*paintStoryArt(own->second)))
            files.push_back({layer + "GameImages/" + entry.relativePath(), std::move(bytes)});
    }
    return files;
}

std::vector<OutputFile> generateStoryPictures(const std::string& storyDir, std::string& error)
{
    const std::string manifest = storyDir + "/art/story-art.json";
    std::error_code ec;
    // With the error_code form a path that can't be examined counts as no file instead of
    // throwing. Both failures return an empty list and fill error; on success error is left as the
    // caller passed it.
    if (!std::filesystem::is_regular_file(manifest, ec)) {
        error = "no artwork manifest " + manifest + " (it lists the pictures the story needs)";
        return {};
    }
    std::vector<OutputFile> files;
    for (const StoryArtEntry& entry : readStoryArt(manifest))
        files.push_back({"GameImages/" + entry.relativePath(), encodePng(*paintStoryArt(entry))});
    if (files.empty())
        error = manifest + " lists no picture that can be drawn (see the log lines above)";
    return files;
}

bool writeOutputs(const std::string& outputRoot, const std::vector<OutputFile>& files)
{
    bool ok = true;
    // The write stands before && ok so that it runs even after an earlier failure. If the second
    // of three files fails, the third is still written and the result is false.
    for (const OutputFile& f : files)
        ok = writeFileIfChanged(outputRoot + "/" + f.path, f.bytes) && ok;
    return ok;
}

} // namespace qh::art
