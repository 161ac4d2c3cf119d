#pragma once

#include <string>
#include <string_view>

namespace qh {

// Where the game's servers are. Defaults come from the build settings; the game's command line
// and tests change them before the first request. Thread-safe.
class ServerSettings {
public:
    // The content folder number on the content server ("download501").
    static constexpr int kContentFolderNumber = 501;

    // Content server base address without a trailing "/" (default QH_CONTENT_SERVER_URL).
    static std::string contentServerUrl();
    // Trailing "/" are dropped; an empty address restores the default.
    static void setContentServerUrl(std::string_view url);
    // The content folder: base address, "/download501/".
    static std::string contentFolderUrl();

    // The social graph endpoint, ending in "/": the content server's "/graph/" unless set.
    static std::string graphEndpoint();
    // A "/" is added when missing; an empty address follows the content server again.
    static void setGraphEndpoint(std::string_view url);
};

} // namespace qh
