#pragma once

#include "ProblemReport.h"
#include "SourceText.h"
#include "StoryModel.h"

#include "platform/json/Node.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qh::storycheck {

// Typed reads of one JSON object's members, as the game reads them: the last of repeated keys
// wins and a null member counts as absent. A member of the wrong type is reported and read as the
// default, which is what a writer sees in the game. Keys outside the object's known list are
// reported, with the nearest known key when one is close.
class JsonFields {
public:
    JsonFields(const json::Node& object, const SourceText& source, std::string where, ProblemReport& report,
        std::span<const std::string_view> knownKeys, Place* place = nullptr, SourcePos fallback = {});

    bool has(std::string_view key) const;
    std::string text(std::string_view key, const std::string& fallback = "");
    int integer(std::string_view key, int fallback = 0);
    std::vector<int> integers(std::string_view key);
    std::vector<std::string> texts(std::string_view key);
    // nullptr when absent (or null).
    const json::Node* raw(std::string_view key) const;
    void reportUnknownKeys();

    const std::string& file() const { return m_source.file(); }
    const std::string& where() const { return m_where; }
    const SourceText& source() const { return m_source; }
    SourcePos keyPos(std::string_view key) const;
    SourcePos valuePos(std::string_view key) const;
    // An element's place, or its array's when the element cannot be placed.
    SourcePos elementPos(std::string_view key, const json::Node& element) const;
    void typeError(std::string_view key, const char* expected, SourcePos pos = {});

private:
    const json::Node& m_object;
    const SourceText& m_source;
    std::string m_where;
    ProblemReport& m_report;
    std::span<const std::string_view> m_known;
    SourcePos m_at;
};

// The integer value of a JSON number, or nothing when it is not a whole number in int range.
bool jsonInteger(const json::Node& node, int& out);
// "a string", "a number", ... for messages about what was found instead.
const char* kindName(const json::Node& node);

} // namespace qh::storycheck
