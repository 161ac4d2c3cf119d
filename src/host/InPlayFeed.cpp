/*
 * Loads adverts with their icon bytes, passes them to the game and records what is shown or
 * clicked. read() checks the outside data once, so the methods can use the stored adverts without
 * checking types again. Advert ids link the two directions: pushAll() sends them out, and
 * clicked() looks them up to find an address.
 */
#include "host/InPlayFeed.h"

#include "host/HostEntryPoints.h"
#include "host/HostLog.h"
#include "host/UrlLauncher.h"
#include "platform/core/Log.h"
#include "platform/json/OutsideJson.h"
#include "platform/storage/FileUtils.h"
#include "platform/storage/PathCheck.h"

#include <cmath>

namespace qh {

std::vector<InPlayFeed::Advert> InPlayFeed::read(const std::string& hostFolder)
{
    // The names are appended directly, so hostFolder has to end with a slash.
    std::string path = hostFolder + "inplay.json";
    std::optional<std::string> bytes = readWholeFile(path, 1u << 20);
    picojson::value root;
    // The order matters: the bytes are dereferenced only after they are known to exist, and root
    // is examined only after a parse without an error text.
    if (!bytes || !json::OutsideJson::parse(*bytes, root).empty() || !root.is<picojson::array>()) {
        logLine("InPlayFeed: %s is missing or not a list; no in-play adverts", path.c_str());
        return {};
    }
    std::vector<Advert> adverts;
    for (const picojson::value& item : root.get<picojson::array>()) {
        const picojson::value& id = item.get("id");
        const picojson::value& name = item.get("name");
        const picojson::value& icon = item.get("icon");
        const picojson::value& url = item.get("url");
        // JSON numbers are doubles, so the id must be whole and within plus or minus 2147483647
        // before the casts to int below: 7 passes, 7.5 and 3000000000 do not.
        if (!id.is<double>() || std::trunc(id.get<double>()) != id.get<double>() || std::fabs(id.get<double>()) > 2147483647.0
            || !name.is<std::string>() || !icon.is<std::string>() || relativePathRefusal(icon.get<std::string>())) {
            logLine("InPlayFeed: an entry of %s lacks an id, a name or a plain icon path; skipped", path.c_str());
            continue;
        }
        std::optional<std::string> image = readWholeFile(hostFolder + icon.get<std::string>(), kMaxIconBytes);
        if (!image || image->empty()) {
            logLine("InPlayFeed: icon %s of advert %d cannot be read; skipped", icon.get<std::string>().c_str(),
                static_cast<int>(id.get<double>()));
            continue;
        }
        // The address is optional; one that is absent or not text becomes empty, and clicked()
        // then opens nothing for this advert.
        adverts.push_back({ static_cast<int>(id.get<double>()), name.get<std::string>(),
            url.is<std::string>() ? url.get<std::string>() : std::string(), std::vector<uint8_t>(image->begin(), image->end()) });
    }
    return adverts;
}

// The log and launcher are held by reference and must outlive the feed.
InPlayFeed::InPlayFeed(std::vector<Advert> adverts, HostLog& log, UrlLauncher& launcher)
    : m_adverts(std::move(adverts))
    , m_log(log)
    , m_launcher(launcher)
{
}

void InPlayFeed::pushAll() const
{
    // setInPlayData takes its arguments by value, so the feed keeps its icons and can push them
    // again.
    for (const Advert& advert : m_adverts)
        hostentry::setInPlayData(advert.icon, advert.name, advert.id);
}

void InPlayFeed::shown(int id) const
{
    m_log.line("in-play shown %d", id);
}

void InPlayFeed::clicked(int id) const
{
    m_log.line("in-play clicked %d", id);
    for (const Advert& advert : m_adverts) {
        // If several adverts share an id, the first with an address is opened and the search ends
        // there.
        if (advert.id == id && !advert.url.empty()) {
            m_launcher.launch(advert.url);
            return;
        }
    }
}

} // namespace qh
