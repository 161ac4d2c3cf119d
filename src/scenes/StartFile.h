#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qh {

// The content server's start file "downloaddata.json": the crash-report sampling divisor and the
// banners, in server order. It comes from outside: anything missing or of the wrong kind takes
// its default, and what was wrong is named in one short text for the log.
struct StartFile {
    struct Banner {
        std::string id;
        std::string file; // image name below "banner/"; empty: no image
        std::string ios; // read and not used
        std::string android; // the address a tap opens
        std::string text;
    };

    // Far more banners than the wall could ever show means a broken server; the rest are ignored.
    static constexpr size_t kMaxBanners = 100;

    // The body as it arrived. A body that is not JSON (or nests too deeply) leaves parsed false.
    static StartFile parse(std::string_view body);

    bool parsed = false;
    int smartbeat = 0;
    std::vector<Banner> banners;
    // Empty when the file was as expected; else what was not, in a few words.
    std::string problem;
};

} // namespace qh
