#pragma once

#include "AssetCatalog.h"
#include "ProblemReport.h"
#include "StoryModel.h"

namespace qh::storycheck {

// Checks each profile and message on its own: references that must exist (labels, characters,
// hint groups, images, flags) and combinations of keys that the engine silently ignores.
class StoryRules {
public:
    StoryRules(const Story& story, AssetCatalog& assets, ProblemReport& report);

    void check();
    // A listed character names one whose file is not in the scenario list, so what the story can
    // reach depends on a fix the writer has still to make.
    bool namesUnlistedCharacter() const { return m_namesUnlisted; }

private:
    void checkCharacterList();
    void checkProfile(const Character& c);
    void checkIdentity(const Character& c);
    void checkHintGroups(const Character& c);
    void checkMessage(const Character& c, const Message& m);
    void checkFlags(const Character& c, const Message& m, const std::string& where);
    void checkJumps(const Character& c, const Message& m, const std::string& where);
    void checkOptions(const Character& c, const Message& m, const std::string& where);
    void checkTypedAnswers(const Character& c, const Message& m, const std::string& where);
    void checkChatHints(const Character& c, const Message& m, const std::string& where);
    void checkCrowdComments(const Character& c, const Message& m, const std::string& where);
    void checkGatedTime(const Character& c, const Message& m, const std::string& where);
    void checkHiddenUnread(const Character& c, const Message& m, const std::string& where);
    void checkImage(const Character& c, SourcePos pos, const std::string& where, const std::string& key, const std::string& name);
    void checkPhoto(const Character& c, const Message& m, const std::string& where);
    void checkText(const Character& c, SourcePos pos, const std::string& where, const std::string& key, const std::string& text);
    void requireLabel(const Character& c, SourcePos pos, const std::string& where, const std::string& key, const std::string& label);
    void requireCharacter(const Character& c, SourcePos pos, const std::string& where, const std::string& key, const std::string& id);
    // The message a jump or continuation lands on, as the engine resolves it.
    const Message* target(const Character& c, const Message& from, const std::string& label) const;
    void add(Code code, const Character& c, SourcePos pos, const std::string& where, std::string text);

    const Story& m_story;
    AssetCatalog& m_assets;
    ProblemReport& m_report;
    bool m_namesUnlisted = false;
};

bool validFlag(int flag);
// Two messages of the character with one idx: an error the story does not load past, since a
// lookup by id finds the first and answers the second with its replies.
void checkDuplicateIds(const Character& c, ProblemReport& report);

} // namespace qh::storycheck
