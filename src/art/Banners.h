#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qh::art {

class Canvas;

// A banner the content server hands out: its file name and the line it carries.
struct BannerSpec {
    std::string file;
    std::string text;
};

// The banners listed in the server's start file ("banner" array of downloaddata.json).
// A missing or broken file, or an entry without a safe .png name, gives one log line.
std::vector<BannerSpec> readBanners(const std::string& downloadDataPath);

// Wall banners are drawn at the row's full width, so they need no stretching.
inline constexpr int kBannerWidth = 596;
inline constexpr int kBannerHeight = 172;
std::unique_ptr<Canvas> paintBanner(const BannerSpec& banner);

} // namespace qh::art
