/*
 * Builds the story engine and loads its saved state. getInstance creates the object and then runs
 * construct, which recovers the save store, reads the profile, and builds, registers and restores
 * one character after another. A save that cannot be read sets saveBroken and ends construct
 * early, so the lists may be half filled and that flag has to be looked at before they are used.
 * initNewsFeedSetting is a separate step after construction: it gives the loaded wall entries
 * their notifications, heights and unread counts, then runs the first check. The lists and badge
 * counters filled here are the ones the delivery code goes on changing.
 */
#include "engine/LmSenario.h"

#include "engine/CellHeightMeter.h"
#include "engine/ContentReader.h"
#include "engine/LabelFlags.h"
#include "engine/SaveValues.h"
#include "foundation/DictionaryText.h"
#include "platform/core/Log.h"
#include "platform/core/String.h"
#include "platform/json/Document.h"
#include "platform/storage/FileUtils.h"

#include <algorithm>
#include <unordered_set>

namespace qh {

LmSenario* LmSenario::s_instance = nullptr;

namespace {

constexpr const char* kScenarioListName = "scenariolist";
constexpr const char* kScenarioSuffix = ".scro";

// A character id names its save file: it must stay a plain file name of the writable directory.
bool isUsableAid(std::string_view id)
{
    // "profile" is refused because restoreAvatar appends ".svd" to the id, and profile.svd is the
    // player's own profile. The leading dot rules out "..", and an empty id would leave only the
    // suffix as a name.
    if (id.empty() || id.front() == '.' || id == "profile")
        return false;
    for (char c : id) {
        if (c == '/' || c == '\\' || c == '\0')
            return false;
    }
    return true;
}

} // namespace

LmSenario* LmSenario::getInstance()
{
    if (!s_instance) {
        // The pointer is set before construct runs, so code reached from construct that asks for
        // the instance gets this object instead of building a second one.
        s_instance = new LmSenario;
        s_instance->construct();
    }
    return s_instance;
}

void LmSenario::deleteInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

bool LmSenario::hasInstance()
{
    return s_instance != nullptr;
}

// Only sets up empty containers and the store. Loading is left to construct, which getInstance
// calls once s_instance is set.
LmSenario::LmSenario()
    : m_avatars(Dictionary::create())
    , m_store(FileUtils::instance().getWritablePath())
{
}

LmSenario::~LmSenario()
{
    // What the journal holds goes into the files: an engine built after this one, or anyone
    // else, finds the saves whole without it.
    m_store.checkpoint();
}

std::vector<int> LmSenario::characterIndices() const
{
    std::vector<int> indices;
    for (const Dictionary::Entry& entry : *m_avatars) {
        if (const LmAvatar* avatar = objectCast<LmAvatar>(entry.value.get()))
            indices.push_back(avatar->cidx);
    }
    return indices;
}

void LmSenario::loadScenarioList(std::vector<std::string>& ids) const
{
    FileUtils& files = FileUtils::instance();
    // A list in the writable directory wins; the name is resolved through fullPathForFilename only
    // when there is none.
    std::string path = files.getWritablePath() + kScenarioListName;
    if (!files.isFileExist(path))
        path = files.fullPathForFilename(kScenarioListName);
    auto text = files.getStringFromFile(path);
    if (!text) {
        logLine("LmSenario: no scenario list \"%s\"", kScenarioListName);
        return;
    }
    // The document refers into the text, so the text must outlive it. The ids are copied into
    // strings of their own and stay valid after both are gone.
    json::Document document = json::Document::parse(*text);
    if (!document.ok() || !document.root().isArray()) {
        logLine("LmSenario: the scenario list is not a JSON array of ids%s%s", document.ok() ? "" : ": ",
            document.ok() ? "" : document.error()->describe().c_str());
        return;
    }
    int skipped = 0;
    for (const json::Node& element : document.root().children()) {
        if (element.isString())
            ids.emplace_back(element.stringValue());
        else
            ++skipped;
    }
    if (skipped)
        logLine("LmSenario: the scenario list holds %d entries that are not ids", skipped);
}

// The listed id only picks the file. The avatar goes by the "scenario" value read from that file,
// which becomes its key and its save name, so that value is the one checked before the avatar is
// handed out.
RefPtr<LmAvatar> LmSenario::buildAvatar(const std::string& id) const
{
    FileUtils& files = FileUtils::instance();
    std::string path = files.fullPathForFilename(id + kScenarioSuffix);
    auto text = files.getStringFromFile(path);
    if (!text) {
        // A listed character without a scenario file is left out quietly.
        if (files.isFileExist(path))
            logLine("LmSenario: cannot read the scenario file of %s", id.c_str());
        return nullptr;
    }
    json::Document document = json::Document::parse(*text);
    if (!document.ok()) {
        logLine("LmSenario: the scenario file of %s is not JSON: %s", id.c_str(), document.error()->describe().c_str());
        return nullptr;
    }
    // The file's size bounds what its texts and records take, give or take.
    ContentReader reader(id + kScenarioSuffix, text->size());
    auto avatar = makeRef<LmAvatar>(document.root(), reader);
    reader.finish();
    if (!isUsableAid(avatar->scenario)) {
        logLine("LmSenario: the scenario file of %s has an unusable \"scenario\" id; character skipped", id.c_str());
        return nullptr;
    }
    return avatar;
}

void LmSenario::registerAvatar(const RefPtr<LmAvatar>& avatar)
{
    // A second character with the same id replaces the first. The old one is taken out of the
    // vector as well, so that the dictionary and the vector keep naming the same objects;
    // registering A, B and then a new A leaves the vector as B, A.
    if (m_avatars->contains(avatar->scenario)) {
        auto position = std::find_if(m_avatarList.begin(), m_avatarList.end(),
            [&](const RefPtr<LmAvatar>& other) { return other->scenario == avatar->scenario; });
        if (position != m_avatarList.end())
            m_avatarList.erase(position);
    }
    m_avatars->setObject(avatar, avatar->scenario);
    m_avatarList.push_back(avatar);
}

void LmSenario::clearAvatars()
{
    m_avatars->removeAllObjects();
    m_avatarList.clear();
}

LmAvatar* LmSenario::getAvatar(std::string_view id) const
{
    // The cast is unchecked: registerAvatar is what fills the dictionary, and it stores LmAvatar
    // objects. The pointer is borrowed, so callers that go on to change the story take a RefPtr
    // from it.
    return static_cast<LmAvatar*>(m_avatars->objectForKey(id));
}

void LmSenario::markBroken(std::string file)
{
    saveBroken = true;
    brokenFile = std::move(file);
}

void LmSenario::clearDeliveredState()
{
    m_messageList.clear();
    _newsfeeds_.clear();
    _friends_.clear();
    _notifications_.clear();
    _walls_.clear();
    // Loading only adds to the pending, feed and message counts, so without this reset a second
    // construction would count the same entries on top of the old totals.
    _pendingNum_ = 0;
    _notificationNum_ = 0;
    _feedNum_ = 0;
    _msgNum_ = 0;
}

void LmSenario::construct()
{
    // A rebuilt engine counts its badges afresh, as a new process would.
    clearDeliveredState();
    _wallpage_ = 0;
    _isProfileUpdate_ = false;
    _tutorialProgress_ = 1;
    _reset_ = 0;
    srtmx = 0;
    resetUpdateRequest();
    LabelFlags::clearAll();

    // Has to come before the first save file is read below, so that the profile and the character
    // saves are read from a recovered store.
    m_store.recover();
    m_wallList = nullptr;
    m_profileText.forget();
    std::unordered_set<std::string> friendIds;
    if (checkProfileSaveFile()) {
        if (auto* friends = _savedataProfile_->objectForKeyAs<Array>("friends")) {
            for (const auto& element : *friends) {
                if (auto* id = objectCast<String>(element.get()))
                    friendIds.insert(id->value());
            }
        }
        LabelFlags::fromText(saveString(*_savedataProfile_, "lfg"));
        // A profile without "ttprg" counts as a finished tutorial, while a player with no profile
        // at all keeps step 1 from above.
        _tutorialProgress_ = saveInt(*_savedataProfile_, "ttprg", kTutorialFinished);
        _reset_ = saveInt(*_savedataProfile_, "reset", 0);
        srtmx = saveInt(*_savedataProfile_, "srtmx", 0);
    } else {
        _savedataProfile_ = Dictionary::create();
        _savedataProfile_->setObject(Array::create(), "friends");
        // A broken profile stops here: the start-up deletes the saves and builds anew.
        if (saveBroken)
            return;
        LabelFlags::setHeldFlags();
    }

    std::vector<std::string> ids;
    loadScenarioList(ids);
    std::vector<RefPtr<LmAvatar>> others;
    for (const auto& listed : ids) {
        auto avatar = buildAvatar(listed);
        if (!avatar)
            continue;
        registerAvatar(avatar);
        // Adds the saved entries to the newsfeed, so it must run before the newsfeed is searched
        // for the character's line. False means a broken save: construct stops with the remaining
        // characters not loaded and the lists not sorted.
        if (!restoreAvatar(*avatar))
            return;
        // The character's line is its newest entry, hints aside: they never enter the list
        // while the story runs, so a reload must not put one there either.
        for (auto it = avatar->newsfeed.rbegin(); it != avatar->newsfeed.rend(); ++it) {
            const LmMessage* message = avatar->getMessage((*it)->idx);
            if (message && !message->hintid().empty())
                continue;
            m_messageList.push_back(*it);
            break;
        }
        if (friendIds.count(avatar->scenario)) {
            avatar->isFriend = true;
            // The profile lists the character as a friend, yet it is still marked as waiting. It
            // is started now and counted once in the pending badge.
            if (avatar->pending) {
                avatar->pending = false;
                startScenario(avatar->scenario);
                ++_pendingNum_;
            }
            _friends_.push_back(avatar);
        } else {
            others.push_back(avatar);
        }
    }
    // Friends come first and the others follow in list order, so _friends_ ends up holding both.
    // becomeFriend takes an index into this combined list.
    _friends_.insert(_friends_.end(), others.begin(), others.end());
    logLine("LmScenario::LmScenario friends add end");
    // The sort is stable, so entries with equal times keep the order in which their characters
    // were loaded.
    std::stable_sort(m_messageList.begin(), m_messageList.end(), messageListCompare);
    checkValidate();
}

// Returns false only when a save exists but neither the file nor its backup can be read. No save
// at all is a normal new character and returns true.
bool LmSenario::restoreAvatar(LmAvatar& avatar)
{
    const std::string name = avatar.scenario + ".svd";
    const std::string primary = m_store.pathOf(name);
    const std::string backup = primary + SaveStore::kBackupSuffix;
    FileUtils& files = FileUtils::instance();
    // Whether a file that did not read exists at all decides between a broken save and none.
    std::unique_ptr<LoadedFile> saved = readSaveFile(primary);
    if (!saved) {
        bool primaryExists = files.isFileExist(primary);
        saved = readSaveFile(backup);
        bool backupExists = saved || files.isFileExist(backup);
        if (!saved && (primaryExists || backupExists)) {
            logLine("LmSenario: %s and its backup cannot be read; the save is broken", name.c_str());
            markBroken(name);
            return false;
        }
        if (saved)
            logLine("LmSenario: %s cannot be read; its backup was loaded", name.c_str());
    }
    if (!saved)
        return true;

    // Entries the avatar already had before loading are left alone; the loop handles just those
    // that loadData appended.
    size_t firstRestored = avatar.newsfeed.size();
    int missing = 0;
    int32_t firstMissing = -1;
    avatar.loadData(saved->document.root());
    for (size_t i = firstRestored; i < avatar.newsfeed.size(); ++i) {
        LmNewsFeed& entry = *avatar.newsfeed[i];
        const LmMessage* message = avatar.getMessage(entry.idx);
        if (!message) {
            if (missing++ == 0)
                firstMissing = entry.idx;
            // An unread entry counts even though its message is gone, and openableUnreadMessages
            // counts such entries in the same way. The two must stay in step.
            if (!entry.isRead)
                ++_msgNum_;
            continue;
        }
        // The notice comes back only while the story waits for the player: the entry is
        // unanswered, its message has no wait and is not an end, and nothing is armed on the
        // private channel. With lastmsgid 7 and nextmsgid 8 the story is already moving on, so no
        // notice is made.
        if (!entry.isAnswered && message->wait == 0 && message->labelno() != FLAG_ID_WITHOUT_NOTICE && !message->end
            && entry.isHintEnd == 0 && avatar.lastmsgid == avatar.nextmsgid) {
            if (entry.dispaid.empty())
                _notifications_.push_back(makeRef<LmNotification>(entry.aid, LmNotification::TypeMessage, bool(entry.isRead), entry.posttime));
            else
                _notifications_.push_back(makeRef<LmNotification>(entry.aid, LmNotification::TypeMessage, bool(entry.isRead), entry.posttime, entry.dispaid));
        }
        // Only the width is fixed here. The height is handed over as a recipe on the next line
        // rather than as a number.
        entry.setCellSize(Size(CellHeightMeter::kRestoredWidth, 0));
        entry.setPendingHeight(CellHeightMeter::restoredPrivateRecipe(*message, entry));
        if (message->labelno() != FLAG_ID_WITHOUT_NOTICE && !entry.isRead)
            ++_msgNum_;
    }
    if (missing)
        m_warnings.warnOnce("LmSenario: %s holds %d %s of messages that are no longer in the scenario (the first: message %d), kept but "
                            "not shown",
            name.c_str(), missing, missing == 1 ? "entry" : "entries", firstMissing);
    return true;
}

void LmSenario::initNewsFeedSetting()
{
    int missing = 0;
    const LmNewsFeed* firstMissing = nullptr;
    for (const auto& entry : _newsfeeds_) {
        if (!entry->isPost)
            continue;
        LmAvatar* avatar = getAvatar(entry->aid);
        LmMessage* message = avatar ? avatar->getMessage(entry->idx) : nullptr;
        if (!message) {
            if (missing++ == 0)
                firstMissing = entry.get();
            continue;
        }
        addNotification(*message, *entry);
        entry->setPendingHeight(CellHeightMeter::cellHeightRecipe(*message, *entry));
        // Invisible messages are left out of the count, as deliverWall leaves them out.
        if (!entry->isRead && !message->isInvisible())
            ++_feedNum_;
    }
    if (missing)
        m_warnings.warnOnce("LmSenario: profile.svd holds %d wall %s of messages that are no longer in the story (the first: %s message %d), "
                            "kept but not shown",
            missing, missing == 1 ? "entry" : "entries", firstMissing->aid.c_str(), firstMissing->idx);
    logLine("LmScenario::LmScenario _newsfeeds_ end");
    sortNotifications();
    logLine("LmScenario::LmScenario sortNotifications end");
    checkAndAdvancedScenario();
    logLine("LmScenario::LmScenario checkAndAdvancedScenario end");
}

std::unique_ptr<LmSenario::LoadedFile> LmSenario::readSaveFile(const std::string& path)
{
    auto text = SaveStore::readScrambled(path);
    if (!text)
        return nullptr;
    auto loaded = std::make_unique<LoadedFile>();
    loaded->text = std::move(*text);
    // The document refers into the text, which stays where it is from here on.
    loaded->document = json::Document::parse(loaded->text);
    if (!loaded->document.ok() || !loaded->document.root().isObject())
        return nullptr;
    return loaded;
}

// A file that cannot be read returns false before anything is touched, so the caller can try
// another path with the current profile and wall still in place.
bool LmSenario::loadProfile(const std::string& path)
{
    auto loaded = readSaveFile(path);
    if (!loaded)
        return false;
    auto profile = Dictionary::create();
    const json::Node* wall = nullptr;
    m_wallList = nullptr;
    for (const json::Node& member : loaded->document.root().children()) {
        if (member.name() == "newsfeed") {
            // The wall becomes the entries; the profile holds a list in its place, where the file
            // has it, so that the key order stays the file's.
            if (member.isArray()) {
                wall = &member;
                m_wallList = Array::create();
                profile->setObject(m_wallList, "newsfeed");
            } else if (RefPtr<Object> value = parseValue(member)) {
                wall = nullptr;
                m_wallList = nullptr;
                profile->setObject(std::move(value), "newsfeed");
            }
            continue;
        }
        if (RefPtr<Object> value = parseValue(member))
            profile->setObject(std::move(value), member.name());
    }
    // Emptied even when the file has no wall, so entries of an earlier load cannot stay behind.
    _newsfeeds_.clear();
    if (wall) {
        _newsfeeds_.reserve(wall->size());
        for (const json::Node& saved : wall->children()) {
            if (saved.isObject())
                _newsfeeds_.push_back(makeRef<LmNewsFeed>(saved));
        }
    }
    _savedataProfile_ = profile;
    return true;
}

std::string LmSenario::lastSavedWallText()
{
    // What the last save wrote, or what was loaded: the profile file's wall (its backup's when the
    // file itself cannot be read).
    const std::string primary = m_store.pathOf("profile.svd");
    for (const std::string& path : { primary, primary + SaveStore::kBackupSuffix }) {
        auto loaded = readSaveFile(path);
        if (!loaded)
            continue;
        const json::Node* wall = loaded->document.root().find("newsfeed");
        std::string text;
        if (wall && wall->isArray()) {
            if (RefPtr<Object> value = parseValue(*wall))
                outputObject(*value, "", text);
        }
        // Cuts off the outer brackets: "[{...}]" gives "{...}", and "[]" gives an empty text. The
        // first file that can be read decides, so a profile without a wall array also gives an
        // empty text and the backup is not asked.
        return text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
    }
    return {};
}

float LmSenario::getCellHeightSize(const LmMessage& message, LmNewsFeed& entry)
{
    return CellHeightMeter::getCellHeightSize(message, entry);
}

} // namespace qh
