#pragma once

// Contract of the background image downloader; the implementation fills in the private part.

#include "platform/core/RefPtr.h"

#include <optional>
#include <string>
#include <string_view>

namespace qh {

class Sprite;

// Fetches images from the content server one at a time on a worker thread and stores them under
// the download directory. One per process, created by the application shell at launch.
class ImageDownloadManager {
public:
    static ImageDownloadManager* getInstance();

    // Queues banner/<fileName> (three tries) unless the file is already on the device.
    void addBannerImage(std::string_view fileName);
    // The application went to the background: no new step is taken until resume().
    void pause();
    void resume();
};

// The banner image to show: the downloaded file, else the app's own resource; none when neither exists.
std::optional<std::string> getBannerFilename(std::string_view fileName);
// A sprite of getBannerFilename(fileName), or null.
RefPtr<Sprite> getBannerImage(std::string_view fileName);

} // namespace qh
