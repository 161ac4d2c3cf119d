#pragma once

#include <string>
#include <vector>

namespace qh {

// The resource layers of a story folder played over the game's own content, each under its
// language layer ("lang/<LANG>/" inside a content folder, mirroring its layout) when one is asked
// for and the folder has it. Topmost first, each ending with "/", no folder twice; an empty story
// folder or language leaves that layer out.
std::vector<std::string> contentLayerRoots(const std::string& storyDir, const std::string& gameDir,
    const std::string& lang = {});

// The language layer of a content folder: "<dir>/lang/<LANG>/".
std::string languageLayerOf(const std::string& contentDir, const std::string& lang);

// Language codes are short tags ("ja", "pt-BR"): letters, digits and '-' or '_', nothing that
// could climb out of the layer's folder.
bool isValidLanguageTag(const std::string& lang);

} // namespace qh
