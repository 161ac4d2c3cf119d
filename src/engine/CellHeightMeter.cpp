#include "engine/CellHeightMeter.h"

#include "app/SocialAccountManager.h"
#include "engine/GayaVisibility.h"
#include "engine/LmMessage.h"
#include "engine/LmNewsFeed.h"
#include "foundation/TextUtils.h"
#include "platform/core/Clock.h"
#include "platform/text/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace qh {

namespace {

constexpr float kPrivateFontSize = 26;
constexpr float kPrivateWidth = 380;
constexpr float kCommentFontSize = 24;
constexpr float kCommentWidth = 440;
constexpr float kPostFontSize = 26;
constexpr float kPostWidth = 560;
constexpr float kSyntheticRowHeight = 196;
constexpr size_t kCommentsConsidered = 60;
constexpr float kRestoredWidth = 640;

std::string withPlayerName(std::string text, const std::string& playerName)
{
    replacePlayerName(text, playerName);
    return text;
}

std::string prepared(std::string text, const std::string& playerName, const LmNewsFeed& entry)
{
    replacePlayerName(text, playerName);
    replaceEventPoint(text, entry.wparam, entry.mparam);
    return text;
}

} // namespace

float CellHeightMeter::textHeight(std::string_view text, float fontSize, float width)
{
    return TextLayout::instance().measure(text, kFontName, fontSize, width).height;
}

const LmMessageSelect* CellHeightMeter::chosenOption(const LmMessage& message, const LmNewsFeed& entry)
{
    if (entry.selectIndex < 0 || !message.select || static_cast<size_t>(entry.selectIndex) >= message.select->size())
        return nullptr;
    return (*message.select)[static_cast<size_t>(entry.selectIndex)].get();
}

float CellHeightMeter::getCellHeightSize(const LmMessage& message, LmNewsFeed& entry)
{
    if (message.isInvisible())
        return 0;
    std::string playerName = SocialAccountManager::getSocialName();
    if (!message.wall)
        return privateHeight(message, entry, playerName);
    if (!entry.isPost)
        return kSyntheticRowHeight;
    return wallHeight(message, entry, playerName);
}

float CellHeightMeter::privateHeight(const LmMessage& message, const LmNewsFeed& entry, const std::string& playerName)
{
    float h = 0;
    const LmMessageSelect* option = chosenOption(message, entry);
    if (entry.selectIndex >= 0 || !entry.inputs.empty()) {
        std::string reply = option ? option->shownText() : (entry.inputs.empty() ? std::string() : entry.inputs.front());
        h = textHeight(withPlayerName(std::move(reply), playerName), kPrivateFontSize, kPrivateWidth) + 58;
    }
    if (!message.message.empty())
        h += 40 + textHeight(prepared(message.message, playerName, entry), kPrivateFontSize, kPrivateWidth) + 20;
    if (!message.photo.empty())
        h += 36 + (static_cast<float>(getPhotoHeightSize(message.photo)) + 6);
    if (h > 0)
        h += 82;
    return h;
}

float CellHeightMeter::wallHeight(const LmMessage& message, LmNewsFeed& entry, const std::string& playerName)
{
    entry.visibleGayaCount = 0;
    float answerBlock = 0;
    if (const LmMessageSelect* option = chosenOption(message, entry)) {
        float h = textHeight(prepared(option->shownText(), playerName, entry), kCommentFontSize, kCommentWidth);
        answerBlock = std::max(h + 68, 128.0f);
    } else {
        answerBlock = 128.0f * static_cast<float>(entry.inputs.size());
    }

    if (message.gaya) {
        int32_t now = Clock::current().now();
        size_t considered = std::min(message.gaya->size(), kCommentsConsidered);
        for (size_t i = 0; i < considered; ++i) {
            const LmMessageGaya& comment = *(*message.gaya)[i];
            if (!GayaVisibility::isVisible(comment, entry, now))
                continue;
            ++entry.visibleGayaCount;
            float h = textHeight(prepared(comment.text, playerName, entry), kCommentFontSize, kCommentWidth);
            answerBlock += std::max(std::trunc(h + 76), 128.0f);
        }
    }

    float e = answerBlock + 122;
    if (!message.photo.empty())
        e += static_cast<float>(getPhotoHeightSize(message.photo)) + 16;
    float body = textHeight(prepared(message.message, playerName, entry), kPostFontSize, kPostWidth);
    return e + 4 + body + 156;
}

Size CellHeightMeter::restoredPrivateCellSize(const LmMessage& message, const LmNewsFeed& entry)
{
    float h = 0;
    if (entry.isAnswered) {
        const LmMessageSelect* option = chosenOption(message, entry);
        std::string reply = option ? option->shownText() : (entry.inputs.empty() ? std::string() : entry.inputs.front());
        h = textHeight(reply, kCommentFontSize, kPrivateWidth) + 146;
    }
    if (!message.message.empty())
        h += 40 + textHeight(message.message, kPrivateFontSize, kPrivateWidth);
    if (!message.photo.empty())
        h += (static_cast<float>(getPhotoHeightSize(message.photo)) + 16) + 20;
    else if (!message.message.empty())
        h += 20;
    return Size(kRestoredWidth, h + 82);
}

} // namespace qh
