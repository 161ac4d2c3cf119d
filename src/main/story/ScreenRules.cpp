/*
 * Works out what the screens offer for a wall post or a chat, and explains why an action would be
 * refused. wallPost() and chat() look up the character, message and entry, stop at the first
 * reason that makes the button or bar inactive, and otherwise pick a panel and its limits. The
 * resulting Offer is then handed to typedProblem(), optionProblem() or hintProblem(), which return
 * an empty string when the action is possible. Nothing here changes the engine, so an Offer
 * describes the moment it was made and has to be made again after the story moves on.
 */
#include "ScreenRules.h"

#include "LoadProblems.h"
#include "TextWrap.h"

#include "engine/LmSenario.h"
#include "foundation/TextUtils.h"

#include <algorithm>

namespace qh::story {

namespace {

// Limits the Options panel in listOptions(), and lets optionProblem() tell an option beyond the
// panel from one with an empty reply.
constexpr int kPanelOptions = 3;
constexpr int kTextBoxLength = 40;
constexpr int kDateBoxLength = 4;
// The dinputcon value that shortens the text box to kDateBoxLength and, in boxKeeps(), shares the
// digits-and-point filter with mode 1.
constexpr int kDateMode = 3;

// The option panel lists the first three options with a reply text; the gossip chooser lists
// every option as stored.
void listOptions(ScreenRules::Offer& offer)
{
    const auto& select = offer.message->select();
    const int count = static_cast<int>(select.size());
    if (offer.panel == ScreenRules::Panel::Gossip) {
        for (int i = 0; i < count; ++i)
            offer.options.push_back(i);
        return;
    }
    // The limit counts stored positions, not listed ones. With replies "a", "", "c", "d" the panel
    // gets positions 0 and 2; the fourth does not move up into the empty place.
    for (int i = 0; i < std::min(count, kPanelOptions); ++i) {
        if (!select[static_cast<size_t>(i)].reply.empty())
            offer.options.push_back(i);
    }
}

// Needs offer.message to be set, so both callers run it after their last early return. Until then
// the panel stays None.
void choosePanel(ScreenRules::Offer& offer, bool gossip)
{
    if (offer.message->hasSelect()) {
        offer.panel = gossip ? ScreenRules::Panel::Gossip : ScreenRules::Panel::Options;
        listOptions(offer);
    } else {
        offer.panel = ScreenRules::Panel::Typed;
        offer.maxLength = offer.message->dinputcon() == kDateMode ? kDateBoxLength : kTextBoxLength;
    }
}

} // namespace

// The checks run from missing data to state, and the first that fails gives the reason. An Offer
// should come from here or from chat(): a default one has an empty closed and so counts as active,
// though it has no message for the functions below to read.
ScreenRules::Offer ScreenRules::wallPost(const LmSenario& engine, LmNewsFeed* entry)
{
    Offer offer;
    offer.entry = entry;
    if (!entry) {
        offer.closed = "there is no such wall post";
        return offer;
    }
    offer.avatar = engine.getAvatar(entry->aid);
    offer.message = offer.avatar ? offer.avatar->getMessage(entry->idx) : nullptr;
    if (!offer.message) {
        offer.closed = "the post's character or message is missing from the content";
        return offer;
    }
    if (entry->isAnswered) {
        offer.closed = "the post is already answered: its comment button is inactive";
        return offer;
    }
    // A wait closes the post only when there are no options; a post with both stays open for
    // choosing.
    if (!offer.message->hasSelect() && offer.message->wait > 0) {
        offer.closed = "the post has a wait and no options: its comment button is inactive";
        return offer;
    }
    // Compares the hints offered with those taken: with 2 offered, the chooser shows at hintNum 0
    // and 1 and is gone at 2.
    offer.hint = offer.message->hintFeedNum() > entry->hintNum;
    choosePanel(offer, false);
    return offer;
}

ScreenRules::Offer ScreenRules::chat(const LmSenario& engine, std::string_view aid)
{
    Offer offer;
    offer.avatar = engine.getAvatar(aid);
    if (!offer.avatar) {
        offer.closed = noCharacter(std::string(aid));
        return offer;
    }
    const LmAvatar& avatar = *offer.avatar;
    offer.entry = avatar.latestEntry();
    if (!offer.entry || avatar.lastmsgid == -1) {
        offer.closed = "the chat has no message yet";
        return offer;
    }
    // The two ids are equal while the chat rests on its newest message. This comes before the
    // message lookup, so a chat that is moving on is reported as such even if that message is
    // missing.
    if (avatar.nextmsgid != avatar.lastmsgid) {
        offer.closed = "the chat bar is inactive: the next message is already on its way";
        return offer;
    }
    offer.message = avatar.getMessage(avatar.lastmsgid);
    if (!offer.message) {
        offer.closed = "the chat's newest message is missing from the content";
        return offer;
    }
    const LmMessage& message = *offer.message;
    // Unlike on the wall, a non-zero wait closes the chat even when there are options. An ending
    // message closes it only without options, since a choice can still be made. The reason below
    // tests stop, then wait, then end, so a message with several of these reports the first.
    if (message.stop || message.wait != 0 || (message.end && !message.hasSelect())) {
        offer.closed = std::string("the chat bar is inactive: the newest message ")
            + (message.stop ? "stops the chat" : message.wait != 0 ? "goes on by itself after its wait" : "ends the chat");
        return offer;
    }
    if (offer.entry->isAnswered) {
        offer.closed = "the chat bar is inactive: the newest message is already answered";
        return offer;
    }
    offer.hint = !message.hint().empty();
    choosePanel(offer, avatar.getAvatarType() == 3);
    return offer;
}

// Walks the text one UTF-8 character at a time, so a multi-byte character is kept or dropped
// whole. The result can be empty, which typedProblem() then refuses; that function does not apply
// this filter itself.
std::string ScreenRules::boxKeeps(int32_t dinputcon, std::string_view typed)
{
    // The e-mail keyboard of mode 2 keeps spaces (its answers may be two words), so it filters
    // as a single line does.
    enum class Box { SingleLine, Decimal };
    const Box box = dinputcon == 1 || dinputcon == kDateMode ? Box::Decimal : Box::SingleLine;
    std::string out;
    bool hasPoint = false;
    for (size_t i = 0; i < typed.size();) {
        unsigned char lead = static_cast<unsigned char>(typed[i]);
        // The lead byte gives the length: 0xC3 starts two bytes, 0xE2 three, 0xF0 four. A byte
        // that cannot start a character counts as one, so the loop always advances. If the text
        // breaks off inside a character, substr() takes what is left and i passes the end.
        size_t length = lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xE ? 3 : lead >> 3 == 0x1E ? 4 : 1;
        std::string_view point = typed.substr(i, length);
        i += length;
        // Zero marks a multi-byte character, which the control character tests below must let
        // through.
        char c = point.size() == 1 ? point[0] : 0;
        if (c == '\r' || (c != 0 && c != '\t' && c != '\n' && static_cast<unsigned char>(c) < 0x20))
            continue;
        if (c == '\t')
            c = ' ', point = " ";
        // In the Decimal box a line break gets past this test but is dropped by the digit test
        // below.
        if (c == '\n' && box != Box::Decimal)
            continue;
        if (box == Box::Decimal) {
            // Full-width digits and point from an input method arrive as ASCII.
            if (point.size() == 3 && static_cast<unsigned char>(point[0]) == 0xEF && static_cast<unsigned char>(point[1]) == 0xBC) {
                // The full-width digits are the bytes EF BC 90 to EF BC 99, so EF BC 93 becomes
                // '0' + 3, the ASCII '3'. EF BC 8E is the full-width point.
                unsigned char last = static_cast<unsigned char>(point[2]);
                if (last >= 0x90 && last <= 0x99)
                    c = static_cast<char>('0' + (last - 0x90));
                else if (last == 0x8E)
                    c = '.';
            }
            // Later points are dropped but the digits after them stay: "1.2.3" becomes "1.23".
            if (c == '.') {
                if (hasPoint)
                    continue;
                hasPoint = true;
            } else if (c < '0' || c > '9') {
                continue;
            }
            out += c;
            continue;
        }
        out.append(point);
    }
    return out;
}

std::string ScreenRules::typedProblem(const Offer& offer, std::string_view text)
{
    if (!offer.active())
        return offer.closed;
    if (offer.panel != Panel::Typed)
        return "it offers reply options, not a text box (choose one)";
    if (text.empty())
        return "the Send button needs some text";
    if (isEmoji(text))
        return "the text box refuses one of its characters (emoji and most symbols cannot be typed)";
    // Counts characters, not bytes, so accented letters cost one each. A text of exactly maxLength
    // passes.
    if (utf8_strlen(text) > offer.maxLength)
        return "the text box takes at most " + counted(offer.maxLength, "character") + " here";
    return {};
}

std::string ScreenRules::optionProblem(const Offer& offer, int option)
{
    if (!offer.active())
        return offer.closed;
    if (offer.panel == Panel::Typed)
        return "it takes a typed answer, it has no options";
    // Being listed settles the answer. The tests after this only choose the wording of a refusal,
    // and the last two concern the Options panel, because a Gossip panel lists each stored option.
    if (std::find(offer.options.begin(), offer.options.end(), option) != offer.options.end())
        return {};
    const int count = static_cast<int>(offer.message->select().size());
    if (option < 0 || option >= count)
        return "option " + std::to_string(option) + " does not exist (it has " + counted(count, "option") + ")";
    if (option >= kPanelOptions)
        return "the option panel shows only the first three options";
    return "option " + std::to_string(option) + " has no reply text, so the panel leaves its place empty";
}

std::string ScreenRules::hintProblem(const Offer& offer)
{
    if (!offer.active())
        return offer.closed;
    if (offer.hint)
        return {};
    // Reached only when no hint is left. For a wall post a non-zero number offered therefore means
    // that all were taken, which is told apart from a post that never had one.
    if (offer.message->wall) {
        const int offered = offer.message->hintFeedNum();
        if (offered == 0)
            return "the post offers no hints";
        return "the post offers " + counted(offered, "hint") + " and all were taken: the screens show no hint chooser";
    }
    return "the message has no hint group: the screens show no hint chooser";
}

} // namespace qh::story
