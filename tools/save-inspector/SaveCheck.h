#pragma once

#include "SaveFolder.h"
#include "StoryModel.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qh::saveinspector {

enum class Finding { Error, Warning, Note };

struct SaveProblem {
    Finding severity = Finding::Warning;
    std::string file; // the save file, or "" for the folder
    std::string text;

    std::string format() const;
};

// What a player who already has this save would meet after a content update: entries whose
// messages are gone or changed channel, armed messages that no longer exist (the character
// would never move on), flags no message sets any more, characters missing from one side or the
// other. The save is read with the engine's own record readers.
class SaveCheck {
public:
    SaveCheck(const storycheck::Story& story, std::filesystem::path saveDir);

    std::vector<SaveProblem> run();
    // One line about what the save holds, for people: friends, wall entries, flags, tutorial.
    std::string summary() const { return m_summary; }

private:
    void checkProfile(const SaveFile& profile);
    void checkCharacterFile(const SaveFile& file);
    void checkEntry(const std::string& file, const std::string& where, const Dictionary& entry, bool wall);
    void checkArmed(const std::string& file, const storycheck::Character& c, const char* key, int idx, bool wall);
    void add(Finding severity, const std::string& file, std::string text);

    const storycheck::Story& m_story;
    std::filesystem::path m_dir;
    std::vector<SaveProblem> m_problems;
    std::string m_summary;
};

} // namespace qh::saveinspector
