#pragma once

#include "JsonFields.h"
#include "ProblemReport.h"
#include "SourceText.h"
#include "StoryModel.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace qh::storycheck {

// Reads the scenario list and every scenario file of a content folder into a Story, reporting
// unreadable files, JSON errors and members of the wrong type on the way. A listed character
// whose file cannot be used is reported once and kept as unusable.
class StoryLoader {
public:
    StoryLoader(std::filesystem::path contentDir, ProblemReport& report);

    // Nothing when the scenario list itself cannot be used.
    std::optional<Story> load();

private:
    std::optional<Character> loadCharacter(Story& story, const std::string& id, SourcePos listPos);
    void findUnlisted(Story& story, const std::vector<std::string>& listed);
    void readProfile(const json::Node& object, const SourceText& source, Character& character);
    Message readMessage(const json::Node& value, const SourceText& source, size_t position, SourcePos fallback);
    void readOptions(JsonFields& fields, Message& message);
    void readCrowdComments(JsonFields& fields, Message& message);
    void readEventGate(JsonFields& fields, Message& message);

    std::filesystem::path m_contentDir;
    ProblemReport& m_report;
};

// Finds a content file the way the game's resource search path does; empty when absent.
std::filesystem::path findContentFile(const std::filesystem::path& contentDir, const std::string& name);
// The folders of the game's resource search path, in order, relative to the content root.
std::span<const char* const> searchFolders();
// Whole file as bytes; nothing when it cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);
// Reads and parses a JSON file as the game does, reporting a failure as one problem for the file
// (file-unreadable or json-syntax, with the fault's line and column); nullptr on failure.
std::unique_ptr<SourceText> loadJsonFile(const std::filesystem::path& path, const std::string& file, ProblemReport& report);
std::string relativeName(const std::filesystem::path& contentDir, const std::filesystem::path& path);

} // namespace qh::storycheck
