/*
 * Compares a save folder with the current story and collects what no longer fits. run reads the
 * files and passes the profile to checkProfile and the others to checkCharacterFile; both send
 * their stored entries to checkEntry, and findings gather in m_problems in the order they are met.
 * The summary is written by checkProfile, so it is there only after run has read a profile.
 * Checking a profile also loads its flags into LabelFlags, which is called statically and not held
 * by this class.
 */
#include "SaveCheck.h"

#include "ReadableJson.h"

#include "engine/LabelFlags.h"
#include "engine/LmNewsFeed.h"
#include "engine/SaveValues.h"
#include "engine/SavedRecord.h"
#include "platform/core/Array.h"
#include "platform/core/String.h"

#include <set>

namespace qh::saveinspector {

namespace {

using storycheck::Character;
using storycheck::Message;

std::string named(const std::string& text)
{
    return "\"" + text + "\"";
}

// Both ends of the held range are included. These flags are left out of the orphan search in
// checkProfile, since no message needs to set them.
bool isFixedFlag(int flag)
{
    // Set by the game itself: the share, and the flags every story starts with.
    return flag == FLAG_ID_SHARE || (flag >= kHeldFlagFirst && flag <= kHeldFlagLast);
}

} // namespace

std::string SaveProblem::format() const
{
    const char* level = severity == Finding::Error ? "error" : severity == Finding::Warning ? "warning" : "note";
    // A finding about the whole folder has an empty file name and prints as ".", for example ".:
    // note: ...".
    return (file.empty() ? std::string(".") : file) + ": " + level + ": " + text;
}

// The story is kept by reference and must outlive this object; the folder path is kept by value.
SaveCheck::SaveCheck(const storycheck::Story& story, std::filesystem::path saveDir)
    : m_story(story)
    , m_dir(std::move(saveDir))
{
}

void SaveCheck::add(Finding severity, const std::string& file, std::string text)
{
    m_problems.push_back(SaveProblem{severity, file, std::move(text)});
}

std::vector<SaveProblem> SaveCheck::run()
{
    // Starts afresh, so a second run does not repeat the findings of the first.
    m_problems.clear();
    std::vector<std::string> names = SaveFolder::list(m_dir, Backups::Skip);
    std::set<std::string> saved;
    bool hasProfile = false;
    for (const std::string& name : names) {
        SaveFile file;
        std::string why;
        if (!SaveFolder::read(m_dir, name, file, why)) {
            add(Finding::Error, name, why + "; the game would treat the save as broken unless its backup reads");
            continue;
        }
        if (name == SaveFolder::kProfile) {
            hasProfile = true;
            checkProfile(file);
        } else {
            // Remembers which characters have a readable file, so that the loop over the story
            // below can name those without one. The opposite case, a file without a character, is
            // found in checkCharacterFile.
            saved.insert(SaveFolder::characterOf(name));
            checkCharacterFile(file);
        }
    }
    if (!hasProfile)
        add(Finding::Warning, SaveFolder::kProfile, "missing: the game starts a new story (the character files are read, the wall and flags are not)");
    for (const Character& c : m_story.characters) {
        if (!saved.count(c.profile.scenario))
            add(Finding::Note, c.profile.scenario + SaveFolder::kSuffix,
                "no save file for character " + named(c.profile.scenario) + ": a character new in this content starts from its beginning");
    }
    if (SaveFolder::hasInterruptedSave(m_dir))
        add(Finding::Note, "", "an interrupted save is waiting: the game completes it at its next start, so these files may change then");
    return m_problems;
}

void SaveCheck::checkProfile(const SaveFile& profile)
{
    const Dictionary& data = *profile.data;
    const std::string& file = profile.name;
    size_t friends = 0, entries = 0;
    if (auto* list = data.objectForKeyAs<Array>("friends")) {
        for (const auto& item : *list) {
            auto* id = objectCast<String>(item.get());
            if (!id)
                continue;
            // Counted before the lookup, so the summary includes friends whose character is gone.
            // Items that are not strings are neither counted nor reported.
            ++friends;
            if (!m_story.character(id->value()))
                add(Finding::Warning, file, "friend " + named(id->value()) + " is no longer a character; the friend list drops it");
        }
    }
    if (auto* wall = data.objectForKeyAs<Array>("newsfeed")) {
        // i is the position in the saved list and is used in the messages, while entries counts
        // only the dictionaries, so the two can differ when other items are mixed in.
        for (size_t i = 0; i < wall->count(); ++i) {
            if (auto* entry = wall->objectAtIndexAs<Dictionary>(i)) {
                ++entries;
                checkEntry(file, "wall entry " + std::to_string(i), *entry, true);
            }
        }
    }
    std::string flags = saveString(data, "lfg");
    // The missing key is tested first so that it gets its own message instead of one about the
    // length.
    if (!data.contains("lfg"))
        add(Finding::Warning, file, "no \"lfg\": every flag starts clear");
    else if (flags.size() != 500)
        add(Finding::Warning, file, "\"lfg\" has " + std::to_string(flags.size()) + " characters instead of 500");
    // The engine's own flag reader decides which flags count as set.
    LabelFlags::fromText(flags);
    std::set<int> setByStory;
    for (const Character& c : m_story.characters) {
        for (const Message& m : c.messages) {
            // Only numbers above 0 are taken as flags a message sets.
            if (m.labelno > 0)
                setByStory.insert(m.labelno);
        }
    }
    std::string orphans;
    // Position 0 of the 500 characters is not a flag, hence 1 to 499. If 17 and 40 are set,
    // neither is fixed and only 17 is set by a message, orphans becomes "40". All orphans go into
    // one finding.
    for (int flag = 1; flag <= 499; ++flag) {
        if (LabelFlags::isSet(flag) && !isFixedFlag(flag) && !setByStory.count(flag))
            orphans += (orphans.empty() ? "" : " ") + std::to_string(flag);
    }
    if (!orphans.empty())
        add(Finding::Warning, file, "flag(s) " + orphans + " are set, but no message sets them any more: gates and characters that wait for them now open for this player only");
    // 12 is the finished state: the summary words it as "done", while a 5 appears as "step 5".
    int tutorial = saveInt(data, "ttprg", 12);
    if (tutorial < 1 || tutorial > 12)
        add(Finding::Warning, file, "tutorial progress " + std::to_string(tutorial) + " is outside 1..12");
    if (!data.contains("version"))
        add(Finding::Note, file, "no \"version\": a save from before sort numbers; the game numbers the wall anew at its next start");
    // Gives a line such as "3 friends, 12 wall entries, tutorial done, flags set: 1 2 17".
    m_summary = std::to_string(friends) + " friends, " + std::to_string(entries) + " wall entries, tutorial "
        + (tutorial >= 12 ? std::string("done") : "step " + std::to_string(tutorial)) + ", flags set: " + flagSummary(flags);
}

void SaveCheck::checkCharacterFile(const SaveFile& file)
{
    std::string id = SaveFolder::characterOf(file.name);
    const Character* c = m_story.character(id);
    // Without the character there are no messages to compare with, so the rest of the file is not
    // examined.
    if (!c) {
        add(Finding::Warning, file.name, "character " + named(id) + " is no longer in the scenario list; the game ignores this file");
        return;
    }
    // Read as the engine reads a character file.
    SavedRecord record = SavedRecord::from(*file.data);
    using Key = SavedRecord::Key;
    // -1 stands for no message, and the checks below pass over it.
    int nextWall = record[Key::Nextwallid].asInt(-1), nextMessage = record[Key::Nextmsgid].asInt(-1);
    checkArmed(file.name, *c, "nextwallid", nextWall, true);
    checkArmed(file.name, *c, "nextmsgid", nextMessage, false);
    struct Last {
        const char* key;
        Key field;
        int next;
    };
    // Pairs each last message with the next one of the same channel. If message 40 is gone and
    // both lastmsgid and nextmsgid are 40, only the error from checkArmed appears; with nextmsgid
    // 41, lastmsgid 40 gets this warning.
    for (Last last : {Last{"lastwallid", Key::Lastwallid, nextWall}, Last{"lastmsgid", Key::Lastmsgid, nextMessage}}) {
        int idx = record[last.field].asInt(-1);
        // A channel at rest keeps its last message as the next one, reported once above.
        if (idx != -1 && idx != last.next && !c->byIdx(idx))
            add(Finding::Warning, file.name, std::string(last.key) + " " + std::to_string(idx) + ": " + named(id) + " has no message " + std::to_string(idx) + " any more");
    }
    if (auto* entries = file.data->objectForKeyAs<Array>("newsfeed")) {
        for (size_t i = 0; i < entries->count(); ++i) {
            if (auto* entry = entries->objectAtIndexAs<Dictionary>(i))
                checkEntry(file.name, "private entry " + std::to_string(i), *entry, false);
        }
    }
}

// Checks the message a channel is waiting at. wall tells which channel the index was saved for,
// and key is only used in the text. Both findings are errors, whereas a stale last message or a
// stale entry is a warning.
void SaveCheck::checkArmed(const std::string& file, const Character& c, const char* key, int idx, bool wall)
{
    if (idx == -1)
        return;
    const Message* m = c.byIdx(idx);
    std::string what = std::string(key) + " " + std::to_string(idx);
    if (!m) {
        add(Finding::Error, file, what + ": the message this channel is at no longer exists, so " + named(c.profile.scenario)
                + " never moves on there for this player");
        return;
    }
    // With nextwallid 12 and a message 12 that is now private, this reports that it is armed on
    // the wall channel.
    if (m->wall != wall)
        add(Finding::Error, file, what + ": message " + std::to_string(idx) + " is now " + (m->wall ? "a wall post" : "a private message")
                + ", but it is armed on the " + (wall ? "wall" : "private") + " channel");
}

// Checks one stored entry, with wall telling which list it came from. A missing character or
// message ends the check because the later tests need them; the last three tests are independent,
// so one entry can yield several findings.
void SaveCheck::checkEntry(const std::string& file, const std::string& where, const Dictionary& saved, bool wall)
{
    // The entry as the engine restores it.
    LmNewsFeed entry(saved);
    const Character* c = m_story.character(entry.aid);
    std::string what = where + " (" + named(entry.aid) + " idx " + std::to_string(entry.idx) + ")";
    if (!c) {
        add(Finding::Warning, file, what + ": character " + named(entry.aid) + " is no longer in the scenario list");
        return;
    }
    const Message* m = c->byIdx(entry.idx);
    if (!m) {
        add(Finding::Warning, file, what + ": the message no longer exists; the entry shows without its text, options or hints");
        return;
    }
    if (m->wall != wall)
        add(Finding::Warning, file, what + ": the message is now " + (m->wall ? "a wall post" : "a private message") + " but the save holds it "
                + (wall ? "on the wall" : "in the chat"));
    // The test for >= 0 comes before the cast, as a negative index would turn into a huge unsigned
    // number and be reported. With two options, 0 and 1 are accepted and 2 is reported. Entries
    // without an answer are left alone.
    if (entry.isAnswered && entry.selectIndex >= 0 && static_cast<size_t>(entry.selectIndex) >= m->select.size())
        add(Finding::Warning, file, what + ": the chosen option " + std::to_string(entry.selectIndex) + " no longer exists");
    // An empty dispaid names no other poster, so there is nothing to look up.
    if (!entry.dispaid.empty() && !m_story.character(entry.dispaid))
        add(Finding::Warning, file, what + ": shown as posted by " + named(entry.dispaid) + ", which is no longer a character");
}

} // namespace qh::saveinspector
