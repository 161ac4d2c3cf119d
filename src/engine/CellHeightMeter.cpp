#include "engine/CellHeightMeter.h"

#include "app/SocialAccountManager.h"
#include "engine/GayaVisibility.h"
#include "engine/LmMessage.h"
#include "engine/LmNewsFeed.h"
#include "foundation/TextUtils.h"
#include "platform/core/Clock.h"
#include "platform/core/String.h"
#include "platform/text/TextLayout.h"

#include <algorithm>
#include <optional>

namespace qh {

// The player's shown name, asked for only when a text needs it.
class PlayerName {
public:
    const std::string& get()
    {
        if (!m_name)
            m_name = SocialAccountManager::getSocialName();
        return *m_name;
    }

private:
    std::optional<std::string> m_name;
};

namespace {

constexpr float kPrivateFontSize = 26;
constexpr float kPrivateWidth = 380;
constexpr float kCommentFontSize = 24;
constexpr float kCommentWidth = 440;
constexpr float kPostFontSize = 26;
constexpr float kPostWidth = 560;
constexpr float kSyntheticRowHeight = 196;
constexpr size_t kCommentsConsidered = 60;

using Term = HeightRecipe::Term;

enum class Placeholders { PlayerName, All };

// A text of the recipe's own, kept by a string object.
void addCopy(HeightRecipe& recipe, std::string text, float fontSize, float width, Term term)
{
    auto kept = String::create(std::move(text));
    std::string_view view = kept->value();
    recipe.texts.push_back({ view, std::move(kept), fontSize, width, term });
}

void measure(HeightRecipe& recipe, const Object* owner, std::string_view source, Placeholders placeholders, PlayerName& name,
    const LmNewsFeed& entry, float fontSize, float width, Term term = Term::Height)
{
    // An empty text measures 0 x 0: only its constant part counts.
    if (source.empty()) {
        if (term == Term::AtLeast128 || term == Term::Comment)
            recipe.constant += 128;
        return;
    }
    if (source.find('{') == std::string_view::npos && owner) {
        recipe.texts.push_back({ source, RefPtr<Object>(const_cast<Object*>(owner)), fontSize, width, term });
        return;
    }
    std::string shown(source);
    if (shown.find("{player_name}") != std::string::npos)
        replacePlayerName(shown, name.get());
    if (placeholders == Placeholders::All)
        replaceEventPoint(shown, entry.wparam, entry.mparam);
    addCopy(recipe, std::move(shown), fontSize, width, term);
}

// Restored entries are measured without placeholder replacement.
void addUnprepared(HeightRecipe& recipe, const Object* owner, std::string_view source, float fontSize, float width)
{
    if (source.empty())
        return;
    if (owner)
        recipe.texts.push_back({ source, RefPtr<Object>(const_cast<Object*>(owner)), fontSize, width, Term::Height });
    else
        addCopy(recipe, std::string(source), fontSize, width, Term::Height);
}

} // namespace

float CellHeightMeter::textHeight(std::string_view text, float fontSize, float width)
{
    if (text.empty())
        return 0;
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
    return cellHeightRecipe(message, entry).resolve();
}

HeightRecipe CellHeightMeter::cellHeightRecipe(const LmMessage& message, LmNewsFeed& entry)
{
    if (message.isInvisible())
        return {};
    PlayerName name;
    if (!message.wall)
        return privateRecipe(message, entry, name);
    if (!entry.isPost) {
        HeightRecipe row;
        row.constant = kSyntheticRowHeight;
        return row;
    }
    return wallRecipe(message, entry, name);
}

HeightRecipe CellHeightMeter::privateRecipe(const LmMessage& message, const LmNewsFeed& entry, PlayerName& name)
{
    HeightRecipe recipe;
    const bool replied = entry.selectIndex >= 0 || !entry.inputs.empty();
    recipe.texts.reserve((replied ? 1 : 0) + (message.message.empty() ? 0 : 1));
    bool any = false;
    if (replied) {
        // A typed answer is the entry's own text and may change: it is copied.
        if (const LmMessageSelect* option = chosenOption(message, entry))
            measure(recipe, option, option->shownText(), Placeholders::PlayerName, name, entry, kPrivateFontSize, kPrivateWidth);
        else
            measure(recipe, nullptr, entry.inputs.empty() ? std::string_view() : entry.inputs.front(), Placeholders::PlayerName, name,
                entry, kPrivateFontSize, kPrivateWidth);
        recipe.constant += 58;
        any = true;
    }
    if (!message.message.empty()) {
        measure(recipe, &message, message.message, Placeholders::All, name, entry, kPrivateFontSize, kPrivateWidth);
        recipe.constant += 40 + 20;
        any = true;
    }
    if (!message.photo.empty()) {
        recipe.constant += 36 + (static_cast<float>(getPhotoHeightSize(message.photo)) + 6);
        any = true;
    }
    // Every part adds more than nothing, so the height is above 0 exactly when a part exists.
    if (any)
        recipe.constant += 82;
    return recipe;
}

HeightRecipe CellHeightMeter::wallRecipe(const LmMessage& message, LmNewsFeed& entry, PlayerName& name)
{
    HeightRecipe recipe;
    // The option or answers, the comments considered and the post itself.
    recipe.texts.reserve(2 + (message.gaya ? std::min(message.gaya->size(), kCommentsConsidered) : 0));
    entry.visibleGayaCount = 0;
    if (const LmMessageSelect* option = chosenOption(message, entry))
        measure(recipe, option, option->shownText(), Placeholders::All, name, entry, kCommentFontSize, kCommentWidth, Term::AtLeast128);
    else
        recipe.constant += 128.0f * static_cast<float>(entry.inputs.size());

    if (message.gaya) {
        int32_t now = Clock::current().now();
        size_t considered = std::min(message.gaya->size(), kCommentsConsidered);
        for (size_t i = 0; i < considered; ++i) {
            const LmMessageGaya& comment = *(*message.gaya)[i];
            if (!GayaVisibility::isVisible(comment, entry, now))
                continue;
            ++entry.visibleGayaCount;
            measure(recipe, &comment, comment.text, Placeholders::All, name, entry, kCommentFontSize, kCommentWidth, Term::Comment);
        }
    }

    recipe.constant += 122;
    if (!message.photo.empty())
        recipe.constant += static_cast<float>(getPhotoHeightSize(message.photo)) + 16;
    measure(recipe, &message, message.message, Placeholders::All, name, entry, kPostFontSize, kPostWidth);
    recipe.constant += 4 + 156;
    return recipe;
}

HeightRecipe CellHeightMeter::restoredPrivateRecipe(const LmMessage& message, const LmNewsFeed& entry)
{
    HeightRecipe recipe;
    recipe.texts.reserve((entry.isAnswered ? 1 : 0) + (message.message.empty() ? 0 : 1));
    if (entry.isAnswered) {
        const LmMessageSelect* option = chosenOption(message, entry);
        std::string_view reply = option ? std::string_view(option->shownText())
                                        : (entry.inputs.empty() ? std::string_view() : std::string_view(entry.inputs.front()));
        addUnprepared(recipe, option, reply, kCommentFontSize, kPrivateWidth);
        recipe.constant += 146;
    }
    if (!message.message.empty()) {
        addUnprepared(recipe, &message, message.message, kPrivateFontSize, kPrivateWidth);
        recipe.constant += 40;
    }
    if (!message.photo.empty())
        recipe.constant += (static_cast<float>(getPhotoHeightSize(message.photo)) + 16) + 20;
    else if (!message.message.empty())
        recipe.constant += 20;
    recipe.constant += 82;
    return recipe;
}

Size CellHeightMeter::restoredPrivateCellSize(const LmMessage& message, const LmNewsFeed& entry)
{
    return Size(kRestoredWidth, restoredPrivateRecipe(message, entry).resolve());
}

} // namespace qh
