/*
 * Loads the story into a report of its own, adds the duplicate idx check and, for the game, the
 * Tutorial check, then keeps only the problems that stop the story or cost it a character.
 */
#include "StoryPreflight.h"

#include "StoryLoader.h"
#include "StoryRules.h"

namespace qh::storycheck {

std::vector<LoadProblem> storyLoadProblems(const std::filesystem::path& contentDir, LoadFor use)
{
    ProblemReport report;
    std::optional<Story> story = StoryLoader(contentDir, report).load();
    if (story) {
        for (const Character& c : story->characters)
            checkDuplicateIds(c, report);
        if (use == LoadFor::Game && !story->character("Tutorial") && !story->isUnusable("Tutorial"))
            report.add(Code::NoTutorial, story->scenarioListFile, SourcePos{1, 1}, "", "no character \"Tutorial\": a new story starts by befriending it");
    }
    std::string listFile = story ? story->scenarioListFile : "";
    std::vector<LoadProblem> out;
    for (const Problem& p : report.sorted()) {
        // Without a story the list itself could not be used, so errors of whatever code count as
        // blocking.
        bool list = !story && codeInfo(p.code).severity == Severity::Error;
        // A wrong type counts only with an empty where and in a .scro file.
        bool unreadable = p.code == Code::FileUnreadable || p.code == Code::JsonSyntax
            || (p.code == Code::WrongType && p.where.empty() && p.file.ends_with(".scro"));
        bool blocking = list || p.code == Code::MissingCharacterFile || p.code == Code::DuplicateIdx || p.code == Code::NoTutorial;
        if (blocking || unreadable)
            out.push_back({p, blocking});
    }
    return out;
}

} // namespace qh::storycheck
