#pragma once

#include "platform/core/RefPtr.h"
#include "platform/stage/Scene.h"

#include <functional>
#include <string>
#include <vector>

namespace qh::gallery {

struct GalleryPage {
    std::string name; // file name part of its screenshot
    std::string title;
    std::function<RefPtr<Scene>()> build;
    // Puts the page in the state its screenshot shows (a pressed button, typed text).
    std::function<void(Scene&)> pose;
};

// The pages in order; the artwork page only when the game's images are found.
const std::vector<GalleryPage>& galleryPages();
// Builds page index with its title and navigation; slides when asked.
void showPage(size_t index, int direction);

// Title bar and the previous / next buttons every page carries.
void addChrome(Scene& scene, size_t index);

RefPtr<Scene> buildNodesPage();
RefPtr<Scene> buildLabelsPage();
RefPtr<Scene> buildMenusPage();
void poseMenusPage(Scene& scene);
RefPtr<Scene> buildTablesPage();
void poseTablesPage(Scene& scene);
RefPtr<Scene> buildInputPage();
void poseInputPage(Scene& scene);
RefPtr<Scene> buildArtworkPage();
bool artworkAvailable();

// Tags shared between builders and poses.
enum GalleryTag {
    kTagStatus = 100,
    kTagMenu,
    kTagTable,
    kTagCommentBox,
    kTagZoom,
};

} // namespace qh::gallery
