/*
 * Sets the process-wide time zone through the TZ environment variable and remembers its name.
 * TimeZone::use checks a name's form, then looks for its file in the zone database, and changes
 * the environment and the remembered name only after both succeed. The default skips both checks,
 * as "UTC0" is a POSIX rule that needs no database.
 */
#include "TimeZone.h"

#include <cstdlib>
#include <ctime>
#include <sys/stat.h>

namespace qh::story {

namespace {

constexpr const char* kZoneDatabase = "/usr/share/zoneinfo/";

// A static inside the function is built on first use, so current() has a value before any call of
// use().
std::string& currentZone()
{
    static std::string zone(TimeZone::kDefault);
    return zone;
}

// A database name: letters, digits and "_+-" in parts separated by "/", none of them "." or "..",
// so the name cannot reach outside the database.
bool isZoneName(std::string_view zone)
{
    if (zone.empty() || zone.size() > 64 || zone.front() == '/' || zone.back() == '/')
        return false;
    size_t start = 0;
    while (start <= zone.size()) {
        size_t end = zone.find('/', start);
        std::string_view part = zone.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // An empty part comes from "//". Refusing a leading dot covers ".", ".." and hidden files
        // at once.
        if (part.empty() || part.front() == '.')
            return false;
        for (char c : part) {
            bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            if (!letter && c != '_' && c != '+' && c != '-')
                return false;
        }
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return true;
}

} // namespace

bool TimeZone::use(std::string_view zone, std::string& error)
{
    std::string name(zone);
    if (name != kDefault) {
        struct stat info {};
        // The form is checked first, so stat only sees names that passed. A directory such as
        // "Europe" exists but is no regular file and is refused.
        if (!isZoneName(zone) || ::stat((kZoneDatabase + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            error = "unknown time zone \"" + name + "\" (a name such as UTC, Europe/Oslo or America/New_York)";
            return false;
        }
    }
    ::setenv("TZ", name == kDefault ? "UTC0" : name.c_str(), 1);
    ::tzset();
    currentZone() = name;
    return true;
}

const std::string& TimeZone::current()
{
    return currentZone();
}

} // namespace qh::story
