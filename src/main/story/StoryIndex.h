#pragma once

#include "StoryModel.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qh::story {

// Where labels, flags, characters and photos of a story are written, for an editor: what to
// offer at a place, where a name is defined, where a flag is set and read.
struct NamedPlace {
    std::string file; // content-relative
    storycheck::SourcePos pos;
};

struct LabelDefinition {
    std::string label;
    std::string where; // "idx 12"
    NamedPlace place;
};

struct FlagUse {
    int flag = 0;
    bool sets = false;
    std::string character;
    std::string where; // "idx 3 labelno", "profile fg"
    NamedPlace place;
};

struct CharacterEntry {
    std::string id;
    std::string name;
    NamedPlace place; // its profile
    std::vector<LabelDefinition> labels;
    std::vector<FlagUse> flags;
};

class StoryIndex {
public:
    // From the latest check. A character whose file cannot be read now (half typed) keeps what
    // the last readable version said, so completion goes on working while the writer types.
    void update(const storycheck::Story& story, const std::filesystem::path& contentDir);

    const CharacterEntry* character(const std::string& id) const;
    const CharacterEntry* characterOfFile(const std::string& file) const;
    const std::map<std::string, CharacterEntry>& characters() const { return m_characters; }
    std::vector<const LabelDefinition*> labels(const std::string& characterId, const std::string& label) const;
    std::vector<FlagUse> flagUses(int flag) const;
    // Every flag some message sets or some gate reads, and the flags with fixed roles.
    std::vector<int> flags() const;
    const std::vector<std::string>& photos() const { return m_photos; }

    // The role the game gives a flag ("story cleared"); nothing for a story's own flags.
    static std::optional<std::string> fixedRole(int flag);

private:
    std::map<std::string, CharacterEntry> m_characters;
    std::vector<std::string> m_photos;
};

} // namespace qh::story
