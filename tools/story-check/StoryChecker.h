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
};

struct CheckResult {
    ProblemReport report;
    std::optional<Story> story;
};

// Loads every content file of a story folder and runs all checks on it.
CheckResult checkStory(const CheckOptions& options);

} // namespace qh::storycheck
