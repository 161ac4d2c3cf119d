/*
 * Runs loading, rules and flow in turn over one shared report and returns it with the story.
 */
#include "StoryChecker.h"

#include "AssetCatalog.h"
#include "StoryFlow.h"
#include "StoryLoader.h"
#include "StoryRules.h"

namespace qh::storycheck {

CheckResult checkStory(const CheckOptions& options)
{
    CheckResult result;
    std::filesystem::path manifest = options.artManifest.empty() ? options.contentDir / "art" / "story-art.json" : options.artManifest;
    AssetCatalog assets(options.contentDir, manifest, result.report);
    assets.load();
    StoryLoader loader(options.contentDir, result.report);
    result.story = loader.load();
    // Without a story the rules never run, so reportUnused is skipped too; it would blame pictures
    // that no message was searched for.
    if (!result.story)
        return result;
    StoryRules(*result.story, assets, result.report).check();
    StoryFlow(*result.story, result.report).check();
    assets.reportUnused();
    return result;
}

} // namespace qh::storycheck
