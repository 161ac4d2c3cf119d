// Arbitrary bytes as the content server's start file. The reader must never throw or crash; a
// body it cannot read gives the defaults and names the fault; whatever it read, written back as
// a start file of its own, reads back the same and without a fault.
#include "FuzzCheck.h"
#include "scenes/StartFile.h"

#include <cstdint>
#include <picojson.h>
#include <string>

namespace {

std::string writtenBack(const qh::StartFile& file)
{
    picojson::array banners;
    for (const auto& banner : file.banners) {
        picojson::object entry;
        entry["id"] = picojson::value(banner.id);
        entry["file"] = picojson::value(banner.file);
        entry["ios"] = picojson::value(banner.ios);
        entry["android"] = picojson::value(banner.android);
        entry["text"] = picojson::value(banner.text);
        banners.emplace_back(std::move(entry));
    }
    picojson::object root;
    root["smartbeat"] = picojson::value(static_cast<double>(file.smartbeat));
    root["banner"] = picojson::value(std::move(banners));
    return picojson::value(std::move(root)).serialize();
}

bool sameBanners(const qh::StartFile& a, const qh::StartFile& b)
{
    if (a.banners.size() != b.banners.size())
        return false;
    for (size_t i = 0; i < a.banners.size(); ++i) {
        const auto& x = a.banners[i];
        const auto& y = b.banners[i];
        if (x.id != y.id || x.file != y.file || x.ios != y.ios || x.android != y.android || x.text != y.text)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    qh::StartFile file = qh::StartFile::parse(body);
    check(file.banners.size() <= qh::StartFile::kMaxBanners);
    if (!file.parsed) {
        check(file.smartbeat == 0);
        check(file.banners.empty());
        check(!file.problem.empty());
        return 0;
    }
    qh::StartFile again = qh::StartFile::parse(writtenBack(file));
    check(again.parsed);
    check(again.problem.empty());
    check(again.smartbeat == file.smartbeat);
    check(sameBanners(file, again));
    return 0;
}
