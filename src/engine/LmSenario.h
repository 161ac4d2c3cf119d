#pragma once

#include "engine/LmAvatar.h"
#include "engine/LmMessage.h"
#include "engine/LmNewsFeed.h"
#include "engine/LmNotification.h"
#include "engine/ProfileSaveText.h"
#include "engine/SaveStore.h"
#include "engine/StoryState.h"
#include "engine/StoryWarnings.h"
#include "platform/core/Array.h"
#include "platform/core/Dictionary.h"
#include "platform/json/Document.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qh {

// The story engine: every character, every delivered entry and the player's progress, moved
// forward on real time. A character's next entry is armed with a due time; each check delivers
// the entries that fell due, one per channel, and arms the following ones. Replies, choices and
// hints arrive as requests through the mailbox and are carried out by updateScenario. Main
// thread only; one instance for the process.
class LmSenario {
public:
    // The pending request of the screens (the mailbox).
    struct UpdateRequest {
        bool updateRequested = false;
        bool updating = false;
        std::string requestText;
        SceneIndexType requestScene = SceneIndexType::None;
        std::string requestAid;
        int requestIndex = 0;
        int requestOption = -1;
        std::string requestAvatar;
        bool requestAll = false;
        bool requestHint = false;
    };

    // Builds the engine on first use from the scenario list, the scenario files and the saves.
    static LmSenario* getInstance();
    // Destroys the engine; the next getInstance builds a new one from the saved state.
    static void deleteInstance();
    static bool hasInstance();

    ~LmSenario();
    LmSenario(const LmSenario&) = delete;
    LmSenario& operator=(const LmSenario&) = delete;

    // After construction: notifications and heights of the wall entries, then a first check.
    void initNewsFeedSetting();

    // --- characters and lookups
    // The character registered under id, or nullptr.
    LmAvatar* getAvatar(std::string_view id) const;
    // Characters in registration (dictionary) order.
    const std::vector<RefPtr<LmAvatar>>& avatarList() const { return m_avatarList; }
    const Dictionary& avatars() const { return *m_avatars; }
    // Every character's "cidx", in the key order of avatars() (the notification slots to cancel).
    std::vector<int> characterIndices() const;
    NewsFeedList& messageList() { return m_messageList; }

    // --- progression
    void startScenario(std::string_view id);
    // Arms the first deliverable message from idx on; true when a due time was set.
    bool preParateNextScenario(LmAvatar& avatar, int32_t idx, int32_t delay);
    // The message preParateNextScenario would arm (event gates skip forward); records it as armed.
    LmMessage* getNextLmMessage(LmAvatar& avatar, int32_t idx);
    // Delivers message idx when when has passed and its gates allow.
    void applyNextScenario(std::string_view id, int32_t idx, int32_t when);
    void applyNextScenario(std::string_view id, int32_t idx);
    // Delivers the character's due entries (one per channel); true when a channel field changed.
    bool checkAndAdvancedScenario(std::string_view id);
    bool checkAndAdvancedScenario();
    // The ids (string objects, dictionary order) of the characters whose channels changed.
    RefPtr<Array> checkAndAdvancedScenarioRetUpdateAids();
    void addEventPoint(LmAvatar& avatar, std::string_view target, int32_t points, bool isWall);
    bool checkLabelFlag(int flag) const;
    // Flag 110 reports the clear every time it is set.
    void setLabelFlag(int flag);
    bool checkOpenScenario(std::string_view id);
    void checkOpenScenario();
    // id is "Tutorial" and flag 120 is set.
    bool checkDisableScenario(std::string_view id) const;
    // The unread chat entries the player can still open: _msgNum_ without those of characters
    // taken off the lists (checkDisableScenario), which no row leads to.
    int openableUnreadMessages() const;
    void addFriend(std::string_view id);
    void becomeFriend(size_t index);
    void reciveFriend(LmAvatar& avatar);
    void share();
    void openShareUnlock();
    void sendTutorialProgress(int step);
    void initWallState();
    static bool feedSortCompare(const RefPtr<LmNewsFeed>& a, const RefPtr<LmNewsFeed>& b);
    static bool messageListCompare(const RefPtr<LmNewsFeed>& a, const RefPtr<LmNewsFeed>& b);
    static bool notificationCompare(const RefPtr<LmNotification>& a, const RefPtr<LmNotification>& b);

    // --- responses (index and rows as the screens pass them; out of range does nothing)
    void inputComment(LmNewsFeed& entry, std::string_view text, int index);
    void inputPesonalComment(std::string_view id, std::string_view text);
    void inputProfileFeedComment(int index, std::string_view text);
    void inputFeedComment(int row, std::string_view text);
    void selectComment(LmNewsFeed& entry, int option, int index);
    void selectPesonalComment(std::string_view id, int option);
    void selectProfileFeedComment(int index, int option);
    void selectFeedComment(int row, int option);
    void updateHintFeed(LmNewsFeed& entry);
    void updateHintFeed(int row);
    void updateHintProfile(int index);
    void updateHintPersonal(std::string_view id);
    void updateHint(LmNewsFeed& entry);

    // --- notifications, message list, mailbox
    void addNotification(const LmMessage& message, const LmNewsFeed& entry);
    void updateNotification(const LmMessage& message, const LmNewsFeed& entry);
    void sortNotifications();
    void setMessageList(const RefPtr<LmNewsFeed>& entry, bool front);
    void updateRequestCommentInput(SceneIndexType scene, std::string_view text, std::string_view aid, int index);
    void updateRequestCommentSelect(SceneIndexType scene, int option, std::string_view aid, int index);
    void updateRequestHint(SceneIndexType scene, std::string_view aid, int index);
    void updateRequestAll();
    void updateRequestAvater(std::string_view aid);
    void resetUpdateRequest();
    // Carries out at most one answer, choice or hint request, else the checks, then refreshes the
    // screen on display through the installed ScreenRouter.
    void updateScenario();
    const UpdateRequest& updateRequest() const { return m_request; }
    bool isUpdating() const { return m_request.updating; }
    bool isUpdateRequested() const { return m_request.updateRequested; }

    // --- save store
    bool saveEncryption(const Dictionary* dictionary, const std::string& path);
    RefPtr<Dictionary> readEncryption(const std::string& path);
    void save();
    bool saveProfile();
    bool saveAvatar(std::string_view id);
    void backupSaveFile();
    bool checkProfileSaveFile();
    bool checkValidate();
    int restoreOverlap();
    void deleteSaveData();
    void reset();
    // The plain text each file of a save would hold, in save order (profile first); the save
    // writes exactly these. Also sets the profile's save keys, as a save does.
    std::vector<std::pair<std::string, std::string>> saveTexts();

    // The save files' store (tests tune its journal).
    SaveStore& store() { return m_store; }

    // --- heights
    float getCellHeightSize(const LmMessage& message, LmNewsFeed& entry);

    bool saveBroken = false;
    std::string brokenFile;
    bool saving = false;
    bool wasReset = false;
    int32_t srtmx = 0;

private:
    LmSenario();
    void construct();
    void loadScenarioList(std::vector<std::string>& ids) const;
    RefPtr<LmAvatar> buildAvatar(const std::string& id) const;
    void registerAvatar(const RefPtr<LmAvatar>& avatar);
    // A save file's text with its parse; nullptr when it cannot be read or is not an object.
    struct LoadedFile {
        std::string text;
        json::Document document;
    };
    static std::unique_ptr<LoadedFile> readSaveFile(const std::string& path);
    bool loadProfile(const std::string& path);
    // The entries of the wall the profile file holds, as its text between the brackets.
    std::string lastSavedWallText();
    bool restoreAvatar(LmAvatar& avatar);
    void rebuildMessageListOf(LmAvatar& avatar);
    void clearAvatars();
    // Empties the wall, the lists and the badge counts (at construction and reset).
    void clearDeliveredState();

    bool labelGateHolds(const LmMessage& message) const;
    bool eventGateHolds(const LmAvatar& avatar, const LmMessage& message) const;
    bool applyOnce(LmAvatar& avatar, int32_t idx, int32_t when);
    // The channel armed with a message whose event gate failed at delivery, when the message
    // delivered instead lies on the other channel.
    void idleSkippedChannel(LmAvatar& avatar, int32_t skipped, bool deliveredOnWall);
    void deliverWall(LmAvatar& avatar, const LmMessage& message, const RefPtr<LmNewsFeed>& entry);
    void deliverPrivate(LmAvatar& avatar, const LmMessage& message, const RefPtr<LmNewsFeed>& entry);
    void continueAfterDelivery(LmAvatar& avatar, const LmMessage& message);
    bool isStarted(const LmAvatar& avatar) const;
    // The message a label of from names, for the jump through its member key ("nextto",
    // "dilabel", an option's "label", ...; option is -1 unless the label is an option's). A label
    // that names nothing, or names a message without "idx", is logged once, with otherwise: what
    // the story does instead.
    const LmMessage* jumpTarget(const LmAvatar& avatar, const LmMessage& from, int option, const char* key, std::string_view label,
        const char* otherwise);
    bool openConditionHolds(const LmAvatar& avatar) const;
    // The message an entry was delivered from, and its character; null when either is gone.
    RefPtr<LmMessage> messageOf(const LmNewsFeed& entry, RefPtr<LmAvatar>& avatar) const;
    void moveToWallTop(LmNewsFeed& entry);
    // After a reply is recorded: the entry's height is fixed anew; a message with a wait goes on
    // by itself, one that stops or ends disarms its channel. True when the reply ends there.
    bool replyEndsAtMessage(LmAvatar& avatar, const LmMessage& message, LmNewsFeed& entry);
    // A reply that moves the story on: its notice goes, the post rises to the top of the wall, and
    // a reply to the tutorial message with that label sets the tutorial step.
    void acceptReply(const LmMessage& message, LmNewsFeed& entry, std::string_view tutorialLabel, int tutorialStep);
    // The next wall sort number; stays at the largest once a damaged save reached it.
    int32_t takeSortNumber();
    LmNewsFeed* wallRowEntry(int row) const;
    LmNewsFeed* wallEntry(int index) const;
    void refreshShownScreen(int tag);
    // The screen, character and row or index a reply request names.
    void fileReplyRequest(SceneIndexType scene, std::string_view aid, int index);
    // The keys every save stores in the profile, the wall's stand-in first.
    void setProfileKeys(bool withWall);
    // The profile's text as written alone: with the wall of the last save.
    std::string profileText();
    std::string avatarText(const LmAvatar& avatar) const;
    // Makes room for writing save files outside a save (the journal emptied first).
    bool prepareWriteOutsideSave(const std::string& name);
    void markBroken(std::string file);

    static LmSenario* s_instance;

    RefPtr<Dictionary> m_avatars;
    std::vector<RefPtr<LmAvatar>> m_avatarList;
    NewsFeedList m_messageList;
    UpdateRequest m_request;
    SaveStore m_store;
    StoryWarnings m_warnings;
    int m_checkDepth = 0;
    // The profile dictionary holds m_wallList under "newsfeed" as a stand-in for the wall, whose
    // text a save writes from the entries.
    RefPtr<Array> m_wallList;
    ProfileSaveText m_profileText;
};

} // namespace qh
