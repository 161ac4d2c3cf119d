/*
 * Lays out one wall post as a card from the foot upwards: comments, button, photo, text, then name
 * and icon, each placed from the height reached below it. viewerNow() gathers the player and the
 * build time, collectComments() turns post, message and time into the list to show, and draw()
 * places everything and writes the touch areas into the post's layout scratch. questionBottom()
 * repeats draw()'s sums from the stored button area, so the offsets in both must change together.
 * The shared font heights must be measured before drawing, since text offsets depend on them.
 */
#include "scenes/WallPostCell.h"

#include "app/AppGlobals.h"
#include "app/DeviceAccess.h"
#include "app/SocialAccountManager.h"
#include "engine/GayaVisibility.h"
#include "engine/LmAvatar.h"
#include "engine/LmComment.h"
#include "engine/LmMessage.h"
#include "engine/LmNewsFeed.h"
#include "engine/LmSenario.h"
#include "engine/StoryState.h"
#include "foundation/TextUtils.h"
#include "platform/core/Clock.h"
#include "platform/stage/ColorLayer.h"
#include "platform/stage/ImageSprite.h"
#include "platform/stage/Label.h"
#include "platform/stage/Sprite.h"
#include "scenes/SceneArt.h"
#include "scenes/SceneGlobals.h"
#include "foundation/UiText.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace qh {

namespace {

constexpr const char* kTextFont = "Courier New";
constexpr const char* kBoldFont = "CourierNewPS-BoldMT";
constexpr float kCommentFontSize = 24;
constexpr float kCommentWidth = 440;
constexpr float kCommentNameSize = 26;
constexpr float kPostFontSize = 26;
constexpr float kPostWidth = 560;
constexpr float kPostNameSize = 32;
constexpr float kAgeFontSize = 22;
constexpr float kCommentIcon = 90;
constexpr float kPostIcon = 98;
// The least height of a crowd comment or chosen option, and the fixed height of a typed answer.
constexpr float kMinBlock = 128;
constexpr size_t kCrowdConsidered = 60;
constexpr int kPlayerNameLimit = 15;
constexpr Color4B kCardColor { 250, 250, 250, 255 };
constexpr Color4B kSeparatorColor { 200, 200, 200, 255 };
constexpr Color3B kOwnNameColor { 0, 0, 255 };
constexpr Color3B kAgeColor { 130, 130, 130 };
// Between the bottom of a comment's name and the top of its text, at least.
constexpr float kNameGap = 2;

// Text without a leading number counts as 0 and gives base itself. The sum is made in 64 bits and
// clamped: 2147483000 plus "1000" gives 2147483647 instead of wrapping to a negative time.
int32_t secondsAfter(int32_t base, const std::string& offset)
{
    long long value = static_cast<long long>(base) + std::strtoll(offset.c_str(), nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

const LmMessageSelect* chosenOption(const LmMessage& message, const LmNewsFeed& post)
{
    // The sign is tested first, because a negative index cast to size_t would become a huge one.
    if (post.selectIndex < 0 || !message.hasSelect() || static_cast<size_t>(post.selectIndex) >= message.select().size())
        return nullptr;
    return &message.select()[static_cast<size_t>(post.selectIndex)];
}

// Works on a copy, so the message keeps its placeholders for the next drawing.
std::string prepared(std::string_view source, const LmNewsFeed& post, const std::string& playerName)
{
    std::string text(source);
    replacePlayerName(text, playerName);
    replaceEventPoint(text, post.wparam, post.mparam);
    return text;
}

// The icon image, or the default icon when there is none or it does not load.
RefPtr<Sprite> iconSprite(const std::string& name)
{
    RefPtr<Sprite> icon = name.empty() ? nullptr : createImageSprite(name);
    return icon ? icon : cutoutSprite("default_icon");
}

// Matches the stored index, which counts from 1, not the position in the list. An empty result
// makes iconSprite() fall back to the default icon.
std::string crowdIcon(int32_t extra)
{
    if (extra < 1)
        return {};
    for (const auto& info : _gayainfos_) {
        if (info && info->index == extra)
            return info->icon;
    }
    return {};
}

// A typed answer's block is 128 high whatever its text (the engine's rule): a text too tall for
// the room under the name is cut after the lines that fit, ended with "…".
void fitIntoRoom(Label& label, float room, float smallLine)
{
    // The top of the text above the foot of its block, by the same sum draw() uses to place it;
    // the two must stay equal.
    auto top = [&] {
        float h = label.contentSize().height;
        return 36 + h - (h > FONT_HEIGHT_SMALL ? smallLine : 0);
    };
    // With lines of 27, a scale of 1 and a room of 84, three lines reach 36 + 81 - 27 = 90 and are
    // cut; two reach 63 and fit. The last remaining line is never removed, which also keeps the
    // index of the line before the last valid.
    while (top() > room && label.layout().lineCount() > 1) {
        const auto& lines = label.layout().lines();
        std::string text = label.string().substr(0, lines[lines.size() - 2].textEnd);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\n'))
            text.pop_back();
        // One more character is given up for the ellipsis, which could otherwise wrap onto a new
        // line.
        int characters = utf8_strlen(text);
        if (characters > 0)
            utf8_substr(text, characters - 1);
        label.setString(text + "…");
    }
}

} // namespace

int32_t WallPostCell::buildTimeNow()
{
    int64_t now = DeviceAccess::getUnixEpoch();
    return now > 0 ? static_cast<int32_t>(now) : Clock::current().now();
}

// The age setting keeps its default, Shown; a screen that lists posts without ages changes it in
// the result.
WallPostCell::Viewer WallPostCell::viewerNow(int32_t buildTime, float verticalScale)
{
    Viewer viewer;
    viewer.buildTime = buildTime;
    viewer.centerX = WIN_CENTER_X;
    viewer.verticalScale = verticalScale;
    viewer.playerFullName = SocialAccountManager::getSocialName();
    viewer.playerName = viewer.playerFullName;
    if (utf8_strlen(viewer.playerName) > kPlayerNameLimit)
        utf8_substr(viewer.playerName, kPlayerNameLimit);
    viewer.playerIcon = SocialAccountManager::getImageName();
    return viewer;
}

bool WallPostCell::commentTimeCompare(const RefPtr<LmComment>& a, const RefPtr<LmComment>& b)
{
    // Strictly less, as the sort requires; both pointers must be set.
    return a->time < b->time;
}

bool WallPostCell::isAnswerable(const LmNewsFeed& post, const LmMessage& message)
{
    // An unanswered post without options and with a wait other than 0 is not answerable either,
    // and draw() gives it the same button image as an answered one.
    return !post.isAnswered && (message.hasSelect() || message.wait == 0);
}

std::vector<RefPtr<LmComment>> WallPostCell::collectComments(const LmNewsFeed& post, const LmMessage& message, const Viewer& viewer)
{
    std::vector<RefPtr<LmComment>> comments;
    // The engine measures a chosen option's block when there is one, else one block per typed
    // answer; the list follows it so the blocks are the ones the height holds.
    if (const LmMessageSelect* option = chosenOption(message, post)) {
        comments.push_back(RefPtr<LmComment>(new LmComment(post.selecttime, prepared(option->shownText(), post, viewer.playerFullName),
            viewer.playerName, viewer.playerIcon, DEF_PLAYER_AID, option->lineCount(), 1)));
    } else {
        for (size_t i = 0; i < post.inputs().size(); ++i) {
            // An answer without a recorded time takes the post's selecttime. Its text goes in as
            // typed, with no placeholders replaced.
            int32_t time = i < post.inputTimes().size() ? secondsAfter(post.selecttime, post.inputTimes()[i]) : post.selecttime;
            comments.push_back(
                RefPtr<LmComment>(new LmComment(time, post.inputs()[i], viewer.playerName, viewer.playerIcon, DEF_PLAYER_AID, 0, 1)));
        }
    }
    if (!message.hasGaya())
        return comments;

    LmSenario* story = LmSenario::getInstance();
    std::vector<RefPtr<LmComment>> crowd;
    // The limit counts entries in message order before any are filtered out, so the 61st is not
    // shown even if earlier ones are skipped.
    size_t considered = std::min(message.gaya().size(), kCrowdConsidered);
    for (size_t i = 0; i < considered; ++i) {
        const LmMessageGaya& g = message.gaya()[i];
        if (story->checkDisableScenario(g.commenter))
            continue;
        // The release rule the stored height was measured with, against this wall's build time.
        int32_t time = GayaVisibility::referenceTime(g, post);
        // A time of 0 leaves the comment out, like one still in the future; a comment due exactly
        // at the build time is shown.
        if (time == 0 || time > viewer.buildTime)
            continue;
        std::string text = prepared(g.text, post, viewer.playerFullName);
        // A commenter known to the story brings a name, an icon and an id for the icon's touch
        // target. For others the commenter text itself is the name, and the id stays empty.
        if (LmAvatar* who = story->getAvatar(g.commenter))
            crowd.push_back(RefPtr<LmComment>(new LmComment(time, std::move(text), who->name, who->proficon, std::string(g.commenter), g.lineCount(), 0)));
        else
            crowd.push_back(RefPtr<LmComment>(new LmComment(time, std::move(text), std::string(g.commenter), crowdIcon(g.extra), {}, g.lineCount(), 0)));
    }
    // Only the crowd is sorted, so the player's own comments stay in front.
    std::stable_sort(crowd.begin(), crowd.end(), commentTimeCompare);
    // Cut after sorting, so the earliest remain: of 5 released with a count of 3, the first 3 by
    // time. A negative count becomes 0 before the cast to an unsigned type.
    size_t shown = std::min(crowd.size(), static_cast<size_t>(std::max(0, post.visibleGayaCount)));
    comments.insert(comments.end(), crowd.begin(), crowd.begin() + static_cast<std::ptrdiff_t>(shown));
    return comments;
}

// Only adds children, so a cell that is used again must be emptied first. y is the running height
// of the comments, a their total, d the foot of the photo or text, and u the top of the text.
float WallPostCell::draw(Node& cell, LmNewsFeed& post, const LmMessage& message, const LmAvatar& avatar, const Viewer& viewer)
{
    const float cx = viewer.centerX;
    // Centres the card: with a centre of 320, (640 - 596) / 2 = 22.
    const float left = (2 * cx - kCardWidth) / 2;
    const float smallLine = FONT_HEIGHT_SMALL * viewer.verticalScale;
    const bool ownIsOption = chosenOption(message, post) != nullptr;
    LmNewsFeed::LayoutScratch& areas = post.layoutScratch();
    size_t iconArea = 0;
    // The last area is kept for the author's icon, added after the comments: a post with as many
    // comments as areas would leave the author's icon without one.
    auto addIconArea = [&](Rect rect, const std::string& target, bool author = false) {
        // Comments are drawn last first, so with 60 of them it is the first in the list, the
        // topmost, that gets no area.
        if (iconArea >= (author ? kIconAreaCount : kIconAreaCount - 1))
            return;
        areas.rects[iconArea] = rect;
        areas.texts[iconArea] = target;
        ++iconArea;
    };

    // The comments, last first, stacking upwards from the bottom of the card.
    std::vector<RefPtr<LmComment>> comments = collectComments(post, message, viewer);
    float y = 0;
    for (size_t i = comments.size(); i-- > 0;) {
        const LmComment& comment = *comments[i];
        auto name = Label::create(comment.name, kBoldFont, kCommentNameSize);
        name->setAnchorPoint(Vec2(0, 0));
        name->setColor(comment.isOwn ? kOwnNameColor : Color3B::black());
        const float nameHeight = name->contentSize().height;

        auto text = Label::create(comment.text, kTextFont, kCommentFontSize, Size(kCommentWidth, 0));
        text->setColor(Color3B::black());
        text->setAnchorPoint(Vec2(0, 1));
        float block;
        if (!comment.isOwn) {
            // Each kind has its own sum, which must match the stored height. A text 54.5 high
            // gives floor(130.5) = 130 for a crowd comment, but max(122.5, 128) = 128 for a chosen
            // option.
            block = std::max(std::floor(text->contentSize().height + 76), kMinBlock);
        } else if (ownIsOption) {
            block = std::max(text->contentSize().height + 68, kMinBlock);
        } else {
            block = kMinBlock;
            fitIntoRoom(*text, kMinBlock - 12 - nameHeight - kNameGap, smallLine);
        }
        const float h = text->contentSize().height;
        // A text taller than one small line is moved down by one line. At y = 0 with lines of 27
        // and a scale of 1, one line and two lines both have their top at 63.
        const float f = h > FONT_HEIGHT_SMALL ? smallLine : 0;
        text->setPosition(left + 128, y + 36 + h - f);
        cell.addChild(text, 10);

        const float top = y + block;
        if (auto icon = iconSprite(comment.icon)) {
            icon->setAnchorPoint(Vec2(0, 0));
            icon->setPosition(left + 18, top - 102);
            icon->scaleToSize(Size(kCommentIcon, kCommentIcon));
            cell.addChild(icon, 11);
        }
        // Recorded even when no icon sprite could be made, so the areas keep step with the
        // comments.
        addIconArea(Rect(left + 18, top - 102, kCommentIcon, kCommentIcon), comment.aid);
        name->setPosition(left + 128, top - 12 - nameHeight);
        cell.addChild(name, 10);
        auto separator = ColorLayer::create(kSeparatorColor, Size(kCardWidth, 2));
        separator->setPosition(left, top);
        cell.addChild(separator, 9);
        y = top;
    }
    const float a = y;

    const bool answerable = isAnswerable(post, message);
    if (auto button = cutoutSprite(answerable ? "comment_button_active" : "comment_button_answered", { 0.5f, 0 }, { cx, a + 46 }))
        cell.addChild(button, 1);
    // Written only for an answerable post, so readers must check that before using it.
    if (answerable)
        areas.buttons[0] = Rect(cx - 110, a + 38, 220, 76);

    float d = a + 122;
    // Nothing can hit the area of a missing photo.
    areas.rect = Rect(cx, 0, 0, 300);
    if (!message.photo.empty()) {
        // This height is added to d even when the image does not load, so everything above the
        // photo stays where the row height expects it.
        const float reserved = static_cast<float>(getPhotoHeightSize(message.photo));
        if (auto photo = createImageSprite(message.photo)) {
            Size image = photo->contentSize();
            // A square image takes the landscape shape, 450 by 300. A portrait one is 300 by 450,
            // and with only 300 reserved it is scaled by 2/3 to 200 by 300.
            Size shown = image.height > image.width ? Size(kPortraitWidth, kLandscapeWidth) : Size(kLandscapeWidth, kPortraitWidth);
            // A photo the height table gives less room than its shape needs is shrunk into it.
            if (shown.height > reserved && reserved > 0)
                shown = shown * (reserved / shown.height);
            photo->setAnchorPoint(Vec2(0.5f, 0));
            photo->setPosition(cx, d + 4);
            photo->scaleToSize(shown);
            cell.addChild(photo, 1, kPhotoTag);
            areas.rect = Rect(cx - shown.width / 2, d + 4, shown.width, shown.height);
        }
        d += reserved + 16;
    }

    auto text = Label::create(prepared(message.message, post, viewer.playerFullName), kTextFont, kPostFontSize, Size(kPostWidth, 0));
    text->setColor(Color3B::black());
    text->setAnchorPoint(Vec2(0, 0));
    text->setPosition(left + 18, d + 4);
    cell.addChild(text, 3);
    const float u = d + 4 + text->contentSize().height;

    // The message's own name, when it has one, replaces the avatar's; the icon and the icon's
    // touch target below follow the same rule.
    auto name = Label::create(std::string(message.d_name().empty() ? std::string_view(avatar.name) : message.d_name()), kBoldFont, kPostNameSize);
    name->setColor(Color3B::black());
    name->setAnchorPoint(Vec2(0, 0));
    name->setPosition(left + 128, u + 66);
    cell.addChild(name, 2, kNameTag);
    // Leaving the age out moves nothing else: the name and the card's top are measured from u
    // alone.
    if (viewer.age == PostAge::Shown) {
        auto age = Label::create(ageText(post.posttime, viewer.buildTime), kTextFont, kAgeFontSize);
        age->setColor(kAgeColor);
        age->setAnchorPoint(Vec2(0, 0));
        age->setPosition(left + 128, u + 30);
        cell.addChild(age, 2, kAgeTag);
    }

    std::string iconName(message.d_icon().empty() ? std::string_view(avatar.proficon) : message.d_icon());
    if (auto icon = iconSprite(iconName)) {
        icon->setAnchorPoint(Vec2(0, 0));
        icon->setPosition(left + 18, u + 12);
        icon->scaleToSize(Size(kPostIcon, kPostIcon));
        cell.addChild(icon, 1, kIconTag);
    }
    addIconArea(Rect(left + 18, u + 8, kCommentIcon, kCommentIcon),
        std::string(message.d_label().empty() ? std::string_view(avatar.scenario) : message.d_label()), true);

    const float cardTop = u + 128;
    // The card's height is known only now, so it is added last; its z-order of 0 puts it behind
    // all the rest.
    auto card = ColorLayer::create(kCardColor, Size(kCardWidth, cardTop));
    card->setPosition(left, 0);
    cell.addChild(card, 0, kCardTag);

    // Areas without an icon cannot be hit: no target is left in them from an earlier drawing.
    for (; iconArea < kIconAreaCount; ++iconArea) {
        areas.rects[iconArea] = Rect(0, 0, kCommentIcon, kCommentIcon);
        areas.texts[iconArea].clear();
    }
    return cardTop;
}

float WallPostCell::questionBottom(const LmMessage& message, Rect commentButton)
{
    // As draw() lays the card out: the button's area starts 38 above the comments, the photo
    // 122 above them, the text 4 above the photo's reserved height and its margin of 16.
    const float comments = commentButton.minY() - 38;
    // Without comments or a photo the button area starts at 38, so the text begins at 0 + 122 + 4
    // = 126. A reserved photo height of 300 raises that to 442, the same as in draw().
    float d = comments + 122;
    if (!message.photo.empty())
        d += static_cast<float>(getPhotoHeightSize(message.photo)) + 16;
    return d + 4;
}

std::string WallPostCell::ageText(int32_t postTime, int32_t now)
{
    // Subtracted in 64 bits so that distant times cannot overflow. A post time later than now
    // gives a negative number and reads "just now".
    long long seconds = static_cast<long long>(now) - postTime;
    if (seconds < 60)
        return uiText("just now");
    if (seconds < 3600)
        return uiText("{n} min ago", seconds / 60);
    if (seconds < 86400)
        return uiText("{n} h ago", seconds / 3600);
    // Divisions drop the remainder: 3599 seconds are 59 minutes, and 172799 are still 1 day.
    long long days = seconds / 86400;
    return uiText(days == 1 ? "{n} day ago" : "{n} days ago", days);
}

} // namespace qh
