#pragma once

#include <string>
#include <vector>

namespace qh {

class HostLog;
class UrlLauncher;

// The in-play adverts of the desktop, read from the content's host/inplay.json: a list of
// {"id": int, "name": text, "icon": PNG path below host/, "url": address opened on a click}.
// pushAll() hands each to ndkSetInPlayData; entries whose icon cannot be read are skipped.
class InPlayFeed {
public:
    struct Advert {
        int id = 0;
        std::string name;
        std::string url;
        std::vector<uint8_t> icon;
    };
    static constexpr size_t kMaxIconBytes = 1u << 20;

    // Missing or broken files give one log line and no adverts.
    static std::vector<Advert> read(const std::string& hostFolder);

    InPlayFeed(std::vector<Advert> adverts, HostLog& log, UrlLauncher& launcher);
    void pushAll() const;
    void shown(int id) const;
    // Opens the advert's address; an unknown id is only logged.
    void clicked(int id) const;
    const std::vector<Advert>& adverts() const { return m_adverts; }

private:
    std::vector<Advert> m_adverts;
    HostLog& m_log;
    UrlLauncher& m_launcher;
};

} // namespace qh
