#pragma once

#include "ProblemReport.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qh::storycheck {

struct ArtEntry {
    SourcePos pos;
    std::string file;
    std::string kind;
    std::string dir;
    int width = 0;
    int height = 0;
};

// Everything besides the scenario files that the story leans on: the artwork manifest, the images
// already drawn, the photo height table, the crowd-commenter table and the credits.
class AssetCatalog {
public:
    AssetCatalog(std::filesystem::path contentDir, std::filesystem::path artManifest, ProblemReport& report);

    // The game's own content, under which the story folder is played: images drawn there also
    // count as drawn, and a data file the folder lacks is taken from there (noted, not checked).
    void addDrawnImages(const std::filesystem::path& contentDir);
    void load();

    // The image can be shown: it is in the manifest, drawn under GameImages, or an atlas. Also
    // true for any image while the manifest cannot be read, which is reported once instead.
    bool imageKnown(const std::string& name) const;
    std::optional<std::string> closestImage(const std::string& name) const;
    const ArtEntry* art(const std::string& name) const;
    std::optional<int> listedPhotoHeight(const std::string& photo) const;
    size_t crowdCommenterCount() const { return m_crowdCount; }
    // The tables could be read; when not, checks that rely on them wait for the fix.
    bool photoHeightsUsable() const { return m_photoHeightsUsable; }
    bool crowdCommentersUsable() const { return m_crowdUsable; }
    // Records a use so that unused manifest entries can be reported at the end.
    void markUsed(const std::string& name) { m_used.insert(name); }
    void reportUnused();
    // Manifest pictures the story uses that are drawn neither in the folder nor in the game's own
    // content: the game would show nothing there.
    void reportUndrawn();

    const std::string& imginfoFile() const { return m_imginfoFile; }

private:
    void loadArtManifest();
    void scanImages(const std::filesystem::path& contentDir);
    void loadPhotoHeights();
    void loadCrowdCommenters();
    void checkCredits();
    // The data file in the story folder, else the game's own (with a note), else empty.
    std::filesystem::path dataFile(const std::string& name, const char* what);
    bool isGameFile(const std::filesystem::path& path) const;

    std::filesystem::path m_contentDir;
    std::filesystem::path m_artManifest;
    std::filesystem::path m_gameDir;
    std::string m_artFile;
    ProblemReport& m_report;
    std::map<std::string, ArtEntry> m_art;
    std::set<std::string> m_drawn;
    std::map<std::string, int> m_photoHeight;
    std::string m_imginfoFile = "GameData/imginfo.json";
    size_t m_crowdCount = 0;
    bool m_manifestBroken = false;
    bool m_photoHeightsUsable = false;
    bool m_crowdUsable = false;
    std::set<std::string> m_used;
};

} // namespace qh::storycheck
