#pragma once

#include "engine/StoryState.h"
#include "platform/core/RefPtr.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qh {

class Dictionary;
class LmNewsFeed;
class Object;

// The profile's save text, written from where it changed on. The wall is most of the profile and
// changes at its end (a delivered post, an answered one moved to the top), so the save after a
// delivery writes the new entry and the few keys after the wall, whatever the wall's size. What
// is kept of the last save is where each wall entry's text starts in the file, not the text.
class ProfileSaveText {
public:
    struct Delta {
        bool changed = false;
        // The file's bytes from offset to its end.
        uint64_t offset = 0;
        std::string text;
    };

    // The profile's text (the wall standing where profile holds wallStandIn) as a change to the
    // file as the last build left it, when the file on disk is still that one (onDisk is the
    // version it was committed under); else whole.
    Delta build(const Dictionary& profile, const Object* wallStandIn, const NewsFeedList& wall, uint64_t onDisk);
    // The whole text; leaves what the last build kept alone.
    static std::string wholeText(const Dictionary& profile, const Object* wallStandIn, const NewsFeedList& wall);
    // The last build's text was saved under version.
    void committed(uint64_t version) { m_version = version; }
    // The next build writes the whole text.
    void forget();
    // The text up to the wall's first entry ("...\"newsfeed\":[") and from its end ("]...}");
    // without a wall in profile the head is empty and the tail is the whole text.
    static void splitAtWall(const Dictionary& profile, const Object* wallStandIn, std::string& head, std::string& tail);

private:
    struct Slot {
        RefPtr<LmNewsFeed> entry;
        uint64_t offset;
    };
    std::string m_head;
    std::string m_tail;
    std::vector<Slot> m_slots;
    uint64_t m_wallEnd = 0;
    uint64_t m_version = 0;
};

} // namespace qh
