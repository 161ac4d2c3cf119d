#pragma once

#include "engine/StoryState.h"

#include <bitset>
#include <cstdint>
#include <vector>

namespace qh {
class LmSenario;
}

namespace qh::story {

// Everything of a story that play changes, copied out of the engine and back in: the progress
// of every character with its private entries, the wall, the lists, the flags, the counters and
// the clock. The explorer keeps one per state still to visit, so branches start from the same
// moment without reading files. Content (characters' messages) is never copied.
//
// Entries are shared between snapshots where the engine cannot change them any more: a reply
// only changes the newest chat entry of a character or a wall post not yet answered, and a
// delivery only the newest chat entry before it. Those few are copied on every restore; the
// rest go back into the engine as they are. Debug builds check that shared entries stay as
// they were.
class StorySnapshot {
public:
    // from: the snapshot the engine was restored from (its shared entries are shared again).
    static StorySnapshot capture(LmSenario& engine, int32_t now, const StorySnapshot* from = nullptr);
    // Puts the story back as captured (the engine must have the same characters).
    void restore(LmSenario& engine) const;
    int32_t now() const { return m_now; }

private:
    struct Character {
        int32_t wparam, mparam, lastmsgid, nextmsgid, nextposttime, lastposttime, lastwallid, nextwallid, nextwalltime;
        bool pending, isFriend, isNew;
        NewsFeedList newsfeed;
    };

    // Copies made for one capture or restore: which entry stands for which.
    using Copies = std::vector<std::pair<const LmNewsFeed*, RefPtr<LmNewsFeed>>>;

    bool sharesWallEntry(const LmNewsFeed* entry) const;
    NewsFeedList relink(const NewsFeedList& list, const Copies& copies) const;
    void checkShared() const;

    std::vector<Character> m_characters;
    NewsFeedList m_wall;
    NewsFeedList m_messageList;
    NotificationList m_notifications;
    AvatarList m_friends;
    std::bitset<kLabelFlagCount> m_flags;
    int m_tutorialProgress = 0, m_feedNum = 0, m_pendingNum = 0, m_msgNum = 0, m_notificationNum = 0;
    int32_t m_srtmx = 0;
    int32_t m_now = 0;
    // Entries that restore hands to the engine as they are: all chat entries but the newest of
    // each character, and the answered wall posts (their addresses, sorted).
    std::vector<const LmNewsFeed*> m_sharedWall;
    // Debug builds: what each shared entry looked like when it was kept.
    std::vector<std::pair<const LmNewsFeed*, uint64_t>> m_sharedLooks;
};

} // namespace qh::story
