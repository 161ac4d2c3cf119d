#pragma once

#include "platform/core/RefPtr.h"
#include "platform/stage/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qh {

class LmAvatar;
class LmComment;
class LmMessage;
class LmNewsFeed;
class Node;

// The card of one wall post: the character's icon, name and age, the text, the photo, the comment
// button and the comments under it (the player's own, then the crowd's in release order). Drawn
// bottom up from the heights the engine stored: every block is as tall as the engine measured it,
// with the same text layout, so the card always fits its row.
class WallPostCell {
public:
    static constexpr float kCardWidth = 596;
    // The part of a row above its card: the grey space between two posts.
    static constexpr float kCardGap = 28;
    static constexpr int kIconAreaCount = 60;
    static constexpr int kCardTag = 111;
    static constexpr int kPhotoTag = 11;
    static constexpr int kIconTag = 11;
    static constexpr int kNameTag = 12;
    static constexpr int kAgeTag = 13;
    static constexpr float kPortraitWidth = 300;
    static constexpr float kLandscapeWidth = 450;

    // The wall says how old each post is; the profile lists the posts without.
    enum class PostAge { Shown, Hidden };

    // What the cell is drawn for: the moment crowd comments are released against, the screen's
    // layout values and the player as a commenter.
    struct Viewer {
        int32_t buildTime = 0;
        float centerX = 320;
        float verticalScale = 1;
        // Cut to 15 characters when longer, as comments show it.
        std::string playerName;
        // The full name, as texts and heights replace "{player_name}" with it.
        std::string playerFullName;
        std::string playerIcon;
        PostAge age = PostAge::Shown;
    };
    static Viewer viewerNow(int32_t buildTime, float verticalScale);
    // "Now" for releasing crowd comments: the platform's clock, or the story's when the platform
    // does not answer (a platform without the call would otherwise hide every crowd comment).
    static int32_t buildTimeNow();

    // The comments of the post at the viewer's build time: the player's own first, then the
    // crowd comments released by then, earliest first, as many as the stored height allows for.
    static std::vector<RefPtr<LmComment>> collectComments(const LmNewsFeed& post, const LmMessage& message, const Viewer& viewer);
    // Ascending time; equal times keep their order.
    static bool commentTimeCompare(const RefPtr<LmComment>& a, const RefPtr<LmComment>& b);

    // Fills cell with the post's card and writes the post's photo, comment-button and icon areas
    // (cell coordinates, y up). Returns the top of the card.
    static float draw(Node& cell, LmNewsFeed& post, const LmMessage& message, const LmAvatar& avatar, const Viewer& viewer);

    // The post can take an answer or a choice now.
    static bool isAnswerable(const LmNewsFeed& post, const LmMessage& message);
    // Where the post's text (the question of a riddle) begins, up from the foot of its drawn
    // cell, from the comment button's area of its last drawing (an answerable post's).
    static float questionBottom(const LmMessage& message, Rect commentButton);
    // "just now", "5 min ago", "3 h ago", "2 days ago".
    static std::string ageText(int32_t postTime, int32_t now);
};

} // namespace qh
