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
    if (!options.gameContentDir.empty())
        assets.addDrawnImages(options.gameContentDir);
    assets.load();
    StoryLoader loader(options.contentDir, result.report);
    result.story = loader.load();
    if (!result.story)
        return result;
    const Story& story = *result.story;
    StoryRules rules(story, assets, result.report);
    rules.check();
    assets.reportUndrawn();
    // What the player can reach, and which artwork nothing uses, depend on every file: while one
    // cannot be read they would only repeat its problem as lost messages and unused images.
    if (!story.complete() || rules.namesUnlistedCharacter()) {
        std::string why = !story.complete() ? story.unusable.front().file + " cannot be used" : "a character it names is not in the scenario list";
        result.report.add(Code::ChecksSkipped, story.scenarioListFile, SourcePos{1, 1}, "",
            "reachability, gates, the ending and unused artwork are checked once the story is complete (" + why + ")");
        return result;
    }
    StoryFlow(story, result.report).check();
    assets.reportUnused();
    return result;
}

} // namespace qh::storycheck
