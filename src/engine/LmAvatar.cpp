/*
 * Builds one character from its JSON content, finds its messages by id, label or hint group, and
 * saves and restores its progress. The constructor reads the profile and messages, then indexes
 * the messages by their position in the list, so the lookups hold only while that list keeps its
 * order. Progress is written either to a dictionary or directly as text, and both saved forms load
 * through one shared routine. After a save, markSaved() takes a snapshot that
 * savedFieldsUnchanged() later compares with the live fields to tell whether the character must be
 * written again.
 */
#include "engine/LmAvatar.h"

#include "engine/ContentReader.h"
#include "engine/SaveValues.h"
#include "engine/SaveTextWriter.h"
#include "engine/SavedRecord.h"
#include "platform/core/Array.h"
#include "platform/core/Dictionary.h"
#include "platform/core/String.h"
#include "platform/json/Node.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace qh {

LmAvatar::LmAvatar(const json::Node& root, ContentReader& reader)
{
    const json::Node* profileNode = reader.objectNode(root.find("profile"));
    const json::Node* body = reader.arrayNode(root.find("body"));
    // Members of the wrong type were counted above; a missing one counts here.
    if (!root.isObject() || !root.find("profile") || !root.find("body"))
        reader.countProblem();

    // Held back until the messages are read, because the first message decides which timer
    // receives it.
    int32_t wait = 0;
    if (profileNode) {
        const json::Node& p = *profileNode;
        name = reader.stringValue(p.find("name"));
        age = reader.stringValue(p.find("age"));
        proficon = reader.stringValue(p.find("proficon"));
        profinfo = reader.stringValue(p.find("profinfo"));
        profile = reader.stringValue(p.find("profile"));
        sex = reader.stringValue(p.find("sex"));
        scenario = reader.stringValue(p.find("scenario"));
        // A missing rarity reads as 1, as does chf below; the other numbers here fall back to 0.
        rarity = reader.intValue(p.find("rarity"), 1);
        cidx = reader.intValue(p.find("cidx"), 0);
        extraparam1 = reader.stringValue(p.find("extraparam1"));
        messageBg = reader.stringValue(p.find("messageBg"));
        profileBg = reader.stringValue(p.find("profileBg"));
        wait = reader.intValue(p.find("wait"), 0);
        chf = reader.intValue(p.find("chf"), 1);
        if (const json::Node* flags = reader.arrayNode(p.find("fg"))) {
            // Bounded by both sizes: a longer list is cut off, and a shorter one leaves the
            // remaining slots as they were.
            for (size_t i = 0; i < fg.size() && i < flags->size(); ++i)
                fg[i] = reader.intValue(flags->at(i), 0);
        }
    }

    if (body) {
        messages.reserve(body->size());
        for (const json::Node& element : body->children())
            messages.push_back(makeRef<LmMessage>(element, reader));
    }
    // First message in file order wins for both lookups. Labels are views into the messages,
    // which the character keeps. Ids up to twice the count go in a table sized to the largest.
    const size_t tableLimit = messages.size() * 2 + 16;
    // The table ends at the largest id below the limit. With 10 messages the limit is 36: ids 0 to
    // 9 and 500 give a table of 10 slots, and 500 goes to the map, so one stray large id cannot
    // inflate the table.
    size_t tableSize = 0;
    for (const auto& message : messages) {
        if (message->idx >= 0 && static_cast<size_t>(message->idx) < tableLimit)
            tableSize = std::max(tableSize, static_cast<size_t>(message->idx) + 1);
    }
    // -1 marks an id that no message has.
    m_positionById.assign(tableSize, -1);
    for (size_t position = 0; position < messages.size(); ++position) {
        const LmMessage& message = *messages[position];
        // Must be the same test as in the sizing loop, or an id could index past the table.
        if (message.idx >= 0 && static_cast<size_t>(message.idx) < tableLimit) {
            if (m_positionById[static_cast<size_t>(message.idx)] < 0)
                m_positionById[static_cast<size_t>(message.idx)] = static_cast<int32_t>(position);
        } else if (message.idx != -1) {
            // Takes large ids and negative ones other than -1; try_emplace leaves an earlier entry
            // alone, so a duplicate id keeps its first message. Messages with id -1 are not
            // indexed at all.
            m_byIdx.try_emplace(message.idx, position);
        }
        if (message.label().empty()) {
            if (m_firstUnlabelled < 0)
                m_firstUnlabelled = static_cast<int32_t>(position);
        } else {
            m_byLabel.try_emplace(std::string_view(message.label()), position);
        }
    }

    // Until the story starts these fields hold the delay to the first entry.
    if (wait > 0 && !messages.empty()) {
        // With a wait of 60 and a wall message first, nextwalltime becomes 60 and nextposttime
        // keeps its initial value. A wait of zero or less changes neither.
        if (messages.front()->wall)
            nextwalltime = wait;
        else
            nextposttime = wait;
    }
}

// Returns a pointer that the messages list owns, or null when no message has the id.
LmMessage* LmAvatar::getMessage(int32_t idx) const
{
    if (idx >= 0 && static_cast<size_t>(idx) < m_positionById.size()) {
        int32_t position = m_positionById[static_cast<size_t>(idx)];
        return position < 0 ? nullptr : messages[static_cast<size_t>(position)].get();
    }
    if (idx == -1)
        return nullptr;
    // An id past the table but below the constructor's limit also ends up here and is simply not
    // found.
    auto found = m_byIdx.find(idx);
    return found == m_byIdx.end() ? nullptr : messages[found->second].get();
}

// An empty label is a valid request: it gives the first message without a label, or null when all
// have one.
LmMessage* LmAvatar::getMessageByLabel(std::string_view label) const
{
    if (label.empty())
        return m_firstUnlabelled < 0 ? nullptr : messages[static_cast<size_t>(m_firstUnlabelled)].get();
    auto found = m_byLabel.find(label);
    return found == m_byLabel.end() ? nullptr : messages[found->second].get();
}

// Scans all messages and returns the matches in file order. An empty group matches the messages
// that have no hint id.
std::vector<RefPtr<LmMessage>> LmAvatar::findHintMessage(std::string_view group) const
{
    std::vector<RefPtr<LmMessage>> hints;
    for (const auto& message : messages) {
        if (message->hintid() == group)
            hints.push_back(message);
    }
    return hints;
}

// The bands include both ends: 199 gives 1, 200 gives 2, while 99 and 400 give 0.
int LmAvatar::getAvatarType() const
{
    if (cidx >= 100 && cidx <= 199)
        return 1;
    if (cidx >= 200 && cidx <= 299)
        return 2;
    if (cidx >= 300 && cidx <= 399)
        return 3;
    return 0;
}

// A listed flag that was not a number was read as 0, so asking for 0 matches it.
bool LmAvatar::isExistFlag(int32_t flag) const
{
    return fg[0] == flag || fg[1] == flag || fg[2] == flag;
}

void LmAvatar::makeSaveData(Dictionary& out) const
{
    // Written only when set, because loading tests just for the member's presence: a stored "0"
    // would load as true. The same holds for "new".
    if (pending)
        out.setString("pending", "1");
    if (isNew)
        out.setString("new", "1");
    out.setString("wparam", decimal(wparam));
    out.setString("mparam", decimal(mparam));
    out.setString("lastmsgid", decimal(lastmsgid));
    out.setString("nextmsgid", decimal(nextmsgid));
    out.setString("nextposttime", decimal(nextposttime));
    out.setString("lastposttime", decimal(lastposttime));
    out.setString("lastwallid", decimal(lastwallid));
    out.setString("nextwallid", decimal(nextwallid));
    out.setString("nextwalltime", decimal(nextwalltime));
    auto entries = Array::createWithCapacity(newsfeed.size());
    for (const auto& entry : newsfeed) {
        auto saved = Dictionary::create();
        entry->makeSaveData(*saved);
        entries->addObject(std::move(saved));
    }
    out.setObject(std::move(entries), "newsfeed");
}

// Must keep the same members and conditions as makeSaveData(), since loadRecord() reads the
// results of both.
void LmAvatar::appendSaveText(std::string& out) const
{
    SaveTextWriter w(out);
    w.beginObject();
    if (pending)
        w.string("pending", "1");
    if (isNew)
        w.string("new", "1");
    w.number("wparam", wparam);
    w.number("mparam", mparam);
    w.number("lastmsgid", lastmsgid);
    w.number("nextmsgid", nextmsgid);
    w.number("nextposttime", nextposttime);
    w.number("lastposttime", lastposttime);
    w.number("lastwallid", lastwallid);
    w.number("nextwallid", nextwallid);
    w.number("nextwalltime", nextwalltime);
    w.key("newsfeed");
    out += '[';
    for (size_t i = 0; i < newsfeed.size(); ++i) {
        // The comma goes before each entry but the first, so an empty list gives [].
        if (i)
            out += ',';
        newsfeed[i]->appendSaveText(out);
    }
    out += ']';
    w.endObject();
}

// Version 0 means no snapshot was taken, which counts as changed. The marked entries may include
// ones that are not in this character's list.
bool LmAvatar::savedFieldsUnchanged(const std::vector<RefPtr<LmNewsFeed>>& marked) const
{
    // The size comparison also keeps the loop below within the snapshot.
    if (m_saved.version == 0 || m_saved.pending != pending || m_saved.isNew != isNew || m_saved.numbers != savedNumbers()
        || m_saved.entries.size() != newsfeed.size())
        return false;
    // The list is compared by its pointers; the entries themselves by their marks.
    for (size_t i = 0; i < newsfeed.size(); ++i) {
        if (m_saved.entries[i] != newsfeed[i].get())
            return false;
    }
    for (const auto& entry : marked) {
        size_t slot = entry->savedSlot(LmNewsFeed::SavedList::Chat);
        // A slot number alone proves nothing, as an entry from another list can carry the same
        // one; only the same pointer in that slot means this character's entry changed.
        if (slot < m_saved.entries.size() && m_saved.entries[slot] == entry.get())
            return false;
    }
#ifndef NDEBUG
    // A change without its mark would be lost.
    for (const auto& entry : newsfeed) {
        // No marked entry belongs to this list at this point, so any difference found here was
        // never marked.
        if (entry->changedSinceSaved() || !entry->savedFieldsUnchanged()) {
            std::fprintf(stderr, "LmAvatar: the entry %s:%d of %s changed without LmNewsFeed::markChanged(); the save would lose it\n",
                entry->aid.c_str(), entry->idx, scenario.c_str());
            std::abort();
        }
    }
#endif
    return true;
}

// Call it once the current state is saved, with a version other than 0.
void LmAvatar::markSaved(uint64_t version) const
{
    m_saved.pending = pending;
    m_saved.isNew = isNew;
    m_saved.numbers = savedNumbers();
    m_saved.entries.clear();
    m_saved.entries.reserve(newsfeed.size());
    for (size_t i = 0; i < newsfeed.size(); ++i) {
        m_saved.entries.push_back(newsfeed[i].get());
        // Gives the entry its index in the snapshot, which savedFieldsUnchanged() uses to find it
        // without a search.
        newsfeed[i]->markSavedAt(LmNewsFeed::SavedList::Chat, i);
    }
    m_saved.version = version;
}

void LmAvatar::loadData(const Dictionary& saved)
{
    loadRecord(SavedRecord::from(saved));
}

void LmAvatar::loadData(const json::Node& saved)
{
    loadRecord(SavedRecord::from(saved));
}

// The current numbers are passed as fallbacks, whereas pending and isNew are always overwritten
// and become false when absent.
void LmAvatar::loadRecord(const SavedRecord& saved)
{
    using Key = SavedRecord::Key;
    pending = saved[Key::Pending].present();
    isNew = saved[Key::New].present();
    wparam = saved[Key::Wparam].asInt(wparam);
    mparam = saved[Key::Mparam].asInt(mparam);
    lastmsgid = saved[Key::Lastmsgid].asInt(lastmsgid);
    nextmsgid = saved[Key::Nextmsgid].asInt(nextmsgid);
    nextposttime = saved[Key::Nextposttime].asTime(nextposttime);
    lastposttime = saved[Key::Lastposttime].asTime(lastposttime);
    lastwallid = saved[Key::Lastwallid].asInt(lastwallid);
    nextwallid = saved[Key::Nextwallid].asInt(nextwallid);
    nextwalltime = saved[Key::Nextwalltime].asTime(nextwalltime);
    // Saved entries go after those already in the list, so it must start empty to match what was
    // saved.
    newsfeed.reserve(newsfeed.size() + saved.newsfeedDictionaries().size() + saved.newsfeedNodes().size());
    for (const Dictionary* entry : saved.newsfeedDictionaries())
        newsfeed.push_back(makeRef<LmNewsFeed>(*entry));
    for (const json::Node* entry : saved.newsfeedNodes())
        newsfeed.push_back(makeRef<LmNewsFeed>(*entry));
}

} // namespace qh
