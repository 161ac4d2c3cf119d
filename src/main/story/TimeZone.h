#pragma once

#include <string>
#include <string_view>

namespace qh::story {

// The time zone the story's local dates are read in (a date riddle asks for "today"). The
// player sets one for the whole process, so a script plays the same on every machine.
class TimeZone {
public:
    static constexpr std::string_view kDefault = "UTC";

    // Makes zone ("UTC" or a name of the time zone database, such as "Europe/Oslo") the local
    // time zone. False, with the reason in error and nothing changed, for an unknown name.
    static bool use(std::string_view zone, std::string& error);
    // The zone last set ("UTC" before any).
    static const std::string& current();
};

} // namespace qh::story
