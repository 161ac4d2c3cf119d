/*
 * Composes both listings as strings and leaves the printing to the caller. Whether something is
 * open for a reply is decided by ScreenRules, and names, references and offers are worded by
 * StoryTranscript, so the listings agree with the rest of the player. status() joins those offers
 * with the entries that ArmedEntries finds, measured against the current clock.
 */
#include "StatusText.h"

#include "ArmedEntries.h"
#include "ScreenRules.h"
#include "StoryTranscript.h"
#include "engine/LmSenario.h"
#include "foundation/TextUtils.h"
#include "platform/core/Clock.h"

#include <cstdio>

namespace qh::story {

namespace {

constexpr int kFirstLineLength = 60;

// The indent goes in front and after each line break, and one line break is added at the end:
// "a\nb" with two spaces becomes "  a\n  b\n".
std::string indented(const std::string& text, std::string_view indent)
{
    std::string out(indent);
    for (char c : text) {
        out += c;
        if (c == '\n')
            out += indent;
    }
    return out + "\n";
}

// Hours are not wrapped into days: 90061 seconds gives 25:01:01.
std::string duration(long long seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

// The start of a text, on one line.
std::string firstLine(std::string_view text)
{
    std::string line(text.substr(0, text.find('\n')));
    // The dots mark either kind of cut. The second test compares bytes and is true when a line
    // break ended the line early, so even a short first line shows that more follows.
    if (utf8_strlen(line) > kFirstLineLength || line.size() < text.size())
        line = getStringInLength(line, 0, kFirstLineLength) + "...";
    return "\"" + line + "\"";
}

} // namespace

std::string StatusText::status(const LmSenario& engine)
{
    // Collected before the heading is written, because the heading depends on whether there are
    // any.
    std::string offers;
    for (const auto& avatar : engine.avatarList()) {
        // Only the newest entry of a chat is looked at, and a character without entries has none.
        LmNewsFeed* entry = avatar->latestEntry();
        if (!entry || !ScreenRules::chat(engine, avatar->scenario).active())
            continue;
        offers += "  chat with " + StoryTranscript::nameOf(engine, avatar->scenario) + ":\n";
        offers += indented(StoryTranscript::offerText(engine, *entry, false), "    ");
    }
    for (size_t i = 0; i < _newsfeeds_.size(); ++i) {
        LmNewsFeed& entry = *_newsfeeds_[i];
        if (!ScreenRules::wallPost(engine, &entry).active())
            continue;
        // The number printed is the index into the wall list, the position that the wall commands
        // accept.
        offers += "  wall " + std::to_string(i) + " [" + StoryTranscript::reference(entry) + "] by " + StoryTranscript::nameOf(engine, entry.aid) + ":\n";
        offers += indented(StoryTranscript::offerText(engine, entry, true), "    ");
    }
    std::string text = offers.empty() ? "Nothing waits for a reply.\n" : "Waiting for your reply:\n" + offers;

    const int32_t now = Clock::current().now();
    ArmedEntries armed(engine);
    if (armed.empty())
        return text + "Nothing is armed to arrive by itself.\n";
    text += "Armed to arrive by itself:\n";
    for (const auto& entry : armed.entries()) {
        text += "  " + StoryTranscript::nameOf(engine, entry.aid) + "'s " + (entry.wall ? "wall post " : "message ") + entry.aid + ":"
            + std::to_string(entry.idx);
        // Tested before the due time, so an overdue entry behind a closed gate is reported as held
        // back and not as due now.
        if (!entry.canArrive)
            text += ": held back (its flag gate is closed, or the message is missing)\n";
        else if (entry.due > now)
            text += ": in " + duration(static_cast<long long>(entry.due) - now) + "\n";
        else
            text += ": due now (at the next check)\n";
    }
    return text;
}

std::string StatusText::wall(const LmSenario& engine)
{
    if (_newsfeeds_.empty())
        return "The wall is empty.\n";
    std::string text;
    for (size_t i = 0; i < _newsfeeds_.size(); ++i) {
        LmNewsFeed& entry = *_newsfeeds_[i];
        LmAvatar* avatar = engine.getAvatar(entry.aid);
        // An unknown character and an unknown message both end as nullptr and share one notice
        // below.
        const LmMessage* message = avatar ? avatar->getMessage(entry.idx) : nullptr;
        text += "  wall " + std::to_string(i) + "  " + StoryTranscript::reference(entry) + "  ";
        if (!message) {
            text += "(its message is missing from the content)\n";
            continue;
        }
        text += StoryTranscript::senderOf(engine, entry, *message) + ": " + firstLine(StoryTranscript::shown(message->message, &entry));
        ScreenRules::Offer offer = ScreenRules::wallPost(engine, &entry);
        // A post that is neither open nor answered gets no mark.
        text += offer.active() ? "  (open)" : entry.isAnswered ? "  (answered)" : "";
        text += "\n";
    }
    return text;
}

} // namespace qh::story
