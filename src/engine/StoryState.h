#pragma once

// Process-wide story state that the screens read and the scenario engine fills. All of it lives
// here so that a reader sees the shared state at once and a test can reset it in one call.

#include "platform/core/Dictionary.h"

#include <array>
#include <string>
#include <vector>

namespace qh {

class LmAvatar;
class LmNewsFeed;
class LmNotification;

using NewsFeedList = std::vector<RefPtr<LmNewsFeed>>;
using AvatarList = std::vector<RefPtr<LmAvatar>>;
using NotificationList = std::vector<RefPtr<LmNotification>>;

// The player as a comment author and as the owner of the player's own profile.
inline constexpr const char* DEF_PLAYER_AID = "DEF_PLAYER_AID";

// Screen indices as held in _nowscene_ and passed with update requests.
enum class SceneIndexType : int {
    None = 0,
    Wall = 1,
    FriendList = 2,
    MessageList = 3,
    News = 4,
    Personal = 5,
    Config = 6,
    Profile = 8,
};

inline constexpr int kLabelFlagCount = 500;
inline constexpr int kTutorialFinished = 12;

// The profile save dictionary ("player_name", "friends", ...), kept for the whole run.
extern RefPtr<Dictionary> _savedataProfile_;
// The wall: every delivered, visible wall post, ascending "srt".
extern NewsFeedList _newsfeeds_;
// Every character: friends first, then the others.
extern AvatarList _friends_;
extern NotificationList _notifications_;
// The wall screen's rows, rebuilt by the wall each time it is built.
extern NewsFeedList _walls_;
// Label flags 0..499, each 0 or 1; flag 0 is never set.
extern std::array<int, kLabelFlagCount> _lfg_;

extern int _tutorialProgress_;
extern int _reset_;
extern int _feedNum_;
extern int _pendingNum_;
extern int _msgNum_;
extern int _notificationNum_;

// Screen-to-screen values the engine reads or resets.
extern std::string _personalId_;
extern int _nowscene_;
extern int _prevscene_;
extern bool _isProfileUpdate_;
extern int _wallpage_;
extern float _wallScrollOffset_;
extern bool _isWallMax_;

// Back to the state of a fresh process (tests, the story player's restart).
void resetStoryState();

} // namespace qh
