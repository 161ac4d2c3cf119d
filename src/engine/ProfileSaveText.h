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
    // version it was committed under); else whole. marked holds the entries changed since they
    // were written (LmNewsFeed::takeMarked()): the others are not looked at.
    Delta build(const Dictionary& profile, const Object* wallStandIn, const NewsFeedList& wall, uint64_t onDisk,
        const NewsFeedList& marked);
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
    // Where the wall last written differs from wall or holds a marked entry; its size when nowhere.
    size_t firstChange(const NewsFeedList& wall, const NewsFeedList& marked) const;
    // Writes the wall from position from on into delta, which starts at offset.
    void writeFrom(size_t from, const NewsFeedList& wall, Delta& delta);

    std::string m_head;
    std::string m_tail;
    // The wall as last written, position by position (synthetic rows included, so that it
    // compares with the wall as it is without reading the entries), and where the text of the
    // entries before each position ends.
    NewsFeedList m_entries;
    std::vector<uint64_t> m_ends;
    uint64_t m_wallEnd = 0;
    uint64_t m_version = 0;
};

} // namespace qh
