/*
 * Works out how tall a story entry's cell is by adding fixed spacings and text heights into a
 * HeightRecipe, whose resolve() yields the number. cellHeightRecipe picks the rule: nothing for an
 * invisible message, a private or wall layout, or a fixed row for a wall entry that is no post.
 * Texts go through measure, which fills in placeholders first, so the height is that of the shown
 * text. Entries restored from a save take a separate path with its own spacings. The wall layout
 * also writes the visible comment count back into the entry.
 */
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
    // The first call asks the account manager and later calls reuse the answer. The reference is
    // valid only while this object lives.
    const std::string& get()
    {
        if (!m_name)
            m_name = SocialAccountManager::getSocialName();
        return *m_name;
    }

private:
    // Being unset means "not asked yet", so an empty name is kept as well and not asked for again.
    std::optional<std::string> m_name;
};

namespace {

constexpr float kSyntheticRowHeight = 196;
// Must not exceed 64: wallRecipe keeps one bit per considered comment in a uint64_t, and a shift
// by 64 or more is undefined.
constexpr size_t kCommentsConsidered = 60;

using Term = HeightRecipe::Term;
using Style = HeightRecipe::Style;

// PlayerName replaces just {player_name}; All also fills in the event points from the entry's
// wparam and mparam.
enum class Placeholders { PlayerName, All };
// Content lives in the message's pool; the entry's own texts may change and are copied.
enum class Source { Content, Entry };

// Adds one text to the recipe, either as a view into the message's pool or as an owned copy with
// its placeholders replaced.
void measure(HeightRecipe& recipe, Source from, std::string_view source, Placeholders placeholders, PlayerName& name,
    const LmNewsFeed& entry, Style style, Term term = Term::Height)
{
    // An empty text measures 0 x 0: only its constant part counts.
    if (source.empty()) {
        if (term == Term::AtLeast128 || term == Term::Comment)
            recipe.constant += 128;
        return;
    }
    // Without a brace there is nothing to replace, so pool text can be referenced uncopied. A
    // brace that starts no placeholder costs just a copy.
    if (source.find('{') == std::string_view::npos && from == Source::Content) {
        recipe.addContent(source, style, term);
        return;
    }
    std::string shown(source);
    if (shown.find("{player_name}") != std::string::npos)
        replacePlayerName(shown, name.get());
    if (placeholders == Placeholders::All)
        replaceEventPoint(shown, entry.wparam, entry.mparam);
    recipe.addCopy(std::move(shown), style, term);
}

// Restored entries are measured without placeholder replacement.
void addUnprepared(HeightRecipe& recipe, Source from, std::string_view source, Style style)
{
    if (source.empty())
        return;
    if (from == Source::Content)
        recipe.addContent(source, style, Term::Height);
    else
        recipe.addCopy(std::string(source), style, Term::Height);
}

// A recipe that keeps the message's texts alive.
HeightRecipe recipeFor(const LmMessage& message, size_t texts)
{
    HeightRecipe recipe;
    recipe.content = message.pool();
    // An upper bound: each text is added at most once, and an empty one not at all.
    recipe.texts.reserve(texts);
    return recipe;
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
    const ContentList<LmMessageSelect> options = message.select();
    // The sign is tested before the cast, since -1 would turn into a huge index. With two options,
    // 0 and 1 are valid and 2 gives null.
    if (entry.selectIndex < 0 || static_cast<size_t>(entry.selectIndex) >= options.size())
        return nullptr;
    return &options[static_cast<size_t>(entry.selectIndex)];
}

float CellHeightMeter::getCellHeightSize(const LmMessage& message, LmNewsFeed& entry)
{
    return cellHeightRecipe(message, entry).resolve();
}

HeightRecipe CellHeightMeter::cellHeightRecipe(const LmMessage& message, LmNewsFeed& entry)
{
    if (message.isInvisible())
        return {};
    // Shared by all texts of this recipe, so the name is looked up at most once per recipe.
    PlayerName name;
    if (!message.wall)
        return privateRecipe(message, entry, name);
    // This return, like the two above, leaves the entry's visibleGayaCount as it was.
    if (!entry.isPost) {
        HeightRecipe row;
        row.constant = kSyntheticRowHeight;
        return row;
    }
    return wallRecipe(message, entry, name);
}

int CellHeightMeter::visibleCrowdComments(const LmMessage& message, const LmNewsFeed& entry, int32_t now)
{
    // The cap and the visibility test must match wallRecipe's, or the result could not be compared
    // with the stored visibleGayaCount.
    const ContentList<LmMessageGaya> comments = message.gaya();
    const size_t considered = std::min(comments.size(), kCommentsConsidered);
    int visible = 0;
    for (size_t i = 0; i < considered; ++i)
        visible += GayaVisibility::isVisible(comments[i], entry, now) ? 1 : 0;
    return visible;
}

HeightRecipe CellHeightMeter::privateRecipe(const LmMessage& message, const LmNewsFeed& entry, PlayerName& name)
{
    // An index outside the options still counts as replied. With no inputs either, the reply then
    // adds its 58 and no text.
    const bool replied = entry.selectIndex >= 0 || !entry.inputs().empty();
    HeightRecipe recipe = recipeFor(message, (replied ? 1 : 0) + (message.message.empty() ? 0 : 1));
    bool any = false;
    if (replied) {
        // A valid option wins over typed inputs; otherwise just the first input is measured.
        if (const LmMessageSelect* option = chosenOption(message, entry))
            measure(recipe, Source::Content, option->shownText(), Placeholders::PlayerName, name, entry, Style::Private);
        else
            measure(recipe, Source::Entry, entry.inputs().empty() ? std::string_view() : std::string_view(entry.inputs().front()),
                Placeholders::PlayerName, name, entry, Style::Private);
        recipe.constant += 58;
        any = true;
    }
    if (!message.message.empty()) {
        measure(recipe, Source::Content, message.message, Placeholders::All, name, entry, Style::Private);
        recipe.constant += 40 + 20;
        any = true;
    }
    // A photo 300 high adds 36 + 306 = 342. With a reply and a message the constants come to 58 +
    // 60 + 342 + 82 = 542, plus the two text heights.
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
    const ContentList<LmMessageGaya> comments = message.gaya();
    const size_t considered = std::min(comments.size(), kCommentsConsidered);
    // Visibility is decided first, so that the recipe holds room for exactly the texts it keeps.
    int32_t now = considered ? Clock::current().now() : 0;
    // Bit i is set when comment i is visible, so the later measuring loop uses the same decisions
    // as the count.
    uint64_t visible = 0;
    entry.visibleGayaCount = 0;
    for (size_t i = 0; i < considered; ++i) {
        if (GayaVisibility::isVisible(comments[i], entry, now)) {
            visible |= uint64_t(1) << i;
            ++entry.visibleGayaCount;
        }
    }
    const LmMessageSelect* option = chosenOption(message, entry);
    HeightRecipe recipe = recipeFor(message, (option ? 1 : 0) + static_cast<size_t>(entry.visibleGayaCount) + 1);
    // Without a valid option each input takes a flat 128 and is not laid out: two inputs add 256.
    if (option)
        measure(recipe, Source::Content, option->shownText(), Placeholders::All, name, entry, Style::Comment, Term::AtLeast128);
    else
        recipe.constant += 128.0f * static_cast<float>(entry.inputs().size());

    for (size_t i = 0; i < considered; ++i) {
        if (visible & (uint64_t(1) << i))
            measure(recipe, Source::Content, comments[i].text, Placeholders::All, name, entry, Style::Comment, Term::Comment);
    }

    // For a post with a 200 high photo and no replies or comments, the constants are 122 + 216 +
    // 160 = 498, plus the height of the post's text.
    recipe.constant += 122;
    if (!message.photo.empty())
        recipe.constant += static_cast<float>(getPhotoHeightSize(message.photo)) + 16;
    measure(recipe, Source::Content, message.message, Placeholders::All, name, entry, Style::Post);
    recipe.constant += 4 + 156;
    return recipe;
}

// Here isAnswered decides whether there is a reply, not the index or the inputs as in
// privateRecipe.
HeightRecipe CellHeightMeter::restoredPrivateRecipe(const LmMessage& message, const LmNewsFeed& entry)
{
    HeightRecipe recipe = recipeFor(message, (entry.isAnswered ? 1 : 0) + (message.message.empty() ? 0 : 1));
    if (entry.isAnswered) {
        if (const LmMessageSelect* option = chosenOption(message, entry))
            addUnprepared(recipe, Source::Content, option->shownText(), Style::RestoredReply);
        else
            addUnprepared(recipe, Source::Entry, entry.inputs().empty() ? std::string_view() : std::string_view(entry.inputs().front()),
                Style::RestoredReply);
        recipe.constant += 146;
    }
    if (!message.message.empty()) {
        addUnprepared(recipe, Source::Content, message.message, Style::Private);
        recipe.constant += 40;
    }
    // The closing 20 is added once, after the photo or else after the message. A message alone
    // gets 40 + 20 + 82 = 142 plus its text.
    if (!message.photo.empty())
        recipe.constant += (static_cast<float>(getPhotoHeightSize(message.photo)) + 16) + 20;
    else if (!message.message.empty())
        recipe.constant += 20;
    // Added unconditionally, so an entry without any part is 82 high, where privateRecipe gives 0.
    recipe.constant += 82;
    return recipe;
}

Size CellHeightMeter::restoredPrivateCellSize(const LmMessage& message, const LmNewsFeed& entry)
{
    return Size(kRestoredWidth, restoredPrivateRecipe(message, entry).resolve());
}

} // namespace qh
