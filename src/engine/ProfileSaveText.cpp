/*
 * Turns a profile into save text and, where it can, only into the part that differs from the last
 * build. splitAtWall gives the text on either side of the wall, and build compares these and the
 * wall's entries with what it kept. The kept state already describes the new text when build
 * returns, before it is written, so the caller must follow with committed once it is saved, or
 * forget if it is not.
 */
#include "engine/ProfileSaveText.h"

#include "engine/LmNewsFeed.h"
#include "foundation/DictionaryText.h"
#include "platform/core/Dictionary.h"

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
    m_slots.clear();
    m_head.clear();
    m_tail.clear();
    m_wallEnd = 0;
}

ProfileSaveText::Delta ProfileSaveText::build(const Dictionary& profile, const Object* wallStandIn, const NewsFeedList& wall, uint64_t onDisk)
{
    std::string head, tail;
    splitAtWall(profile, wallStandIn, head, tail);
    Delta delta;
    delta.changed = true;
    // A changed head shifts the bytes after it, so the kept offsets hold only for the same head on
    // the same committed file.
    if (head.empty() || onDisk == 0 || onDisk != m_version || head != m_head) {
        forget();
        if (head.empty()) {
            delta.text = std::move(tail);
            return delta;
        }
        m_head = head;
        m_slots.reserve(wall.size());
        delta.text = std::move(head);
        delta.text.reserve(delta.text.size() + wall.size() * 256 + tail.size());
        for (const auto& entry : wall) {
            if (!entry->isPost)
                continue;
            if (!m_slots.empty())
                delta.text += ',';
            m_slots.push_back({ entry, delta.text.size() });
            entry->appendSaveText(delta.text);
            entry->markSaved();
        }
        m_wallEnd = delta.text.size();
        m_tail = tail;
        delta.text += tail;
        return delta;
    }

    // The entries as saved, up to the first that moved, changed or is new.
    size_t kept = 0;
    size_t at = 0;
    for (; at < wall.size(); ++at) {
        const LmNewsFeed* entry = wall[at].get();
        if (!entry->isPost)
            continue;
        // Stops at the first mismatch because the text after it may start elsewhere.
        if (kept >= m_slots.size() || m_slots[kept].entry.get() != entry || !entry->savedFieldsUnchanged())
            break;
        ++kept;
    }
    // Both tests are needed: if the last of three saved posts was removed, the loop reaches the
    // wall's end with kept at 2, and the text must still be cut.
    if (at == wall.size() && kept == m_slots.size()) {
        if (tail == m_tail) {
            delta.changed = false;
            return delta;
        }
        delta.offset = m_wallEnd;
        m_tail = tail;
        delta.text = std::move(tail);
        return delta;
    }
    // Written from the end of the last entry kept: the separator before the next one goes too,
    // so that a wall that lost entries ends right.
    delta.offset = kept == 0 ? m_head.size() : kept < m_slots.size() ? m_slots[kept].offset - 1 : m_wallEnd;
    m_slots.resize(kept);
    for (; at < wall.size(); ++at) {
        const RefPtr<LmNewsFeed>& entry = wall[at];
        if (!entry->isPost)
            continue;
        if (!m_slots.empty())
            delta.text += ',';
        // Slots hold file offsets. With delta.offset 500 and a comma just added, the entry starts
        // at 501; a later cut before it goes to 501 - 1 = 500, the comma.
        m_slots.push_back({ entry, delta.offset + delta.text.size() });
        entry->appendSaveText(delta.text);
        entry->markSaved();
    }
    m_wallEnd = delta.offset + delta.text.size();
    m_tail = tail;
    delta.text += tail;
    return delta;
}

} // namespace qh
