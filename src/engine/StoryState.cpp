/*
 * Defines the story globals with their starting values and, while statics are initialized, hands
 * the account layer a callback that reads the nickname from the profile held here.
 */
#include "engine/StoryState.h"

#include "engine/LmAvatar.h"
#include "engine/LmNewsFeed.h"
#include "engine/LmNotification.h"
#include "app/SocialAccountManager.h"

namespace qh {

RefPtr<Dictionary> _savedataProfile_;
NewsFeedList _newsfeeds_;
AvatarList _friends_;
NotificationList _notifications_;
NewsFeedList _walls_;
std::array<int, kLabelFlagCount> _lfg_ {};

int _tutorialProgress_ = 1;
int _reset_ = 0;
int _feedNum_ = 0;
int _pendingNum_ = 0;
int _msgNum_ = 0;
int _notificationNum_ = 0;

std::string _personalId_;
int _nowscene_ = 0;
int _prevscene_ = 0;
bool _isProfileUpdate_ = false;
int _wallpage_ = 0;
float _wallScrollOffset_ = 0;
bool _isWallMax_ = false;

namespace {

// The social account layer shows the player's nickname, which only the story's profile holds.
[[maybe_unused]] const bool s_nicknameInstalled = [] {
    // The callback looks at the profile on each call, not at installation, so it follows a
    // replaced profile and gives an empty name while none is set.
    SocialAccountManager::setNicknameSource([]() -> std::string {
        return _savedataProfile_ ? _savedataProfile_->stringForKey("player_name") : std::string();
    });
    // The value is unused; it only lets a static's initializer run the installation.
    return true;
}();

} // namespace

// Repeats the initial values above, so a changed default or new variable must be matched here; the
// nickname callback stays installed.
void resetStoryState()
{
    _savedataProfile_ = nullptr;
    _newsfeeds_.clear();
    _friends_.clear();
    _notifications_.clear();
    _walls_.clear();
    _lfg_.fill(0);
    // Starts at 1, not 0 like the other counters.
    _tutorialProgress_ = 1;
    _reset_ = 0;
    _feedNum_ = 0;
    _pendingNum_ = 0;
    _msgNum_ = 0;
    _notificationNum_ = 0;
    _personalId_.clear();
    _nowscene_ = 0;
    _prevscene_ = 0;
    _isProfileUpdate_ = false;
    _wallpage_ = 0;
    _wallScrollOffset_ = 0;
    _isWallMax_ = false;
}

} // namespace qh
