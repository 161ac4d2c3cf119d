#pragma once

#include "ProblemReport.h"

#include <filesystem>
#include <vector>

namespace qh::storycheck {

// What keeps a story folder from playing as written, in the checker's words: a scenario list or
// listed scenario file that is missing or cannot be read, and two messages of one character that
// share an idx (the game would answer one message with another's reply). Nothing else: every
// other problem still lets the story load. The game refuses such a folder; the story player and
// the explorer print these lines before anything else.
struct LoadProblem {
    Problem problem;
    // The story cannot be loaded past it at all (no list, a listed file missing, a duplicate idx);
    // otherwise only the file's character is lost.
    bool blocking = false;
};

enum class LoadFor { Tools, Game };

// For the game a story without a "Tutorial" character cannot start either: the login befriends
// it first. The tools play such a story (with a friend of the script's choice).
std::vector<LoadProblem> storyLoadProblems(const std::filesystem::path& contentDir, LoadFor use = LoadFor::Tools);

} // namespace qh::storycheck
