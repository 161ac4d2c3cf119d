/*
 * Paints all atlases and single pictures, encodes them as PNG and returns them in memory as a list
 * of paths and bytes. The same canvases are then used again for two contact sheets in the docs
 * folder. Nothing touches the disk until writeOutputs puts that list under a root folder.
 */
#include "ArtGenerator.h"

#include "AtlasPainter.h"
#include "Canvas.h"
#include "ContactSheet.h"
#include "Cutouts.h"
#include "PngWriter.h"
#include "StandaloneImages.h"

namespace qh::art {

namespace {

constexpr const char* kImagesDir = "content/GameImages/";
constexpr const char* kDocsDir = "docs/art/";

std::vector<uint8_t> textBytes(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}


std::string rectText(const Rect& r)
{
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + ", " + std::to_string(r.h) + ")";
}

} // namespace

std::vector<OutputFile> generateAll(const GeneratorInputs&)
{
    std::vector<OutputFile> files;
    std::vector<std::unique_ptr<Canvas>> atlases;
    for (Atlas atlas : kAtlases) {
        atlases.push_back(paintAtlas(atlas));
        files.push_back({kImagesDir + std::string(atlasFileName(atlas)), encodePng(*atlases.back())});
    }
    files.push_back({kImagesDir + std::string("cutouts.json"), textBytes(cutoutsJson())});

    // The sheet entries hold bare pointers to these canvases, so both canvas lists must live until
    // the contact sheets are drawn.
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
        // The atlas value serves as an index, so kAtlases has to list the atlases in the order of
        // their enum values; otherwise a cut-out would be taken from the wrong picture.
        const Canvas* source = atlases[static_cast<size_t>(cut.atlas)].get();
        cutoutEntries.push_back({source, cut.rect.x, cut.rect.y, cut.rect.w, cut.rect.h,
            {std::string(cut.name), std::string(atlasFileName(cut.atlas)) + " " + rectText(cut.rect), std::string(cut.shows),
                std::string(cut.screen)}});
    }
    files.push_back({kDocsDir + std::string("cutouts.png"), encodePng(*drawContactSheet("Atlas cut-outs", cutoutEntries))});
    files.push_back({kDocsDir + std::string("images.png"), encodePng(*drawContactSheet("Screen images", pictureEntries))});
    return files;
}

bool writeOutputs(const std::string& outputRoot, const std::vector<OutputFile>& files)
{
    bool ok = true;
    // The write stands to the left of &&, so after one failure the remaining files are still
    // written and the result stays false.
    for (const OutputFile& f : files)
        ok = writeFileIfChanged(outputRoot + "/" + f.path, f.bytes) && ok;
    return ok;
}

} // namespace qh::art
