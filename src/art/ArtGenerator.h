#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qh::art {

// One generated file; path is relative to the output root (for example "content/GameImages/parts1.png").
struct OutputFile {
    std::string path;
    std::vector<uint8_t> bytes;
};

struct GeneratorInputs {
    // Where the story's art manifest and the content server's start file are read.
    std::string sourceRoot;
};

// Draws every image of the game: the four atlases and their cut-out table, the stand-alone
// screen images, the story's pictures, the server's banners and the reviewers' contact sheets.
// Missing or broken inputs are logged and skipped; the rest is still produced.
std::vector<OutputFile> generateAll(const GeneratorInputs& inputs);

// The pictures a language layer draws anew, under content/lang/<lang>/GameImages/: the four
// atlases with their labels in the language (the layer's GameData/uitext.json) and the story
// pictures of the layer's manifest (art/story-art.json, the pictures whose texts are read).
std::vector<OutputFile> generateLanguage(const GeneratorInputs& inputs, const std::string& lang);
// Only one story folder's pictures, from its art/story-art.json, each at its place under the
// folder ("GameImages/icon/ada.png"). Empty with the reason in error when the manifest is missing
// or holds no usable entry.
std::vector<OutputFile> generateStoryPictures(const std::string& storyDir, std::string& error);

// Writes the files under outputRoot; false when any write failed.
bool writeOutputs(const std::string& outputRoot, const std::vector<OutputFile>& files);

} // namespace qh::art
