/*
 * Turns the server's start file into drawn news banners. readBanners parses the JSON and keeps the
 * usable entries; paintBanner then draws one entry on a canvas of its own, with a picture at the
 * left chosen by keywords and the tag and text at the right. The two share nothing but the
 * BannerSpec.
 */
#include "Banners.h"

#include "Canvas.h"
#include "Glyphs.h"
#include "JsonInput.h"
#include "Props.h"
#include "Scenery.h"
#include "StoryArt.h"
#include "platform/core/Log.h"

#include <picojson.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>

namespace qh::art {

namespace p = palette;

namespace {

// Searches file name and text together, as plain substrings, so word must be given in lower case.
// The space between them stops a match from forming across the joint. The lambda takes unsigned
// char because tolower is undefined for negative values.
bool mentions(const BannerSpec& b, const char* word)
{
    std::string all = b.file + " " + b.text;
    std::transform(all.begin(), all.end(), all.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return all.find(word) != std::string::npos;
}

// The picture at the banner's left, chosen by what the banner talks about.
void vignette(Canvas& c, const BannerSpec& b, Rect a)
{
    c.save();
    c.clipTo(a);
    // The first match wins: a banner naming both the lighthouse and the ferry shows the
    // lighthouse. Without any keyword the town skyline is drawn.
    if (mentions(b, "lighthouse")) {
        drawSky(c, a, Colour {40, 52, 92}, Colour {236, 150, 96});
        drawWater(c, Rect {a.x, a.y + a.h * 3 / 4, a.w, a.h / 4}, Colour {36, 62, 96}, Colour {240, 170, 110});
        c.fillPolygon({{a.x + 40.0, a.y + a.h * 0.76}, {a.x + 80.0, a.y + a.h * 0.62}, {a.x + 150.0, a.y + a.h * 0.76}}, Colour {50, 44, 50});
        drawLighthouse(c, a.x + a.w * 0.5, a.y + a.h * 0.74, 104, Colour {246, 240, 228}, Colour {200, 64, 60}, Colour {255, 224, 120});
    } else if (mentions(b, "ferry")) {
        drawSky(c, a, Colour {70, 80, 130}, Colour {240, 168, 110});
        drawSun(c, a.x + a.w * 0.7, a.y + a.h * 0.64, 20, Colour {255, 210, 140});
        drawWater(c, Rect {a.x, a.y + a.h * 2 / 3, a.w, a.h / 3}, Colour {44, 70, 110}, Colour {250, 190, 130});
        drawMotorBoat(c, a.x + a.w * 0.42, a.y + a.h * 0.8, 130, Colour {246, 246, 240}, Colour {200, 64, 60}, "");
    } else if (mentions(b, "bakery") || mentions(b, "bread") || mentions(b, "rye")) {
        c.fillRect(a.x, a.y, a.w, a.h, Colour {246, 214, 164});
        c.fillRect(a.x, a.y + a.h * 0.7, a.w, a.h * 0.3, Colour {150, 96, 60});
        for (int i = 0; i < 3; ++i) {
            // The loaves are centred at 40, 86 and 132 and are 60 wide, so neighbours overlap by
            // 14 pixels; the middle one sits 14 higher.
            double cx = a.x + 40 + i * 46, cy = a.y + a.h * 0.62 - (i == 1 ? 14 : 0);
            c.fillRoundedRect(cx - 30, cy - 22, 60, 44, 22, Colour {176, 110, 56});
            for (int k = -1; k <= 1; ++k)
                c.strokeLine(cx + k * 14 - 6, cy - 10, cx + k * 14 + 6, cy + 6, 3, Colour {226, 170, 110});
        }
        drawSun(c, a.x + a.w * 0.8, a.y + a.h * 0.22, 16, Colour {255, 240, 200});
    } else {
        drawSky(c, a, p::kPrimary, p::kPrimaryLight);
        drawTownSkyline(c, a.x, a.y + a.h * 0.85, a.w, a.h * 0.5, p::kPrimaryDark, Colour {246, 214, 130}, 3);
    }
    c.restore();
}

} // namespace

std::vector<BannerSpec> readBanners(const std::string& path)
{
    std::optional<picojson::value> root = readJsonInput(path, "server start file", JsonRoot::Object, "no banners drawn");
    if (!root)
        return {};
    // Refers into root, which has to stay alive while the list is read.
    const picojson::object& o = root->get<picojson::object>();
    auto list = o.find("banner");
    if (list == o.end() || !list->second.is<picojson::array>())
        return {};
    std::vector<BannerSpec> out;
    std::set<std::string> seen;
    for (const picojson::value& v : list->second.get<picojson::array>()) {
        if (!v.is<picojson::object>())
            continue;
        const picojson::object& b = v.get<picojson::object>();
        // A missing key and a value that is not a string both give an empty string, so such an
        // entry drops out at the file check or keeps an empty text.
        auto str = [&](const char* key) {
            auto it = b.find(key);
            return (it != b.end() && it->second.is<std::string>()) ? it->second.get<std::string>() : std::string();
        };
        BannerSpec spec {str("file"), str("text")};
        if (spec.file.empty())
            continue;
        // At least five characters means one before ".png". The length test must come before
        // compare, whose start position would otherwise wrap around for names shorter than four.
        if (!isSafeFileName(spec.file) || spec.file.size() < 5 || spec.file.compare(spec.file.size() - 4, 4, ".png") != 0) {
            logLine("ArtGen: banner file name \"%s\" is not a plain .png name; skipped", spec.file.c_str());
            continue;
        }
        // When a file name is listed twice, the first entry and its text are kept.
        if (seen.insert(spec.file).second)
            out.push_back(spec);
    }
    return out;
}

std::unique_ptr<Canvas> paintBanner(const BannerSpec& banner)
{
    auto canvas = std::make_unique<Canvas>(kBannerWidth, kBannerHeight);
    Canvas& c = *canvas;
    const int w = kBannerWidth, h = kBannerHeight;
    c.fillRect(0, 0, w, h, p::kPrimaryDark);
    vignette(c, banner, Rect {0, 0, 200, h});
    c.fillPolygon({{200, 0}, {226, 0}, {200, static_cast<double>(h)}}, Colour {0, 0, 0, 60});
    c.fillRoundedRect(226, 18, 172, 30, 15, p::kAccent);
    c.text("QUIETHOLM NEWS", Font::SansBold, 15, p::kWhite, 312, 33);
    drawTextBlock(c, banner.text.empty() ? std::string("News from Quietholm") : banner.text, Rect {226, 56, w - 246, h - 70}, 28, p::kWhite, Font::SansBold);
    return canvas;
}

} // namespace qh::art
