/*
 * Works out where the bubbles, icon and photo of one chat row go by stacking heights upwards: the
 * reply first, then the message, then the photo. create expands and measures the texts, and writes
 * the touch rectangles into the feed entry with y turned to run downwards. It also records whether
 * the message is still unread, and refreshReadMark clears that state later.
 */
#include "scenes/LmPersonalCellParam.h"

#include "app/AppGlobals.h"
#include "engine/CellHeightMeter.h"
#include "engine/LmAvatar.h"
#include "engine/LmMessage.h"
#include "engine/LmNewsFeed.h"
#include "engine/LmSenario.h"
#include "foundation/TextUtils.h"
#include "platform/core/Clock.h"

#include <algorithm>
#include <limits>

namespace qh {

namespace {

constexpr float kMessageAboveReply = 100;
constexpr float kMessagePart = 40;
constexpr float kIconPart = 28;
constexpr float kPhotoGap = 36;
constexpr float kPhotoAbove = 26;
constexpr float kIconHitMargin = 8;
constexpr int kLandscapeHeight = 300;

// Placeholders are filled in before anything is measured, so the height belongs to the text the
// player sees.
std::string prepared(std::string_view source, const std::string& name, const LmNewsFeed& entry)
{
    std::string text(source);
    replaceString(text, "{player_name}", name);
    replaceEventPoint(text, entry.wparam, entry.mparam);
    return text;
}

float measured(const std::string& text)
{
    return CellHeightMeter::textHeight(text, LmPersonalCellParam::kTextFontSize, LmPersonalCellParam::kTextWidth);
}

int32_t readTimeOf(int32_t selecttime, int32_t read)
{
    // The sum is made in 64 bits and clamped, so 2147483600 plus 100 gives 2147483647 and does not
    // wrap. The lower bound is 1 because 0 in unreadUntil means read.
    int64_t at = int64_t(selecttime) + read;
    return int32_t(std::clamp<int64_t>(at, 1, std::numeric_limits<int32_t>::max()));
}

} // namespace

RefPtr<LmPersonalCellParam> LmPersonalCellParam::create(LmNewsFeed& entry, int index, const std::string& name)
{
    RefPtr<LmPersonalCellParam> param(new LmPersonalCellParam);
    param->index = index;
    param->cellHeight = std::max(0.0f, entry.cellSize().height);
    // Done ahead of the early return, so that an entry without a message does not keep hit areas
    // from an earlier layout.
    entry.resetLayoutScratch();

    LmSenario* story = LmSenario::getInstance();
    LmAvatar* avatar = story->getAvatar(entry.aid);
    LmMessage* message = avatar ? avatar->getMessage(entry.idx) : nullptr;
    if (!message)
        return param;

    // Read mark: by label flag, else by time after the answer; a read of -1 is read at once.
    if (message->readlabel() != 0) {
        // A label takes precedence over the read time. Its number goes into unreadUntil merely as
        // a non-zero mark; readLabel is what tells refreshReadMark to ask for the flag instead of
        // the clock.
        if (!story->checkLabelFlag(message->readlabel())) {
            param->unreadUntil = message->readlabel();
            param->readLabel = message->readlabel();
        }
    } else if (message->read() != -1 && int64_t(Clock::current().now()) - entry.selecttime < message->read()) {
        // The moment the mark turns, so that the chat's tick can turn it while it is shown.
        param->unreadUntil = readTimeOf(entry.selecttime, message->read());
    }

    float h = 0;
    // A chosen answer wins over typed input; with neither, h stays 0 and there is no reply bubble.
    if (entry.selectIndex >= 0 || !entry.inputs().empty()) {
        std::string_view reply;
        if (entry.selectIndex >= 0) {
            if (size_t(entry.selectIndex) < message->select().size())
                reply = message->select()[size_t(entry.selectIndex)].shownText();
        } else {
            reply = entry.inputs().front();
        }
        param->replyText = prepared(reply, name, entry);
        param->replyHeight = measured(param->replyText);
        param->replyY = kReplyY;
        h = param->replyHeight + 58;
    }

    float e = 0;
    if (!message->message.empty()) {
        param->messageText = prepared(message->message, name, entry);
        e = measured(param->messageText);
        param->messageHeight = e;
        // Example: a reply 40 high gives h = 98, so the message sits at 198 and h becomes 138. The
        // message's own height is added further down, after the icon is placed.
        param->messageY = h + kMessageAboveReply;
        h += kMessagePart;
    }

    LmNewsFeed::LayoutScratch& hits = entry.layoutScratch();
    if (!message->photo.empty() || !message->message.empty()) {
        param->iconImage = message->d_icon().empty() ? avatar->proficon : std::string(message->d_icon());
        // Puts the icon half the message height above h: with h at 138 and a message 60 high,
        // iconY is 168. For a photo alone e is 0.
        param->iconY = h + e / 2;
        hits.texts[0] = message->d_label().empty() ? avatar->scenario : std::string(message->d_label());
        h += e + kIconPart;
    }

    if (!message->photo.empty()) {
        param->photoImage = std::string(message->photo);
        const int p = getPhotoHeightSize(message->photo);
        h += kPhotoGap;
        param->photoY = h + kPhotoAbove;
        const bool landscape = p == kLandscapeHeight;
        const float boxWidth = landscape ? 450 : 300;
        const float boxHeight = landscape ? 300 : 450;
        // Hit areas are in cell-touch space (y down from the cell's top) of the row as drawn.
        hits.rect = Rect(WIN_CENTER_X - boxWidth / 2, param->cellHeight - param->photoY - boxHeight, boxWidth, boxHeight);
    }

    const float iconBottom = param->iconY == -1 ? 0 : param->iconY;
    // The area is 96 high for an icon of 80, so 8 points are added on both sides. With iconY 168
    // in a cell of 700 it runs from 444 to 540, around an icon from 452 to 532.
    hits.rects[0] = Rect(0, param->cellHeight - iconBottom - kIconSize - kIconHitMargin, kIconHitSize, kIconHitSize);
    return param;
}

bool LmPersonalCellParam::refreshReadMark(int32_t now)
{
    if (unreadUntil == 0)
        return false;
    const bool read = readLabel != 0 ? LmSenario::getInstance()->checkLabelFlag(readLabel) : now >= unreadUntil;
    if (!read)
        return false;
    // Clearing both fields makes the change a single event: the next call returns false at the
    // top.
    unreadUntil = 0;
    readLabel = 0;
    return true;
}

} // namespace qh
