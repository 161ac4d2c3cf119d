/*
 * Reads the story state that play changes into a value and writes it back later. capture and
 * restore work on the same two places: the engine object (characters, message list, srtmx) and the
 * global lists, flags and counters. Both handle the chats before the message list, because that
 * list points at chat entries and relink needs the pairs of old and new entries gathered on the
 * way. The snapshot passed as from decides which entries capture may keep by pointer instead of
 * copying. A field added to one of the two methods needs its counterpart in the other.
 */
#include "StorySnapshot.h"

#include "engine/LmSenario.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>

namespace qh::story {

namespace {

// An entry the engine may still change is copied. Heights are left to be measured again: the
// explorer never reads them.
RefPtr<LmNewsFeed> copyOf(const LmNewsFeed& e)
{
    // The constructor takes what identifies the entry, and the rest is carried over field by
    // field. A new field that play changes has to be added here, or it falls back to its default
    // on each copy.
    auto copy = makeRef<LmNewsFeed>(e.aid, e.idx, e.posttime, e.wparam, e.mparam, e.dispaid);
    copy->liked = e.liked;
    copy->isAnswered = e.isAnswered;
    copy->selectIndex = e.selectIndex;
    copy->selecttime = e.selecttime;
    copy->isRead = e.isRead;
    copy->readTime = e.readTime;
    copy->isPost = e.isPost;
    copy->setDinputText(e.dinputText());
    copy->isCorrect = e.isCorrect;
    copy->isLatest = e.isLatest;
    copy->editInputs() = e.inputs();
    copy->editInputTimes() = e.inputTimes();
    copy->visibleGayaCount = e.visibleGayaCount;
    copy->isHintEnd = e.isHintEnd;
    copy->hintNum = e.hintNum;
    copy->editHintTimes() = e.hintTimes();
    copy->srt = e.srt;
    copy->feedIndex = e.feedIndex;
    return copy;
}


// What the engine changes on an entry, folded into one number.
[[maybe_unused]] uint64_t lookOf(const LmNewsFeed& e)
{
    // Each step mixes in one value and then multiplies, so the order of the values matters too.
    // The input lists count by their length only.
    uint64_t h = 1469598103934665603ULL;
    for (long long value : { static_cast<long long>(e.idx), static_cast<long long>(e.posttime), static_cast<long long>(e.isAnswered),
             static_cast<long long>(e.selectIndex), static_cast<long long>(e.selecttime), static_cast<long long>(e.isRead),
             static_cast<long long>(e.isCorrect), static_cast<long long>(e.isLatest), static_cast<long long>(e.inputs().size()),
             static_cast<long long>(e.inputTimes().size()), static_cast<long long>(e.hintNum), static_cast<long long>(e.isHintEnd),
             static_cast<long long>(e.srt) })
        h = (h ^ static_cast<uint64_t>(value)) * 1099511628211ULL;
    return h;
}

} // namespace

bool StorySnapshot::sharesWallEntry(const LmNewsFeed* entry) const
{
    // Compares addresses, and relies on capture having sorted m_sharedWall.
    return std::binary_search(m_sharedWall.begin(), m_sharedWall.end(), entry);
}

NewsFeedList StorySnapshot::relink(const NewsFeedList& list, const Copies& copies) const
{
    // The message list holds entries of the chats: the copies made for them, or shared ones.
    NewsFeedList out;
    out.reserve(list.size());
    for (const auto& entry : list) {
        // An entry without a pair stays the same pointer. That is right for shared entries, which
        // were never copied and so have no pair.
        auto it = std::find_if(copies.begin(), copies.end(), [&](const auto& copy) { return copy.first == entry.get(); });
        out.push_back(it != copies.end() ? it->second : entry);
    }
    return out;
}

StorySnapshot StorySnapshot::capture(LmSenario& engine, int32_t now, const StorySnapshot* from)
{
    StorySnapshot s;
    Copies kept;
    const auto& avatars = engine.avatarList();
    s.m_characters.reserve(avatars.size());
    for (size_t c = 0; c < avatars.size(); ++c) {
        const LmAvatar& a = *avatars[c];
        // The chat entries the source shares are still first in the chat, untouched.
        const NewsFeedList* sourceChat = from && c < from->m_characters.size() ? &from->m_characters[c].newsfeed : nullptr;
        // A source chat of 5 entries shares indexes 0 to 3; the fifth was replaced by a copy on
        // restore. An empty chat is tested first, since size() - 1 would wrap round to a huge
        // number.
        const size_t shared = sourceChat && !sourceChat->empty() ? sourceChat->size() - 1 : 0;
        NewsFeedList chat;
        chat.reserve(a.newsfeed.size());
        for (size_t i = 0; i < a.newsfeed.size(); ++i) {
            const RefPtr<LmNewsFeed>& entry = a.newsfeed[i];
            // Being at the same index is not enough. The pointers must match as well, so a chat
            // that did not come from this source is simply copied.
            if (i < shared && (*sourceChat)[i].get() == entry.get()) {
                chat.push_back(entry);
            } else {
                chat.push_back(copyOf(*entry));
                kept.emplace_back(entry.get(), chat.back());
            }
        }
        // The values follow the field order of Character. Nine integers and three bools stand in a
        // row, so two swapped neighbours would still compile.
        s.m_characters.push_back({ a.wparam, a.mparam, a.lastmsgid, a.nextmsgid, a.nextposttime, a.lastposttime, a.lastwallid, a.nextwallid,
            a.nextwalltime, a.pending, a.isFriend, a.isNew, std::move(chat) });
    }
    s.m_wall.reserve(_newsfeeds_.size());
    for (const auto& entry : _newsfeeds_) {
        // A post answered since the source was taken is copied once more here and then joins
        // m_sharedWall. Snapshots captured after restoring this one keep that copy by pointer.
        s.m_wall.push_back(from && from->sharesWallEntry(entry.get()) ? entry : copyOf(*entry));
        // An answered post takes no more replies.
        if (s.m_wall.back()->isAnswered)
            s.m_sharedWall.push_back(s.m_wall.back().get());
    }
    std::sort(s.m_sharedWall.begin(), s.m_sharedWall.end());
    s.m_messageList = s.relink(engine.messageList(), kept);
    s.m_notifications = _notifications_;
    s.m_friends = _friends_;
    // Only zero or not zero is kept; restore writes a set flag back as 1.
    for (int flag = 0; flag < kLabelFlagCount; ++flag)
        s.m_flags[static_cast<size_t>(flag)] = _lfg_[static_cast<size_t>(flag)] != 0;
    s.m_tutorialProgress = _tutorialProgress_;
    s.m_feedNum = _feedNum_;
    s.m_pendingNum = _pendingNum_;
    s.m_msgNum = _msgNum_;
    s.m_notificationNum = _notificationNum_;
    s.m_srtmx = engine.srtmx;
    // restore does not set a clock. The caller has to take the time from now().
    s.m_now = now;
#ifndef NDEBUG
    for (const auto& character : s.m_characters) {
        // Written as i + 1 < size so that an empty chat gives no round at all, and the newest
        // entry is left out.
        for (size_t i = 0; i + 1 < character.newsfeed.size(); ++i)
            s.m_sharedLooks.emplace_back(character.newsfeed[i].get(), lookOf(*character.newsfeed[i]));
    }
    for (const LmNewsFeed* entry : s.m_sharedWall)
        s.m_sharedLooks.emplace_back(entry, lookOf(*entry));
#endif
    return s;
}

void StorySnapshot::checkShared() const
{
#ifndef NDEBUG
    // The plain pointers stay valid because m_characters and m_wall hold references to the same
    // entries.
    for (const auto& [entry, look] : m_sharedLooks) {
        if (lookOf(*entry) != look) {
            std::fprintf(stderr, "StorySnapshot: the engine changed an entry it shares (%s:%d); sharing it is no longer safe\n", entry->aid.c_str(),
                entry->idx);
            std::abort();
        }
    }
#endif
}

void StorySnapshot::restore(LmSenario& engine) const
{
    // Comes before the first write, while the engine still holds the state that play left behind.
    checkShared();
    Copies copies;
    const auto& avatars = engine.avatarList();
    for (size_t i = 0; i < avatars.size() && i < m_characters.size(); ++i) {
        LmAvatar& a = *avatars[i];
        const Character& c = m_characters[i];
        a.wparam = c.wparam;
        a.mparam = c.mparam;
        a.lastmsgid = c.lastmsgid;
        a.nextmsgid = c.nextmsgid;
        a.nextposttime = c.nextposttime;
        a.lastposttime = c.lastposttime;
        a.lastwallid = c.lastwallid;
        a.nextwallid = c.nextwallid;
        a.nextwalltime = c.nextwalltime;
        a.pending = c.pending;
        a.isFriend = c.isFriend;
        a.isNew = c.isNew;
        a.newsfeed = c.newsfeed;
        // The newest entry takes the replies and loses its "newest" mark at the next delivery.
        if (!a.newsfeed.empty()) {
            // Play then changes this copy and not the snapshot's own entry, so the same snapshot
            // can be restored again and again.
            a.newsfeed.back() = copyOf(*c.newsfeed.back());
            copies.emplace_back(c.newsfeed.back().get(), a.newsfeed.back());
        }
    }
    _newsfeeds_.clear();
    _newsfeeds_.reserve(m_wall.size());
    // Posts still open are copied for the same reason as the newest chat entry.
    for (const auto& entry : m_wall)
        _newsfeeds_.push_back(entry->isAnswered ? entry : copyOf(*entry));
    // Needs the pairs from the chat loop above. Without them the list would point at the
    // snapshot's newest entries while the chats hold the copies, and a reply would show in only
    // one of the two.
    engine.messageList() = relink(m_messageList, copies);
    _notifications_ = m_notifications;
    _friends_ = m_friends;
    for (int flag = 0; flag < kLabelFlagCount; ++flag)
        _lfg_[static_cast<size_t>(flag)] = m_flags[static_cast<size_t>(flag)] ? 1 : 0;
    _tutorialProgress_ = m_tutorialProgress;
    _feedNum_ = m_feedNum;
    _pendingNum_ = m_pendingNum;
    _msgNum_ = m_msgNum;
    _notificationNum_ = m_notificationNum;
    engine.srtmx = m_srtmx;
}

} // namespace qh::story
