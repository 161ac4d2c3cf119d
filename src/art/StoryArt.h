#pragma once

#include "Palette.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qh::art {

class Canvas;

// One picture the story asks for (content/art/story-art.json).
struct StoryArtEntry {
    std::string file;
    std::string kind;   // "icon", "profile_bg", "chat_bg", "photo", "gaya_icon"
    std::string dir;    // folder under content/GameImages/, may be empty
    std::string subject;
    std::string clue;
    int width = 0;
    int height = 0;
    std::vector<Colour> palette;

    // The palette colour at index, or fallback when the manifest gives fewer.
    Colour colour(size_t index, Colour fallback) const;
    // The texts quoted in the clue ('LIBRARY - CLOSED'), in order.
    std::vector<std::string> clueTexts() const;
    // Path below content/GameImages/.
    std::string relativePath() const;
};

// Reads the manifest. A missing or broken file, or a broken entry (unsafe name, no size,
// a size beyond 2048, a repeated file), gives one log line and is left out.
std::vector<StoryArtEntry> readStoryArt(const std::string& path);

// Draws the entry: a dedicated composition when we have one for its file, else a generic
// picture of its kind with the clue's texts shown large.
std::unique_ptr<Canvas> paintStoryArt(const StoryArtEntry& entry);

// Texts between single quotes; an apostrophe inside a word (keeper's) does not end a quote.
std::vector<std::string> quotedTexts(std::string_view text);

// A plain file name (letters, digits, "_", "-", "+", "."), never "." or "..", no folders.
bool isSafeFileName(const std::string& name);

// The dedicated compositions, keyed by file name; false when there is none for the entry.
bool paintDedicated(Canvas& canvas, const StoryArtEntry& entry);

} // namespace qh::art
