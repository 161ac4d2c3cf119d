// Save files: writing, reading at start-up, validation, deletion and reset.

#include "app/DeviceAccess.h"
#include "app/SocialAccountManager.h"
#include "engine/ContentReader.h"
#include "engine/LabelFlags.h"
#include "engine/LmSenario.h"
#include "engine/SaveValues.h"
#include "foundation/DictionaryText.h"
#include "platform/core/Log.h"
#include "platform/core/String.h"
#include "platform/json/Document.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/FileUtils.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace qh {

namespace {

// Keeps the game in one profile file and one file per character, each with a backup. A normal save
// stages the changed files in m_store and commits them together, or aborts and forgets what it
// knew of them. saveProfile, saveAvatar and backupSaveFile write outside that commit and must go
// through prepareWriteOutsideSave first. At start-up, checkProfileSaveFile loads the profile or
// its backup, and checkValidate repairs the loaded state. Versions held by m_store, m_profileText
// and the characters decide what may be skipped, so deletion and reset clear the profile's record
// too.
constexpr const char* kProfileName = "profile.svd";

void reportSaveFailure(const std::string& file)
{
    DeviceAccess::sendEvent("/login", "CRASH_SAVEDATA", file, "", 0);
}

// A wall entry's character and id; the views stay valid while the wall is not changed.
struct EntryKey {
    std::string_view aid;
    int32_t idx;
    bool operator==(const EntryKey&) const = default;
};

// Multiplies the character's hash by 31 and adds the id, so entries of one character with ids 4
// and 5 get different values. A negative id is taken as an unsigned 32-bit number: -1 adds
// 4294967295.
struct EntryKeyHash {
    size_t operator()(const EntryKey& key) const
    {
        return std::hash<std::string_view>()(key.aid) * 31 + static_cast<size_t>(static_cast<uint32_t>(key.idx));
    }
};

} // namespace

bool LmSenario::saveEncryption(const Dictionary* dictionary, const std::string& path)
{
    if (!dictionary)
        return false;
    std::string text;
    outputDictionary(*dictionary, text);
    return SaveStore::writeScrambled(path, text);
}

// Returns null when the file cannot be read, is not valid JSON, or holds something other than a
// dictionary at its root. Callers cannot tell these cases apart.
RefPtr<Dictionary> LmSenario::readEncryption(const std::string& path)
{
    auto text = SaveStore::readScrambled(path);
    if (!text)
        return nullptr;
    RefPtr<Object> parsed = JSONObjectWithString(std::string_view(*text));
    if (!objectCast<Dictionary>(parsed))
        return nullptr;
    return RefPtr<Dictionary>(static_cast<Dictionary*>(parsed.get()));
}

// Copies the live state into the profile dictionary and must run before any profile text is built.
// Without withWall, the stored wall list is left as it is.
void LmSenario::setProfileKeys(bool withWall)
{
    if (!_savedataProfile_)
        _savedataProfile_ = Dictionary::create();
    Dictionary& profile = *_savedataProfile_;
    if (withWall) {
        // Stored again, so the key moves to the end as every save does.
        if (!m_wallList)
            m_wallList = Array::create();
        profile.setObject(m_wallList, "newsfeed");
    }
    auto friends = Array::create();
    for (const auto& avatar : _friends_) {
        if (avatar->isFriend)
            friends->addObject(String::create(avatar->scenario));
    }
    profile.setObject(std::move(friends), "friends");
    profile.setString("lfg", LabelFlags::toText());
    // The dictionary is reused from save to save, so a finished tutorial must remove its key or
    // the old step would be written again.
    if (_tutorialProgress_ != kTutorialFinished)
        profile.setString("ttprg", decimal(_tutorialProgress_));
    else
        profile.removeObjectForKey("ttprg");
    if (_reset_ > 0)
        profile.setString("reset", decimal(_reset_));
    if (srtmx > 0)
        profile.setString("srtmx", decimal(srtmx));
    profile.setString("version", DeviceAccess::getGameVersion());
}

// Joins the current profile keys with the wall text of the last save, so saveProfile does not
// write wall changes that save has yet to store. An empty head means there is nothing to join, and
// the tail is the whole text.
std::string LmSenario::profileText()
{
    std::string head, tail;
    ProfileSaveText::splitAtWall(*_savedataProfile_, m_wallList.get(), head, tail);
    if (head.empty())
        return tail;
    return head + lastSavedWallText() + tail;
}

// The reserved size is only an estimate: 100 entries ask for 26112 bytes, and longer text still
// fits by growing.
std::string LmSenario::avatarText(const LmAvatar& avatar) const
{
    std::string text;
    // Entries write a few hundred bytes each: one allocation for the usual file.
    text.reserve(512 + avatar.newsfeed.size() * 256);
    avatar.appendSaveText(text);
    return text;
}

// Must succeed before a file is written directly. When the checkpoint fails, nothing is forgotten
// and callers leave the file alone.
bool LmSenario::prepareWriteOutsideSave(const std::string& name)
{
    // The journal may still continue the files: replayed over a file written another way it
    // would spoil it.
    if (!m_store.checkpoint())
        return false;
    m_store.forget(name);
    return true;
}

// The text is built only after the store is ready, as && stops at the first failure. Either
// failure is reported and returned.
bool LmSenario::saveProfile()
{
    setProfileKeys(false);
    bool ok = prepareWriteOutsideSave(kProfileName) && SaveStore::writeScrambled(m_store.pathOf(kProfileName), profileText());
    if (!ok)
        reportSaveFailure(kProfileName);
    return ok;
}

bool LmSenario::saveAvatar(std::string_view id)
{
    LmAvatar* avatar = getAvatar(id);
    if (!avatar)
        return false;
    // The file is named after the character's scenario, not after the id passed in.
    std::string name = avatar->scenario + ".svd";
    bool ok = prepareWriteOutsideSave(name) && SaveStore::writeScrambled(m_store.pathOf(name), avatarText(*avatar));
    if (!ok)
        reportSaveFailure(name);
    return ok;
}

// Copies the raw bytes of each existing file without unscrambling them. Files that do not exist or
// cannot be read are skipped, and only the backup's name is forgotten by the store.
void LmSenario::backupSaveFile()
{
    auto copy = [&](const std::string& name) {
        std::string path = m_store.pathOf(name);
        if (!FileUtils::instance().isFileExist(path))
            return;
        auto bytes = FileUtils::instance().getStringFromFile(path);
        if (bytes && prepareWriteOutsideSave(name + SaveStore::kBackupSuffix))
            atomicReplaceFile(path + SaveStore::kBackupSuffix, *bytes);
    };
    copy(kProfileName);
    for (const auto& avatar : m_avatarList)
        copy(avatar->scenario + ".svd");
}

// Builds the complete text of every file, paired with its name, without writing any. The profile
// comes first, then the characters in list order.
std::vector<std::pair<std::string, std::string>> LmSenario::saveTexts()
{
    setProfileKeys(true);
    std::vector<std::pair<std::string, std::string>> texts;
    texts.reserve(m_avatarList.size() + 1);
    texts.emplace_back(kProfileName, ProfileSaveText::wholeText(*_savedataProfile_, m_wallList.get(), _newsfeeds_));
    for (const auto& avatar : m_avatarList)
        texts.emplace_back(avatar->scenario + ".svd", avatarText(*avatar));
    return texts;
}

void LmSenario::save()
{
    // A call made while a save is running returns at once, so it cannot disturb the files being
    // staged.
    if (saving)
        return;
    saving = true;
    m_store.begin();
    setProfileKeys(true);
    bool ok = true;
    // Only what changed since the last save is written: the profile from its first changed byte
    // on, the characters whose file would change. Each file and its backup go together; nothing,
    // backups included, is replaced unless every file was written.
    // The entries marked as changed since the last save: only they are looked at, whatever the
    // size of the story.
    const NewsFeedList marked = LmNewsFeed::takeMarked();
    ProfileSaveText::Delta profile = m_profileText.build(*_savedataProfile_, m_wallList.get(), _newsfeeds_, m_store.versionOf(kProfileName), marked);
    bool profileStaged = false;
    // An unchanged profile is not staged, and its record is then left as it was after the commit.
    if (profile.changed) {
        profileStaged = m_store.stageWithBackup(kProfileName, profile.offset, std::move(profile.text));
        if (!profileStaged) {
            reportSaveFailure(kProfileName);
            ok = false;
        }
    }
    std::vector<LmAvatar*> staged;
    for (const auto& avatar : m_avatarList) {
        std::string name = avatar->scenario + ".svd";
        // A character is skipped only if it has a saved version, the store still holds that same
        // version, and none of its saved fields changed. Version 0 never matches, so the file is
        // written.
        if (avatar->savedVersion() != 0 && avatar->savedVersion() == m_store.versionOf(name) && avatar->savedFieldsUnchanged(marked))
            continue;
        // Characters are written whole, from offset 0. A failure does not end the loop, so each
        // file that fails is reported, though one is enough to prevent the commit.
        if (m_store.stageWithBackup(name, 0, avatarText(*avatar))) {
            staged.push_back(avatar.get());
        } else {
            reportSaveFailure(name);
            ok = false;
        }
    }
    // A save that cannot be committed keeps the previous one, and says so as a failed file does.
    if (ok && !m_store.commit()) {
        reportSaveFailure(m_store.failedFile());
        ok = false;
    }
    if (ok) {
        if (profileStaged)
            m_profileText.committed(m_store.committedVersion());
        // Only characters staged in this save take the new version; skipped ones keep the version
        // their file was written with.
        for (LmAvatar* avatar : staged)
            avatar->markSaved(m_store.committedVersion());
    } else {
        // Nothing is known of what the files hold now: the next save writes them whole.
        m_store.abort();
        m_profileText.forget();
        for (const auto& avatar : m_avatarList)
            avatar->forgetSaved();
    }
    saving = false;
}

// Returns true when the profile or its backup was loaded. False has two meanings: the save was
// marked broken, or neither file exists, as on a first start, and nothing is marked.
bool LmSenario::checkProfileSaveFile()
{
    FileUtils& files = FileUtils::instance();
    const std::string primary = m_store.pathOf(kProfileName);
    const std::string backup = primary + SaveStore::kBackupSuffix;
    if (loadProfile(primary))
        return true;
    bool primaryExists = files.isFileExist(primary);
    if (files.isFileExist(backup)) {
        if (loadProfile(backup)) {
            logLine("LmSenario: %s cannot be read; its backup was loaded", kProfileName);
            return true;
        }
        logLine("LmSenario: %s and its backup cannot be read; the save is broken", kProfileName);
        markBroken(kProfileName);
        return false;
    }
    // Reached only without a backup, so a profile that exists here is one that failed to load.
    if (primaryExists) {
        logLine("LmSenario: %s cannot be read and has no backup; the save is broken", kProfileName);
        markBroken(kProfileName);
    }
    return false;
}

// Needs a loaded profile. Returns whether any character's story was started, not whether
// duplicates were removed.
bool LmSenario::checkValidate()
{
    if (!_savedataProfile_->contains("version")) {
        int32_t number = 0;
        // A profile without a version gets fresh sort numbers in list order: three entries become
        // 0, 1 and 2, and srtmx becomes 3. Each is marked so that the next save sees it.
        for (const auto& entry : _newsfeeds_) {
            entry->srt = number++;
            entry->markChanged();
        }
        srtmx = number;
        _savedataProfile_->setString("version", DeviceAccess::getGameVersion());
    }
    bool restarted = false;
    for (size_t i = 0; i < m_avatarList.size(); ++i) {
        // The loop goes by index and holds its own reference, so it does not depend on iterators
        // while startScenario runs.
        RefPtr<LmAvatar> avatar = m_avatarList[i];
        // All four ids at -1 mean that nothing was delivered and nothing is due in either channel,
        // so this friend's story would never begin by itself.
        if (avatar->isFriend && avatar->lastwallid == -1 && avatar->lastmsgid == -1 && avatar->nextmsgid == -1 && avatar->nextwallid == -1) {
            startScenario(avatar->scenario);
            restarted = true;
        }
    }
    // Runs after the restarts, so entries they put on the wall are checked as well.
    restoreOverlap();
    return restarted;
}

// Returns how many entries were removed. For a wall of A1, B2, A1, B2, A1, the group of A1 lists
// positions 2 and 4 and that of B2 position 3; they are reported in that order, and positions 0
// and 1 stay.
int LmSenario::restoreOverlap()
{
    if (_newsfeeds_.size() < 2)
        return 0;
    // Equal entries (character and id) keep the earliest; the removals are reported group by
    // group in the order of each group's first entry, then in wall order.
    struct Group {
        size_t first;
        std::vector<size_t> duplicates;
    };
    std::unordered_map<EntryKey, size_t, EntryKeyHash> groupOf;
    groupOf.reserve(_newsfeeds_.size());
    std::vector<Group> groups;
    for (size_t i = 0; i < _newsfeeds_.size(); ++i) {
        const LmNewsFeed& entry = *_newsfeeds_[i];
        // Banner rows share one id, so comparing them would remove all but the first of a
        // character.
        if (entry.idx == LmNewsFeed::kRowCodeBanner)
            continue;
        // The stored number is the index the new group gets from the push_back below, so the two
        // must stay in step.
        auto [found, inserted] = groupOf.try_emplace(EntryKey { entry.aid, entry.idx }, groups.size());
        if (inserted)
            groups.push_back({ i, {} });
        else
            groups[found->second].duplicates.push_back(i);
    }
    // Removals are only marked here, because erasing at once would shift the positions held in the
    // groups.
    std::vector<bool> removed(_newsfeeds_.size(), false);
    int count = 0;
    for (const auto& group : groups) {
        for (size_t position : group.duplicates) {
            const LmNewsFeed& entry = *_newsfeeds_[position];
            DeviceAccess::sendEvent("/login", "DUPLICATE_DELETE", entry.aid, decimal(entry.idx), 0);
            removed[position] = true;
            ++count;
        }
    }
    if (count == 0)
        return 0;
    NewsFeedList kept;
    kept.reserve(_newsfeeds_.size() - static_cast<size_t>(count));
    for (size_t i = 0; i < _newsfeeds_.size(); ++i) {
        // Moving the pointers keeps the remaining entries in their wall order.
        if (!removed[i])
            kept.push_back(std::move(_newsfeeds_[i]));
    }
    _newsfeeds_ = std::move(kept);
    return count;
}

// Clears the profile in memory, then removes each save file and its backup. The names come from
// the content files as well as the loaded characters, so files of characters that are not loaded
// are removed too.
void LmSenario::deleteSaveData()
{
    m_wallList = nullptr;
    m_profileText.forget();
    _savedataProfile_ = Dictionary::create();
    // Comes before the removals, so an interrupted save is not left to be continued over deleted
    // files.
    m_store.discardInterruptedSave();
    std::vector<std::string> names = { kProfileName };
    std::vector<std::string> ids;
    loadScenarioList(ids);
    FileUtils& files = FileUtils::instance();
    for (const auto& id : ids) {
        std::string path = files.fullPathForFilename(id + ".scro");
        if (!files.isFileExist(path))
            continue;
        auto text = files.getStringFromFile(path);
        if (!text)
            continue;
        json::Document document = json::Document::parse(*text);
        const json::Node* profile = document.ok() ? document.root().find("profile") : nullptr;
        const json::Node* scenario = profile ? profile->find("scenario") : nullptr;
        std::string value = scenario ? std::string(scenario->stringValue()) : std::string();
        // The value becomes a file name, so it must not be empty, start with a dot or contain a
        // slash. The name "profile" is left out because the list already starts with that file.
        if (!value.empty() && value.front() != '.' && value.find('/') == std::string::npos && value != "profile")
            names.push_back(value + ".svd");
    }
    // Covers loaded characters whose content file is absent or could not be parsed.
    for (const auto& avatar : m_avatarList)
        names.push_back(avatar->scenario + ".svd");
    for (const auto& name : names) {
        m_store.removeFile(name);
        m_store.removeFile(name + SaveStore::kBackupSuffix);
    }
    m_store.forgetWritten();
}

// Starts the game over with newly built characters and saves the result. Only the share flag
// survives, so it is read before the flags are cleared and set again after the held flags.
void LmSenario::reset()
{
    // A reset is an ordinary one unless the start-up marks it as forced by a broken save.
    wasReset = false;
    const bool shared = checkLabelFlag(FLAG_ID_SHARE);
    clearAvatars();
    clearDeliveredState();
    m_wallList = nullptr;
    m_profileText.forget();
    _savedataProfile_ = Dictionary::create();
    _savedataProfile_->setObject(Array::create(), "friends");
    LabelFlags::clearAll();
    _tutorialProgress_ = 1;

    std::vector<std::string> ids;
    loadScenarioList(ids);
    FileUtils& files = FileUtils::instance();
    for (const auto& id : ids) {
        // The first id without a content file ends the loop, so ids after it are not built.
        if (!files.isFileExist(files.fullPathForFilename(id + ".scro")))
            break;
        if (auto avatar = buildAvatar(id)) {
            registerAvatar(avatar);
            _friends_.push_back(avatar);
        }
    }
    LabelFlags::setHeldFlags();
    if (shared)
        LabelFlags::set(FLAG_ID_SHARE);
    // Set before save, so that setProfileKeys writes "reset" as 1 into the new profile.
    _reset_ = 1;
    save();
    SocialAccountManager::logout();
    saveBroken = false;
}

} // namespace qh
