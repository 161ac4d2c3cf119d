#include "engine/ProfileSaveText.h"

#include "engine/LmNewsFeed.h"
#include "foundation/DictionaryText.h"
#include "platform/core/Dictionary.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace qh {

void ProfileSaveText::splitAtWall(const Dictionary& profile, const Object* wallStandIn, std::string& head, std::string& tail)
{
    head = "{";
    tail.clear();
    bool afterWall = false;
    bool first = true;
    for (const auto& member : profile) {
        std::string& out = afterWall ? tail : head;
        if (member.value.get() == wallStandIn && member.key == "newsfeed" && !afterWall) {
            if (!first)
                head += ',';
            head += "\"newsfeed\":[";
            tail = "]";
            afterWall = true;
            first = false;
            continue;
        }
        if (!first)
            out += ',';
        first = false;
        outputObject(*member.value, member.key, out);
    }
    if (!afterWall) {
        // No wall in the profile (never the case once a save has run): the whole text is the head.
        tail = head + "}";
        // With a wall the head holds at least its opening brace, so an empty head tells callers
        // that there was none.
        head.clear();
        return;
    }
    tail += '}';
}

std::string ProfileSaveText::wholeText(const Dictionary& profile, const Object* wallStandIn, const NewsFeedList& wall)
{
    std::string head, tail;
    splitAtWall(profile, wallStandIn, head, tail);
    if (head.empty())
        return tail;
    std::string text = std::move(head);
    // A few hundred bytes an entry: one allocation for the usual wall.
    text.reserve(text.size() + wall.size() * 256 + tail.size());
    // Follows the posts written, not the position in the wall, so skipped entries leave no stray
    // comma.
    bool first = true;
    for (const auto& entry : wall) {
        if (!entry->isPost)
            continue;
        if (!first)
            text += ',';
        first = false;
        entry->appendSaveText(text);
    }
    return text + tail;
}

void ProfileSaveText::forget()
{
    m_version = 0;
    m_entries.clear();
    m_ends.clear();
    m_head.clear();
    m_tail.clear();
    m_wallEnd = 0;
}

size_t ProfileSaveText::firstChange(const NewsFeedList& wall, const NewsFeedList& marked) const
{
    // Comparing the pointers reads two arrays, not the entries: the cost of a save with one
    // change stays flat as the wall grows.
    const size_t common = std::min(wall.size(), m_entries.size());
    size_t first = 0;
    while (first < common && wall[first].get() == m_entries[first].get())
        ++first;
    for (const auto& entry : marked) {
        // The slot is where the entry was first written in the last build that wrote it; an
        // entry not found there is new to its place, which the comparison above found.
        size_t slot = entry->savedSlot(LmNewsFeed::SavedList::Wall);
        if (slot < first && m_entries[slot].get() == entry.get())
            first = slot;
    }
#ifndef NDEBUG
    // A change without its mark would be lost: every entry kept must still be as written.
    for (size_t i = 0; i < first; ++i) {
        const LmNewsFeed& entry = *wall[i];
        if (entry.isPost && (entry.changedSinceSaved() || !entry.savedFieldsUnchanged())) {
            std::fprintf(stderr, "ProfileSaveText: the wall entry %s:%d changed without LmNewsFeed::markChanged(); the save would lose it\n",
                entry.aid.c_str(), entry.idx);
            std::abort();
        }
    }
#endif
    return first;
}

void ProfileSaveText::writeFrom(size_t from, const NewsFeedList& wall, Delta& delta)
{
    m_entries.resize(from);
    m_ends.resize(from);
    m_entries.reserve(wall.size());
    m_ends.reserve(wall.size());
    const uint64_t start = delta.offset;
    delta.text.reserve(delta.text.size() + (wall.size() - from) * 256 + m_tail.size());
    for (size_t at = from; at < wall.size(); ++at) {
        const RefPtr<LmNewsFeed>& entry = wall[at];
        const uint64_t end = start + delta.text.size();
        m_entries.push_back(entry);
        m_ends.push_back(end);
        if (!entry->isPost)
            continue;
        if (end > m_head.size())
            delta.text += ',';
        entry->appendSaveText(delta.text);
        // An entry twice in the wall keeps its first place: a change to it is written from there.
        size_t slot = entry->savedSlot(LmNewsFeed::SavedList::Wall);
        if (!(slot < at && slot < m_entries.size() && m_entries[slot].get() == entry.get()))
            slot = at;
        entry->markSavedAt(LmNewsFeed::SavedList::Wall, slot);
    }
    m_wallEnd = start + delta.text.size();
}

ProfileSaveText::Delta ProfileSaveText::build(const Dictionary& profile, const Object* wallStandIn, const NewsFeedList& wall, uint64_t onDisk,
    const NewsFeedList& marked)
{
    std::string head, tail;
    splitAtWall(profile, wallStandIn, head, tail);
    Delta delta;
    delta.changed = true;
    if (head.empty() || onDisk == 0 || onDisk != m_version || head != m_head) {
        forget();
        if (head.empty()) {
            delta.text = std::move(tail);
            return delta;
        }
        m_head = head;
        m_tail = tail;
        delta.text = std::move(head);
        // The whole text is a change at offset 0 whose first bytes are the head.
        writeFrom(0, wall, delta);
        delta.text += tail;
        return delta;
    }

    const size_t first = firstChange(wall, marked);
    if (first == wall.size() && first == m_entries.size()) {
        if (tail == m_tail) {
            delta.changed = false;
            return delta;
        }
        delta.offset = m_wallEnd;
        m_tail = tail;
        delta.text = std::move(tail);
        return delta;
    }
    // Written from the end of the entries kept: the separator before the next one goes too, so
    // that a wall that lost entries ends right.
    delta.offset = first < m_ends.size() ? m_ends[first] : m_wallEnd;
    m_tail = tail;
    writeFrom(first, wall, delta);
    delta.text += tail;
    return delta;
}

} // namespace qh
