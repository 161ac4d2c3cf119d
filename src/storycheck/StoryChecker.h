#pragma once

#include "ProblemReport.h"
#include "StoryModel.h"

#include <filesystem>
#include <optional>

namespace qh::storycheck {

struct CheckOptions {
    std::filesystem::path contentDir;
    // Defaults to contentDir/art/story-art.json.
    std::filesystem::path artManifest;
    // The game's own content, under which a story folder is played: images drawn there (the
    // interface, the crowd icons) count as drawn. Empty for none.
    std::filesystem::path gameContentDir = {};
};

struct CheckResult {
    ProblemReport report;
    std::optional<Story> story;
};

// Loads every content file of a story folder and runs all checks on it.
CheckResult checkStory(const CheckOptions& options);

} // namespace qh::storycheck
