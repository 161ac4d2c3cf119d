/*
 * Works out which replies are open to the player now, and carries a chosen one out on the engine.
 * open asks ScreenRules about each chat and wall post, and addReplies turns an active offer into
 * actions that hold both the data perform needs and the matching script line. Wall posts are also
 * classed by what a late or missing reply would mean. A wall action stores an index into
 * _newsfeeds_, so perform must run on the same wall that open saw.
 */
#include "ExploreAction.h"

#include "PlayerBridge.h"
#include "ScreenRules.h"
#include "StoryTranscript.h"
#include "engine/LabelFlags.h"
#include "engine/LmSenario.h"
#include "platform/core/Clock.h"

#include <cstdint>
#include <ctime>

namespace qh::story {

namespace {

constexpr int kDateMode = 3;
constexpr int kNameMode = 4;

// Today's date as a date riddle wants it: month then day.
std::string todaysCode(int32_t now)
{
    // localtime_r uses the time zone of the process, so that zone must be set before answers are
    // built.
    time_t when = now;
    struct tm local {};
    localtime_r(&when, &local);
    char code[8];
    // tm_mon counts from 0, hence the + 1: 5 March gives "0305". The % 100 keeps each part to two
    // digits, so the code fits the buffer.
    std::snprintf(code, sizeof code, "%02d%02d", (local.tm_mon + 1) % 100, local.tm_mday % 100);
    return code;
}

// A text the message does not accept.
std::string wrongAnswer(const LmMessage& message)
{
    // Month 0 and day 0 do not exist, so this can never equal todaysCode.
    if (message.dinputcon() == kDateMode)
        return "0000";
    // The number keyboard of mode 1 takes digits only.
    const std::string base = message.dinputcon() == 1 ? "0" : "xyzzy";
    std::string text = base;
    // Tries "xyzzy", "xyzzy1", "xyzzy2" and so on (or "0", "01", "02") until the message refuses
    // one. Each try starts again from base, so the text stays short.
    for (int n = 1; message.checkSuccess(text); ++n)
        text = base + std::to_string(n);
    return text;
}

// The answers worth typing: each accepted one the text box can take, and one wrong one.
std::vector<std::string> answersFor(const ScreenRules::Offer& offer, const std::string& playerName)
{
    const LmMessage& message = *offer.message;
    std::vector<std::string> answers;
    auto add = [&](std::string text) {
        // An answer the box of the mode would change (the number keyboard drops a comma) cannot
        // be typed as written.
        if (ScreenRules::typedProblem(offer, text).empty() && ScreenRules::boxKeeps(message.dinputcon(), text) == text)
            answers.push_back(std::move(text));
    };
    if (message.dinputcon() == kDateMode) {
        add(todaysCode(Clock::current().now()));
    } else {
        for (std::string_view accepted : message.dinput()) {
            if (!accepted.empty())
                add(std::string(accepted));
        }
        if (message.dinputcon() == kNameMode)
            add(playerName);
    }
    // The wrong answer goes through the same filter, so it is left out too if the box cannot take
    // it as written.
    add(wrongAnswer(message));
    return answers;
}

// "june:21", or the wall position when the same message stands twice on the wall.
std::string postReference(size_t position)
{
    const LmNewsFeed& entry = *_newsfeeds_[position];
    // If positions 3 and 7 both hold june:21, that reference would not tell them apart, so they
    // become "3" and "7".
    for (size_t i = 0; i < _newsfeeds_.size(); ++i) {
        if (i != position && _newsfeeds_[i]->aid == entry.aid && _newsfeeds_[i]->idx == entry.idx)
            return std::to_string(position);
    }
    return StoryTranscript::reference(entry);
}

// -1 means no entry is set, and a next equal to last does not count either. With last at 11, a
// next of 12 is armed; with last at 12, it is not.
bool armed(int32_t next, int32_t last)
{
    return next != -1 && next != last;
}

ExploreAction::Open::Kind kindOf(const LmMessage& message)
{
    using Kind = ExploreAction::Open::Kind;
    // The order decides: a message with a wait is a poll even if it also stops or ends the branch.
    if (message.wait > 0)
        return Kind::Poll;
    if (message.stop || message.end)
        return Kind::Crossing;
    // Options, accepted answers or an input mode above 2 make the post one that the story waits
    // on.
    const bool plain = !message.hasSelect() && message.dinput().empty() && message.dinputcon() <= 2;
    return plain ? Kind::Crossing : Kind::Required;
}

// Whether a reply to this wall post now would disarm or replace an armed entry.
bool crossesNow(const LmAvatar& avatar, const LmMessage& message)
{
    if (message.stop || message.end)
        return armed(avatar.nextwallid, avatar.lastwallid);
    // A comment on a plain post arms the message after it, on that message's channel.
    const LmMessage* after = message.idx == INT32_MAX ? nullptr : avatar.getMessage(message.idx + 1);
    // With no message at the next idx there is nothing to arm. INT32_MAX is handled the same way,
    // because adding 1 to it would overflow.
    if (!after)
        return false;
    // Chat and wall are armed separately, so only the channel of the next message matters. A
    // comment on 21 crosses if 22 is a chat message while nextmsgid is 30 and lastmsgid 18,
    // whatever the wall has armed.
    return after->wall ? armed(avatar.nextwallid, avatar.lastwallid) : armed(avatar.nextmsgid, avatar.lastmsgid);
}

// For a chat, target is the character id and goes into aid. For a wall post it is only the name
// used in the script; the engine is given position instead.
void addReplies(std::vector<ExploreAction>& out, const ScreenRules::Offer& offer, bool wall, const std::string& target, int position,
    const std::string& playerName)
{
    ExploreAction base;
    base.wall = wall;
    base.aid = wall ? std::string() : target;
    base.position = position;
    const std::string prefix = wall ? "wall-" : "";
    if (offer.panel == ScreenRules::Panel::Typed) {
        for (auto& text : answersFor(offer, playerName)) {
            ExploreAction action = base;
            action.kind = ExploreAction::Kind::Answer;
            action.script = prefix + "answer " + target + " " + text;
            // Moved only after script has been built from it; the other way round the script line
            // would lose its answer.
            action.text = std::move(text);
            out.push_back(std::move(action));
        }
    } else {
        for (int option : offer.options) {
            ExploreAction action = base;
            action.kind = ExploreAction::Kind::Choose;
            action.option = option;
            action.script = prefix + "choose " + target + " " + std::to_string(option);
            out.push_back(std::move(action));
        }
    }
    // Independent of the panel: a hint is added after typed answers and options alike.
    if (offer.hint) {
        ExploreAction action = base;
        action.kind = ExploreAction::Kind::Hint;
        action.script = prefix + "hint " + target;
        out.push_back(std::move(action));
    }
}

} // namespace

void ExploreAction::perform(LmSenario& engine, VirtualClock& clock) const
{
    switch (kind) {
    case Kind::Wait:
        clock.set(until);
        engine.checkAndAdvancedScenario();
        break;
    // Blanks are trimmed on the way to the engine, while text and script keep the answer as it was
    // built.
    case Kind::Answer:
        if (wall)
            engine.inputProfileFeedComment(position, PlayerBridge::trim(text));
        else
            engine.inputPesonalComment(aid, PlayerBridge::trim(text));
        break;
    case Kind::Choose:
        if (wall)
            engine.selectProfileFeedComment(position, option);
        else
            engine.selectPesonalComment(aid, option);
        break;
    case Kind::Hint:
        if (wall)
            engine.updateHintProfile(position);
        else
            engine.updateHintPersonal(aid);
        break;
    case Kind::Share:
        // As the engine's share, without writing the save each time.
        engine.setLabelFlag(FLAG_ID_SHARE);
        // Called after the flag is set, so the check already sees the share.
        engine.checkOpenScenario();
        break;
    }
}

std::vector<ExploreAction::Open> ExploreAction::open(LmSenario& engine, const std::string& playerName)
{
    std::vector<Open> out;
    for (const auto& avatar : engine.avatarList()) {
        ScreenRules::Offer offer = ScreenRules::chat(engine, avatar->scenario);
        if (!offer.active())
            continue;
        // A chat is always Required, so it is never offered as something to leave. Its position of
        // -1 marks that no wall entry is meant.
        Open item { avatar->scenario, Open::Kind::Required, false, {} };
        addReplies(item.replies, offer, false, avatar->scenario, -1, playerName);
        out.push_back(std::move(item));
    }
    for (size_t i = 0; i < _newsfeeds_.size(); ++i) {
        ScreenRules::Offer offer = ScreenRules::wallPost(engine, _newsfeeds_[i].get());
        if (!offer.active())
            continue;
        Open item { StoryTranscript::reference(*_newsfeeds_[i]), kindOf(*offer.message), false, {} };
        // Worked out for Crossing posts alone; for the other kinds the flag stays false.
        if (item.kind == Open::Kind::Crossing)
            item.crossesNow = crossesNow(*offer.avatar, *offer.message);
        // The item is named by message, but its script lines use postReference, which stays
        // unambiguous when the message is on the wall twice.
        addReplies(item.replies, offer, true, postReference(i), static_cast<int>(i), playerName);
        out.push_back(std::move(item));
    }
    return out;
}

} // namespace qh::story
