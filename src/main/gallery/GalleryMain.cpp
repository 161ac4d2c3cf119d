// The stage's widget gallery: every node kind and widget on a few pages, in a window or
// headless ("--screenshot DIR" writes one PNG per page).

#include "GalleryPages.h"

#include "BuildConfig.h"
#include "platform/core/Log.h"
#include "platform/stage/Director.h"
#include "platform/stage/backends/HeadlessBackend.h"
#include "platform/stage/backends/SdlWindowBackend.h"
#include "platform/storage/FileUtils.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

using namespace qh;
using namespace qh::gallery;

namespace {
void usage()
{
    std::printf("usage: quietholm-gallery [--screenshot DIR] [--images DIR] [--page N] [--software]\n"
                "  --screenshot DIR  draw every page headless and write DIR/gallery-<page>.png\n"
                "  --images DIR      where the game's artwork is (default: the source tree's content/GameImages)\n"
                "  --page N          open the window on page N (1-based)\n"
                "  --software        use SDL's software renderer in the window\n");
}

// Returns 0 when every page was saved and 1 when the backend could not be set or some page failed;
// one failed page does not stop the rest.
int screenshots(const std::string& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    auto& director = Director::instance();
    if (!director.setBackend(std::make_unique<HeadlessBackend>()))
        return 1;
    auto& pages = galleryPages();
    int failures = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
        // Direction 0 swaps scenes without a slide, so no picture catches a page half way in.
        showPage(i, 0);
        director.stepFrames(45); // actions part way through, timers fired
        // Posed only after the frames have run, on the scene the Director now shows. Pages with
        // nothing to pose have an empty function here, and calling that would throw.
        if (pages[i].pose)
            pages[i].pose(*director.runningScene());
        std::string path = folder + "/gallery-" + pages[i].name + ".png";
        if (director.saveScreenshot(path))
            std::printf("%s\n", path.c_str());
        else
            ++failures;
        // A pose may leave a touch down, as poseMenusPage does with its held button; it is dropped
        // before the next page takes over.
        director.touchDispatcher().cancelAll();
    }
    director.reset();
    return failures == 0 ? 0 : 1;
}
} // namespace

// Exit codes: 0 for success or help, 1 when the backend or a screenshot fails, 2 for arguments it
// does not know.
int main(int argc, char** argv)
{
    std::string screenshotDir;
    std::string images = std::string(build::kSourceDir) + "/content/GameImages/";
    size_t page = 0;
    bool software = false;
    // An option that needs a value matches only if another argument follows, so a trailing
    // "--page" ends in the usage text and code 2.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--screenshot" && i + 1 < argc) {
            screenshotDir = argv[++i];
        } else if (arg == "--images" && i + 1 < argc) {
            images = std::string(argv[++i]) + "/";
        } else if (arg == "--page" && i + 1 < argc) {
            // From 1-based to 0-based: "3" gives 2. atoi yields 0 for text that is no number,
            // which max lifts to 1, so the first page opens.
            page = static_cast<size_t>(std::max(1, std::atoi(argv[++i])) - 1);
        } else if (arg == "--software") {
            software = true;
        } else {
            usage();
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }
    // Has to come before the first galleryPages call, which decides once whether the artwork page
    // is listed.
    FileUtils::instance().setResourceRoot(images);
    if (!screenshotDir.empty())
        return screenshots(screenshotDir);

    SdlWindowBackend::Options options;
    options.title = "Quietholm stage gallery";
    options.softwareRenderer = software;
    auto& director = Director::instance();
    if (!director.setBackend(std::make_unique<SdlWindowBackend>(options))) {
        logLine("quietholm-gallery: no window; try --screenshot DIR");
        return 1;
    }
    // A page number past the end opens the last page: with five pages, "--page 9" gives min(8, 4)
    // = 4.
    showPage(std::min(page, galleryPages().size() - 1), 0);
    director.runLoop();
    director.reset();
    return 0;
}
