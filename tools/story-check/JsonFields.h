#pragma once

#include "ProblemReport.h"

#include <picojson.h>

#include <set>
#include <string>
#include <vector>

namespace qh::storycheck {

// Typed reads of one JSON object's members. A member of the wrong type is reported and read as
// the default, which is what a writer sees in the game; members never asked for are reported as
// unknown keys (typos are the commonest content fault).
class JsonFields {
public:
    JsonFields(const picojson::object& object, std::string file, std::string where, ProblemReport& report);

    bool has(const std::string& key) const;
    std::string text(const std::string& key, const std::string& fallback = "");
    int integer(const std::string& key, int fallback = 0);
    std::vector<int> integers(const std::string& key);
    std::vector<std::string> texts(const std::string& key);
    const picojson::value* raw(const std::string& key);
    // Marks a key as known without reading it.
    void known(const std::string& key) { m_seen.insert(key); }
    void reportUnknownKeys();

    const std::string& file() const { return m_file; }
    const std::string& where() const { return m_where; }

private:
    void typeError(const std::string& key, const char* expected);

    const picojson::object& m_object;
    std::string m_file;
    std::string m_where;
    ProblemReport& m_report;
    std::set<std::string> m_seen;
};

// The integer value of a JSON number, or nothing when it is not a whole number in int range.
bool jsonInteger(const picojson::value& v, int& out);

} // namespace qh::storycheck
