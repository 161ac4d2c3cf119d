#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qh {

// The only road to the phone-side application layer: each operation resolves one static method
// of the bridge class through the MethodTable, converts the values and calls it. An operation
// whose method is not registered returns its documented default (empty text, 0, false, nothing).
class DeviceAccess {
public:
    static constexpr const char* kBridgeClass = "zavo/vynapp/lumora";
    static constexpr const char* kTalkVideoPlacement = "TalkVideo";

    // The app's store page (build setting QH_STORE_PAGE_URL); shares and "Rate this app" use it.
    static std::string_view storePageUrl();

    static std::string getUUID();
    static int64_t getUnixEpoch();
    static std::string getGameVersion();
    static void launchUrl(std::string_view url);
    // Appends " " + the store page address; token and secret come from the credential store.
    static void tweet2(std::string_view text, std::string_view image);
    static void facebookPost3(std::string_view text, std::string_view image);
    static void onFacebookLogout();
    static void onTwitterLogout();
    static void showDialogOK(std::string_view message, int tag);
    static void showDialogYesNo(std::string_view message, int tag);
    // 0 interstitial, 1 more apps, anything else no call.
    static void showAd(int kind);
    // Without a phone side to ask, white space (ASCII, no-break and ideographic spaces) and
    // control characters around the text are removed here.
    static std::string trim(std::string_view text);
    static void sendShowPage(std::string_view page);
    static void sendEvent(std::string_view page, std::string_view category, std::string_view action, std::string_view label, int value);
    // Cancels every scheduled notification, then each character's by its cidx (characterIndices:
    // the story's characters, in the engine's key order).
    static void resetNotifications(const std::vector<int>& characterIndices);
    // Schedules "<sender> has sent you a new Message!" (or "You've got a message") after delay seconds.
    // A wall post says so: "<sender> has a new post on the wall!" (or "There is a new post on the
    // wall"), so a banner never calls a post a message.
    static void notification(std::string_view scenario, std::string_view sender, int delay, int index, bool wallPost = false);
    // The wall post texts, in English (the keys of their translations).
    static constexpr const char* kPostNotice = " has a new post on the wall!";
    static constexpr const char* kPostNoticeNoSender = "There is a new post on the wall";
    static std::string notificationText(std::string_view sender, bool wallPost = false);
    // Cached after the first non-empty answer; nullopt when the method is missing.
    static std::optional<std::string> downloadWritablePath();
    static void mkdirs(std::string_view path);
    static bool hasRewardVideo(std::string_view placement);
    static void cacheRewardVideo();
    static void showRewardVideo(std::string_view placement);
    static bool hasVungleVideo();
    static void playVungleVideo();
    static bool hasAnyTalkVideo();
    static void playAnyTalkVideo();
    static void showInPlay(int id);
    static void clickInPlay(int id);
    // Without a phone side to ask, the text trimmed (answers then compare as typed).
    static std::string convertWord(std::string_view text);
    static bool checkConnect();
    // Whether a login was started: false when there is no network or no phone side to ask, so
    // the screen waits for no answer.
    static bool onFacebookButton();
    static bool onTwitterButton(int account);

    // Forgets the cached download directory (tests).
    static void resetCacheForTesting();
};

} // namespace qh
