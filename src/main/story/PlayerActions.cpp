/*
 * Performs the player's moves on the story engine and records each one in the transcript. Answers,
 * choices and hints follow one path: ScreenRules says what the screens would offer, refuse decides
 * whether a move they would not offer goes on, and the engine is called. The engine calls' results
 * are not used; the entry's state is noted before the call and compared afterwards to tell a move
 * that took effect from one that was ignored. That is why the order of snapshot, call and
 * comparison must be kept.
 */
#include "PlayerActions.h"

#include "LoadProblems.h"
#include "ScreenRules.h"
#include "TextWrap.h"
#include "ScriptLine.h"
#include "StoryTranscript.h"
#include "app/DeviceAccess.h"
#include "engine/LmMessageSelect.h"
#include "engine/LmSenario.h"
#include "foundation/NicknameRules.h"
#include "foundation/TextUtils.h"
#include "platform/text/Utf8Decoder.h"

#include <algorithm>
#include <vector>

namespace qh::story {

namespace {

// The one character addFriend accepts without going through refuse.
constexpr std::string_view kLoginFriend = "Tutorial";

std::string quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// What came of a typed reply, read from the entry after the engine handled it.
std::string answerOutcome(const LmNewsFeed* entry, const LmMessage* message, bool wasAnswered, size_t inputsBefore)
{
    // An entry that was already answered, or whose list of inputs did not grow, means the engine
    // did not take the reply.
    if (!entry || !message || wasAnswered || entry->inputs().size() == inputsBefore)
        return "ignored";
    // The wait, stop and end cases come before isCorrect, because a reply to such a message is
    // reported as a plain comment and not as right or wrong.
    if (message->wait > 0)
        return "a comment: the story goes on by itself";
    if (message->stop || message->end)
        return "a comment: this channel stops here";
    if (message->dinput().empty() && message->dinputcon() <= 2 && entry->isAnswered)
        return "a comment: the story goes on";
    if (entry->isCorrect)
        return "correct";
    if (!entry->isAnswered) {
        // With dinputnum 2 and one input stored, 2 - 1 leaves "1 try". The cast to uint32_t turns
        // a negative dinputnum into a very large number of tries: -1 counts as 4294967295.
        long long left = static_cast<long long>(static_cast<uint32_t>(message->dinputnum())) - static_cast<long long>(entry->inputs().size());
        return "wrong, " + counted(left, "try", "tries") + " left";
    }
    return "wrong, no tries left: the failure branch follows";
}

} // namespace

PlayerActions::PlayerActions(StoryTranscript& transcript, PlayerOptions::Actions actions)
    : m_transcript(transcript)
    , m_actions(actions)
{
}

// Accepts a wall position such as "3" or a message reference such as "noor:2". A null result means
// two things: with syntax false the text is neither form and reason is left alone; with syntax
// true the form is right and reason says why there is no such post. The pointer is borrowed from
// _newsfeeds_, so callers that go on to change the wall take a reference of their own.
LmNewsFeed* PlayerActions::findPost(const LmSenario& engine, std::string_view reference, bool& syntax, std::string& reason)
{
    syntax = true;
    if (auto position = ScriptLine::integer(reference)) {
        if (*position < 0 || static_cast<size_t>(*position) >= _newsfeeds_.size()) {
            reason = "there is no wall post " + std::to_string(*position) + " (the wall has " + counted(static_cast<long long>(_newsfeeds_.size()), "post")
                + ", numbered from 0)";
            return nullptr;
        }
        return _newsfeeds_[static_cast<size_t>(*position)].get();
    }
    // Splitting at the last colon lets an id contain colons: "a:b:3" is id "a:b", message 3. An
    // empty id, as in ":3", is a syntax error.
    size_t colon = reference.rfind(':');
    auto idx = colon == std::string_view::npos ? std::nullopt : ScriptLine::integer(reference.substr(colon + 1));
    if (!idx || colon == 0) {
        syntax = false;
        return nullptr;
    }
    std::string_view aid = reference.substr(0, colon);
    // Searches from the back, so if a message is on the wall twice, the entry with the higher
    // position is returned.
    for (auto it = _newsfeeds_.rbegin(); it != _newsfeeds_.rend(); ++it) {
        if ((*it)->aid == aid && (*it)->idx == *idx)
            return it->get();
    }
    reason = !engine.getAvatar(aid) ? noCharacter(std::string(aid))
                                    : "message " + std::string(reference) + " is not on the wall (not delivered, or not a wall post)";
    return nullptr;
}

// True means "go on anyway", not "refused". With Actions::Any the objection is only noted and the
// move proceeds, so every step after a refuse call must cope with input the screens would not
// produce.
bool PlayerActions::refuse(std::string_view action, std::string_view reason)
{
    if (m_actions == PlayerOptions::Actions::Any) {
        m_transcript.problem("ANYWAY", std::string(action) + ": the screens would not offer it: " + std::string(reason));
        return true;
    }
    m_transcript.problem("REFUSED", std::string(action) + ": " + std::string(reason));
    return false;
}

// Describes the target for the transcript. A wall post is shown with its current position, so the
// actions call this before the engine can move the post.
std::string PlayerActions::whose(const LmSenario& engine, const Target& target) const
{
    if (!target.wall())
        return StoryTranscript::nameOf(engine, target.aid);
    if (!target.post)
        return "wall post " + target.written;
    LmAvatar* avatar = engine.getAvatar(target.post->aid);
    // Without a message to take the sender from, the raw character id stands in for the name.
    const LmMessage* message = avatar ? avatar->getMessage(target.post->idx) : nullptr;
    std::string sender = message ? StoryTranscript::senderOf(engine, *target.post, *message) : target.post->aid.str();
    return sender + "'s post [wall " + std::to_string(StoryTranscript::positionOf(*target.post)) + ", " + StoryTranscript::reference(*target.post) + "]";
}

PlayerActions::Result PlayerActions::name(std::string_view text)
{
    // The nickname screen's own rule: letters of every script, no emoji or symbols, not blank.
    std::vector<char32_t> points;
    Utf8Decoder::decode(text, points);
    // One character outside the nickname set is enough to object to the whole name.
    bool symbol = std::any_of(points.begin(), points.end(), [](char32_t c) { return !isNicknameCharacter(c); });
    std::string name = trimmedNickname(text);
    if (name.empty() || symbol) {
        if (!refuse("name", name.empty() ? "the nickname box needs a name (spaces alone are none)" : "the nickname box refuses one of its characters (emoji and symbols)"))
            return Result::Refused;
        // Reached only when the move goes on despite the objection. The text is then stored as
        // typed, since the trimmed form may be empty.
        name = std::string(text);
    }
    _savedataProfile_->setString("player_name", name);
    m_transcript.you("my name is " + quoted(text));
    return Result::Done;
}

PlayerActions::Result PlayerActions::addFriend(LmSenario& engine, std::string_view aid)
{
    const std::string action = "friend " + std::string(aid);
    LmAvatar* avatar = engine.getAvatar(aid);
    if (!avatar) {
        // The return value is ignored on purpose of the flow: an unknown character is turned down
        // even with Actions::Any, because there is no avatar to add.
        refuse(action, noCharacter(std::string(aid)));
        return Result::Refused;
    }
    if (avatar->isFriend) {
        m_transcript.you("added " + StoryTranscript::nameOf(engine, aid) + " as a friend -> ignored: already a friend");
        return Result::Ignored;
    }
    // The && stops at the login friend, so nothing is noted against that one; for others refuse
    // has the last word.
    if (aid != kLoginFriend
        && !refuse(action, "only the login adds a friend, and only \"Tutorial\"; other characters become friends when their story reaches you"))
        return Result::Refused;
    engine.addFriend(aid);
    m_transcript.you("added " + StoryTranscript::nameOf(engine, aid) + " as a friend" + (aid == kLoginFriend ? " (the login)" : ""));
    return Result::Done;
}

PlayerActions::Result PlayerActions::answer(LmSenario& engine, const Target& target, std::string_view text)
{
    const bool wall = target.wall();
    ScreenRules::Offer offer = wall ? ScreenRules::wallPost(engine, target.post) : ScreenRules::chat(engine, target.aid);
    const std::string action = std::string(wall ? "wall-answer " : "answer ") + target.written + " " + std::string(text);
    std::string problem = ScreenRules::typedProblem(offer, text);
    if (!problem.empty() && !refuse(action, problem))
        return Result::Refused;

    // The box of the answer mode filters what is typed (the e-mail keyboard drops spaces), and
    // the screens send the text trimmed, as the platform trims it.
    const std::string kept = offer.message ? ScreenRules::boxKeeps(offer.message->dinputcon(), text) : std::string(text);
    // Trimming is separate from what the box keeps: the transcript's "typed" note compares kept
    // with text, so spaces lost only to the trim are not mentioned.
    std::string sent = DeviceAccess::trim(kept);
    LmNewsFeed* entry = wall ? target.post : (offer.entry ? offer.entry.get() : nullptr);
    // Without an offered entry, which Actions::Any allows, the character's latest entry is watched
    // instead to see whether the reply had an effect.
    if (!wall && !entry)
        if (LmAvatar* avatar = engine.getAvatar(target.aid))
            entry = avatar->latestEntry();
    // Holds the entry across the engine call, because its state is read again afterwards.
    RefPtr<LmNewsFeed> keep(entry);
    LmAvatar* avatar = entry ? engine.getAvatar(entry->aid) : nullptr;
    const LmMessage* message = avatar ? avatar->getMessage(entry->idx) : nullptr;
    const bool wasAnswered = entry && entry->isAnswered;
    const size_t inputsBefore = entry ? entry->inputs().size() : 0;
    // Named before the reply moves the post to the top of the wall.
    const std::string who = whose(engine, target);
    if (wall) {
        int position = entry ? StoryTranscript::positionOf(*entry) : -1;
        // A missing post, or one no longer on the wall, has no position. The engine is then not
        // called, the inputs stay as they were and the outcome is "ignored".
        if (position >= 0)
            engine.inputProfileFeedComment(position, sent);
    } else {
        engine.inputPesonalComment(target.aid, sent);
    }
    std::string outcome = answerOutcome(entry, message, wasAnswered, inputsBefore);
    const std::string typed = kept == text ? "" : " (typed " + quoted(text) + "; the answer box keeps " + quoted(kept) + ")";
    m_transcript.you(std::string(wall ? "answer on " : "answer to ") + who + ": " + quoted(sent) + typed + " -> " + outcome);
    // Compares with the exact word answerOutcome returns, so the two have to change together.
    return outcome == "ignored" ? Result::Ignored : Result::Done;
}

PlayerActions::Result PlayerActions::choose(LmSenario& engine, const Target& target, int option)
{
    const bool wall = target.wall();
    ScreenRules::Offer offer = wall ? ScreenRules::wallPost(engine, target.post) : ScreenRules::chat(engine, target.aid);
    const std::string action = std::string(wall ? "wall-choose " : "choose ") + target.written + " " + std::to_string(option);
    // Checks the option against the offer. With Actions::Any a number that is negative or too
    // large can still get past this point.
    std::string problem = ScreenRules::optionProblem(offer, option);
    if (!problem.empty() && !refuse(action, problem))
        return Result::Refused;

    LmNewsFeed* entry = wall ? target.post : offer.entry.get();
    if (!wall && !entry)
        if (LmAvatar* avatar = engine.getAvatar(target.aid))
            entry = avatar->latestEntry();
    RefPtr<LmNewsFeed> keep(entry);
    const bool wasAnswered = entry && entry->isAnswered;
    const std::string who = whose(engine, target);
    if (wall) {
        int position = entry ? StoryTranscript::positionOf(*entry) : -1;
        if (position >= 0)
            engine.selectProfileFeedComment(position, option);
    } else {
        engine.selectPesonalComment(target.aid, option);
    }
    std::string choice = std::to_string(option) + ")";
    LmAvatar* avatar = entry ? engine.getAvatar(entry->aid) : nullptr;
    const LmMessage* message = avatar ? avatar->getMessage(entry->idx) : nullptr;
    // The range test is needed because such an option reaches this line; it is then logged by its
    // number alone, without a reply text.
    if (message && option >= 0 && static_cast<size_t>(option) < message->select().size())
        choice += " " + quoted(StoryTranscript::shown(message->select()[static_cast<size_t>(option)].shownText(), entry));
    // Taken means the entry went from open to answered in this call and holds this very option.
    // Choosing again on an answered entry is therefore reported as ignored, even if the number is
    // the same.
    const bool taken = entry && !wasAnswered && entry->isAnswered && entry->selectIndex == option;
    std::string outcome = !taken ? " -> ignored" : message && message->wait > 0 ? " (a poll: the story goes on by itself)" : "";
    m_transcript.you("chose " + choice + (wall ? " on " : " for ") + who + outcome);
    return taken ? Result::Done : Result::Ignored;
}

// Wall posts and chats are handled in separate halves, because the effect shows in different
// places: hintNum grows for a post, the list of input times for a chat.
PlayerActions::Result PlayerActions::hint(LmSenario& engine, const Target& target)
{
    const bool wall = target.wall();
    ScreenRules::Offer offer = wall ? ScreenRules::wallPost(engine, target.post) : ScreenRules::chat(engine, target.aid);
    const std::string action = std::string(wall ? "wall-hint " : "hint ") + target.written;
    std::string problem = ScreenRules::hintProblem(offer);
    if (!problem.empty() && !refuse(action, problem))
        return Result::Refused;

    if (wall) {
        LmNewsFeed* entry = target.post;
        RefPtr<LmNewsFeed> keep(entry);
        const int before = entry ? entry->hintNum : 0;
        const std::string who = whose(engine, target);
        int position = entry ? StoryTranscript::positionOf(*entry) : -1;
        // As in answer, a post without a position is not passed on, and hintNum stays equal to
        // before.
        if (position >= 0)
            engine.updateHintProfile(position);
        if (!entry || entry->hintNum == before) {
            m_transcript.you("asked for a hint on " + who + " -> ignored");
            return Result::Ignored;
        }
        LmAvatar* avatar = engine.getAvatar(entry->aid);
        const LmMessage* message = avatar ? avatar->getMessage(entry->idx) : nullptr;
        int offered = message ? message->hintFeedNum() : 0;
        std::string text = "asked for hint " + std::to_string(entry->hintNum) + " of " + std::to_string(offered) + " on " + who;
        // The hint itself can leave the post answered. Posts with wait, stop or end are left out,
        // the kinds where answerOutcome reports a reply as a plain comment.
        if (entry->isAnswered && message && message->wait <= 0 && !message->stop && !message->end)
            text += " -> the post is closed for good";
        m_transcript.you(text);
        return Result::Done;
    }
    LmAvatar* avatar = engine.getAvatar(target.aid);
    LmNewsFeed* entry = avatar ? avatar->latestEntry() : nullptr;
    RefPtr<LmNewsFeed> keep(entry);
    const size_t before = entry ? entry->inputTimes().size() : 0;
    engine.updateHintPersonal(target.aid);
    // No new input time means the engine gave no hint.
    if (!entry || entry->inputTimes().size() == before) {
        std::string why;
        // The only cause spelled out here is a hint group with fewer than two messages; otherwise
        // the line ends at "ignored".
        if (offer.message && !offer.message->hint().empty() && avatar->findHintMessage(offer.message->hint()).size() < 2)
            why = ": the hint group \"" + std::string(offer.message->hint()) + "\" has fewer than two hint messages";
        m_transcript.you("asked " + whose(engine, target) + " for a hint -> ignored" + why);
        return Result::Ignored;
    }
    m_transcript.you("asked " + whose(engine, target) + " for a hint");
    return Result::Done;
}

// Has no offer to check and no before-and-after comparison, so it reports Done whatever the engine
// makes of it.
PlayerActions::Result PlayerActions::share(LmSenario& engine)
{
    engine.share();
    m_transcript.you("shared the game");
    return Result::Done;
}

} // namespace qh::story
