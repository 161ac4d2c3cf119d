#pragma once

#include <string>

namespace qh::story {

// The folders the engine reads and writes, as the game sets them at launch: the content folder
// on the resource search path, the save folder as the writable directory. Without a save folder
// a fresh temporary one is made and removed again with this object.
class StoryEnvironment {
public:
    // lang names a language layer (lang/<LANG>/ in the content folder) laid over it; empty for none.
    StoryEnvironment(const std::string& contentDir, const std::string& dataDir, const std::string& lang = {});
    ~StoryEnvironment();
    StoryEnvironment(const StoryEnvironment&) = delete;
    StoryEnvironment& operator=(const StoryEnvironment&) = delete;

    // False (with the reason) when the content folder has no scenario list or the save folder
    // cannot be made.
    bool ready(std::string& error) const;
    const std::string& dataDir() const { return m_dataDir; }

private:
    std::string m_contentDir;
    std::string m_dataDir;
    std::string m_temporary;
    std::string m_error;
};

} // namespace qh::story
