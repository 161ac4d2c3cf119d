#pragma once

#include "JsonFields.h"
#include "ProblemReport.h"
#include "StoryModel.h"

#include <filesystem>
#include <optional>
#include <string>

namespace qh::storycheck {

// Reads the scenario list and every scenario file of a content folder into a Story, reporting
// unreadable files, JSON errors and members of the wrong type on the way.
class StoryLoader {
public:
    StoryLoader(std::filesystem::path contentDir, ProblemReport& report);

    // Nothing when the scenario list itself cannot be used.
    std::optional<Story> load();

private:
    std::optional<Character> loadCharacter(const std::string& id);
    void readProfile(const picojson::object& object, Character& character);
    Message readMessage(const picojson::value& value, const std::string& file, size_t position);
    void readOptions(JsonFields& fields, Message& message);
    void readCrowdComments(JsonFields& fields, Message& message);
    void readEventGate(JsonFields& fields, Message& message);

    std::filesystem::path m_contentDir;
    ProblemReport& m_report;
};

// Finds a content file the way the game's resource search path does; empty when absent.
std::filesystem::path findContentFile(const std::filesystem::path& contentDir, const std::string& name);
// Whole file as bytes; nothing when it cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);
// Parses JSON, reporting a failure as one problem for file; nothing on failure.
std::optional<picojson::value> parseJsonFile(const std::filesystem::path& path, const std::string& file, ProblemReport& report);
std::string relativeName(const std::filesystem::path& contentDir, const std::filesystem::path& path);

} // namespace qh::storycheck
