#pragma once

#include <string>
#include <vector>

namespace qh::story {

// One text a player reads, as a translator gets it: a stable id ("june:4:message",
// "june:4:select:0:reply", "art:welcome_sign.png:clue:1"), the text or, for a riddle, its
// accepted answers, and where it shows.
struct StoryString {
    std::string id;
    std::string text;
    bool isAnswers = false;
    std::vector<std::string> answers;
    int mode = 0;          // the answer mode the answers are compared in
    std::string who;       // the character or commenter who says it
    std::string where;     // the place it shows
    std::string note;      // what the translator must keep in mind
    int limit = 0;         // most characters the screens take; 0 = no limit
};

struct StoryStrings {
    std::vector<StoryString> strings;
    std::string error; // why the folder could not be read; empty when it was
};

// Every player-visible text of the story folder (scenario files, crowd commenters, credits and
// the texts drawn into its pictures), in file order.
StoryStrings extractStrings(const std::string& contentDir);

// The JSON document a translator fills in.
std::string stringsDocument(const StoryStrings& strings);

// Lays the translation over the folder's story and writes it into its language layer
// (lang/<LANG>/ inside the folder). Nothing is written unless every id of the story is
// translated once, no id is unknown and every text keeps its limits and placeholders; the
// problems, each naming its id, are returned instead. written receives the files written.
std::vector<std::string> mergeStrings(const std::string& contentDir, const std::string& lang,
    const std::string& translation, std::vector<std::string>& written);

} // namespace qh::story
