/*
 * Reads the server's start file into a StartFile that can be used whatever the body held. Parsing
 * goes from the JSON root to the smartbeat number and then to the banners. A reader that meets a
 * value of the wrong kind leaves the default, adds to the shared problem text through note, and
 * the rest is still read.
 */
#include "scenes/StartFile.h"

#include "platform/json/OutsideJson.h"

#include <climits>
#include <cmath>

namespace qh {

namespace {

void note(StartFile& file, const std::string& what)
{
    if (!file.problem.empty())
        file.problem += "; ";
    file.problem += what;
}

int readSmartbeat(StartFile& file, const picojson::object& root)
{
    auto it = root.find("smartbeat");
    if (it == root.end())
        return 0;
    const picojson::value& value = it->second;
    if (!value.is<double>()) {
        note(file, "\"smartbeat\" is not a number");
        return 0;
    }
    double number = value.get<double>();
    // NaN fails the first comparison and infinity the range check, so neither reaches the cast
    // below, which is undefined for values an int cannot hold. 2.5 and 3000000000 are turned down
    // as well.
    if (number != std::trunc(number) || number < INT_MIN || number > INT_MAX) {
        note(file, "\"smartbeat\" is not a whole number in range");
        return 0;
    }
    return static_cast<int>(number);
}

std::string readText(StartFile& file, const picojson::object& banner, const char* key, size_t index)
{
    auto it = banner.find(key);
    if (it == banner.end())
        return {};
    if (!it->second.is<std::string>()) {
        note(file, "banner " + std::to_string(index) + " \"" + key + "\" is not a string");
        return {};
    }
    return it->second.get<std::string>();
}

void readBanners(StartFile& file, const picojson::object& root)
{
    auto it = root.find("banner");
    if (it == root.end())
        return;
    if (!it->second.is<picojson::array>()) {
        note(file, "\"banner\" is not an array");
        return;
    }
    const picojson::array& list = it->second.get<picojson::array>();
    for (size_t i = 0; i < list.size(); ++i) {
        // The limit counts banners kept, not entries read, so an entry that is no object uses up
        // no place. Of 103 good entries the loop stops at i = 100 and notes 3 as ignored.
        if (file.banners.size() == StartFile::kMaxBanners) {
            note(file, std::to_string(list.size() - i) + " banners past the first " + std::to_string(StartFile::kMaxBanners)
                    + " ignored");
            return;
        }
        if (!list[i].is<picojson::object>()) {
            note(file, "banner " + std::to_string(i) + " is not an object");
            continue;
        }
        const picojson::object& banner = list[i].get<picojson::object>();
        file.banners.push_back({
            readText(file, banner, "id", i),
            readText(file, banner, "file", i),
            readText(file, banner, "ios", i),
            readText(file, banner, "android", i),
            readText(file, banner, "text", i),
        });
    }
}

} // namespace

StartFile StartFile::parse(std::string_view body)
{
    StartFile file;
    picojson::value root;
    std::string error = json::OutsideJson::parse(body, root);
    if (!error.empty()) {
        note(file, "not JSON: " + error);
        return file;
    }
    // Set for valid JSON of any kind: a body of [] counts as parsed, with a problem noted.
    file.parsed = true;
    if (!root.is<picojson::object>()) {
        note(file, "not a JSON object");
        return file;
    }
    const picojson::object& members = root.get<picojson::object>();
    file.smartbeat = readSmartbeat(file, members);
    readBanners(file, members);
    return file;
}

} // namespace qh
