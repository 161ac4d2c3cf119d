/*
 * Loads a content folder, adds the duplicate-id check for each character, and filters the sorted
 * report down to load problems, each passed on with a mark for blocking or not.
 */
#include "StoryPreflight.h"

#include "StoryLoader.h"
#include "StoryRules.h"

namespace qh::storycheck {

std::vector<LoadProblem> storyLoadProblems(const std::filesystem::path& contentDir)
{
    ProblemReport report;
    std::optional<Story> story = StoryLoader(contentDir, report).load();
    if (story) {
        for (const Character& c : story->characters)
            checkDuplicateIds(c, report);
    }
    std::string listFile = story ? story->scenarioListFile : "";
    std::vector<LoadProblem> out;
    for (const Problem& p : report.sorted()) {
        // Without a story the scenario list itself was unusable, so every error blocks.
        bool list = !story && codeInfo(p.code).severity == Severity::Error;
        // A wrong type counts only when where is empty, so one bad member inside a .scro file is
        // left out.
        bool unreadable = p.code == Code::FileUnreadable || p.code == Code::JsonSyntax
            || (p.code == Code::WrongType && p.where.empty() && p.file.ends_with(".scro"));
        bool blocking = list || p.code == Code::MissingCharacterFile || p.code == Code::DuplicateIdx;
        if (blocking || unreadable)
            out.push_back({p, blocking});
    }
    return out;
}

} // namespace qh::storycheck
