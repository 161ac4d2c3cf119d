/*
 * Prints what has changed in the story since the last look, one stamped line per event. sync
 * records the present state as already seen without printing; report compares the engine with that
 * record, prints the differences and updates it. Entries, comments, friends and flags each have
 * their own record. Entries are known by address, so sync must run after a StorySnapshot restore,
 * which puts fresh copies into the engine that report would otherwise announce as new. New entries
 * go through entryLine, which also remembers them for newest.
 */
#include "StoryTranscript.h"

#include "ScreenRules.h"
#include "TextWrap.h"
#include "app/SocialAccountManager.h"
#include "engine/GayaVisibility.h"
#include "engine/LabelFlags.h"
#include "engine/LmMessageGaya.h"
#include "engine/LmMessageSelect.h"
#include "foundation/TextUtils.h"
#include "platform/core/Clock.h"

#include <algorithm>

namespace qh::story {

namespace {

// Crowd comments past the first 60 are never shown.
constexpr size_t kShownComments = 60;
// Fits the six letters of FRIEND or NOTICE and one space, so that the texts line up.
constexpr int kKindWidth = 7;

std::string flagText(int flag, bool verbose)
{
    std::string role;
    switch (flag) {
    case FLAG_ID_TUTORIAL_END: role = "tutorial finished"; break;
    case FLAG_ID_CONGRATULATION: role = "story cleared"; break;
    case FLAG_ID_WITHOUT_NOTICE: role = "silent delivery"; break;
    case FLAG_ID_SHARE: role = "shared"; break;
    case FLAG_ID_RED_DISP_START: role = "red screen on"; break;
    case FLAG_ID_RED_DISP_END: role = "red screen off"; break;
    case FLAG_ID_DISABLE_SCENARIO: role = "Tutorial hidden"; break;
    default: break;
    }
    // Names appear only in verbose mode. A flag with both parts reads "N (shared, NAME)", and one
    // with neither is just its number.
    std::string name(verbose ? LabelFlags::name(flag) : std::string_view());
    if (!role.empty() && !name.empty())
        role += ", ";
    role += name;
    return std::to_string(flag) + (role.empty() ? "" : " (" + role + ")");
}

std::string quotedText(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

bool isHintKind(int32_t kind)
{
    // Both ends belong to the range: 101 and 200 are hints, 100 and 201 are crowd comments.
    return kind >= 101 && kind <= 200;
}

} // namespace

StoryTranscript::StoryTranscript(std::FILE* out, int32_t start, Style style)
    : m_out(out)
    , m_start(start)
    , m_style(style)
{
}

std::string StoryTranscript::nameOf(const LmSenario& engine, std::string_view aid)
{
    LmAvatar* avatar = engine.getAvatar(aid);
    // A character without a name goes by its scenario, and an unknown aid is returned as it is, so
    // callers need no check for a missing character.
    return avatar ? (avatar->name.empty() ? avatar->scenario : avatar->name) : std::string(aid);
}

std::string StoryTranscript::senderOf(const LmSenario& engine, const LmNewsFeed& entry, const LmMessage& message)
{
    // A name given by the message itself wins, then the entry's dispaid, then its aid.
    if (!message.d_name().empty())
        return std::string(message.d_name());
    return nameOf(engine, entry.dispaid.empty() ? entry.aid : entry.dispaid);
}

std::string StoryTranscript::shown(std::string_view text, const LmNewsFeed* entry)
{
    std::string result(text);
    // The account is asked for the name only when the text has a place for it. Without an entry,
    // event points stay unreplaced.
    if (result.find("{player_name}") != std::string::npos)
        replacePlayerName(result, SocialAccountManager::getSocialName());
    if (entry)
        replaceEventPoint(result, entry->wparam, entry->mparam);
    return result;
}

std::string StoryTranscript::reference(const LmNewsFeed& entry)
{
    return entry.aid + ":" + std::to_string(entry.idx);
}

int StoryTranscript::positionOf(const LmNewsFeed& entry)
{
    for (size_t i = 0; i < _newsfeeds_.size(); ++i) {
        // Looks for this very object, not for an equal aid and idx. The result is the index at the
        // time of the call, and -1 for an entry that is not on the wall.
        if (_newsfeeds_[i].get() == &entry)
            return static_cast<int>(i);
    }
    return -1;
}

std::string StoryTranscript::offerText(const LmSenario& engine, LmNewsFeed& entry, bool wall)
{
    ScreenRules::Offer offer = wall ? ScreenRules::wallPost(engine, &entry) : ScreenRules::chat(engine, entry.aid);
    // For a chat the rules are asked about the character, not about this entry. An older message
    // of the same chat would otherwise be printed with the offer that belongs to another one.
    if (!offer.active() || offer.entry.get() != &entry)
        return {};
    const LmMessage& message = *offer.message;
    const std::string target = wall ? std::to_string(positionOf(entry)) : entry.aid.str();
    std::string text;
    // A message that stops or ends is tested first, whatever answers it lists. In the last case a
    // dinputnum below 1 is still shown as one try.
    if (offer.panel == ScreenRules::Panel::Typed) {
        if (message.stop || message.end)
            text = "a comment is possible, and stops this channel: " + std::string(wall ? "wall-answer " : "answer ") + target + " TEXT";
        else if (message.dinput().empty() && message.dinputcon() <= 2)
            text = "any comment moves the story on: " + std::string(wall ? "wall-answer " : "answer ") + target + " TEXT";
        else
            text = "answer expected: " + std::string(wall ? "wall-answer " : "answer ") + target + " TEXT ("
                + counted(std::max<int>(message.dinputnum(), 1), "try", "tries") + ")";
    } else {
        text = std::string(offer.panel == ScreenRules::Panel::Gossip ? "options through the gossip chooser" : "options") + " ("
            + (wall ? "wall-choose " : "choose ") + target + " N):";
        // The number printed is the index in message.select(), not the place in offer.options. If
        // options 0 and 2 are open, they are listed as 0) and 2).
        for (int option : offer.options) {
            const auto& select = message.select()[static_cast<size_t>(option)];
            text += "\n  " + std::to_string(option) + ") " + shown(select.reply, &entry);
        }
    }
    if (offer.hint) {
        // Only wall hints are counted: with a hintFeedNum of 3 and a hintNum of 1, two are left.
        if (wall)
            text += "\n" + counted(message.hintFeedNum() - entry.hintNum, "hint") + " left: wall-hint " + target;
        else
            text += "\nhints: hint " + target;
    }
    return text;
}

void StoryTranscript::timedLine(int32_t time, std::string_view kind, std::string_view text)
{
    if (!m_out)
        return;
    // Widened before subtracting, so two distant 32-bit times cannot overflow. With a start of
    // 1000, time 4725 is 3725 seconds on and prints as [+01:02:05].
    long long elapsed = static_cast<long long>(time) - m_start;
    const char* sign = elapsed < 0 ? "-" : "+";
    // The sign is printed apart, because division and remainder of a negative number would put a
    // minus into the fields.
    if (elapsed < 0)
        elapsed = -elapsed;
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "[%s%02lld:%02lld:%02lld] ", sign, elapsed / 3600, elapsed / 60 % 60, elapsed % 60);
    std::string label(kind);
    // A label of six letters or fewer is padded to kKindWidth; a longer one still gets one space
    // after it.
    label.resize(std::max<size_t>(label.size() + 1, kKindWidth), ' ');
    std::string out = indentedText(std::string(stamp) + label, text, m_style.width) + "\n";
    std::fputs(out.c_str(), m_out);
}

void StoryTranscript::line(std::string_view kind, std::string_view text)
{
    timedLine(Clock::current().now(), kind, text);
}

void StoryTranscript::problem(std::string_view kind, std::string_view text)
{
    // Without an output the message goes to standard error, so problems are still heard in a quiet
    // run.
    if (m_out)
        line(kind, text);
    else
        std::fprintf(stderr, "quietholm-story: %.*s %.*s\n", static_cast<int>(kind.size()), kind.data(), static_cast<int>(text.size()), text.data());
}

void StoryTranscript::raw(std::string_view text)
{
    // Written by length, since a string_view need not end in a zero. No stamp, indent or line
    // break is added.
    if (m_out)
        std::fwrite(text.data(), 1, text.size(), m_out);
}

const StoryTranscript::Arrival* StoryTranscript::newest(std::string_view aid) const
{
    // An empty aid asks for the newest arrival of all. The result points into this object, so a
    // later remember can overwrite it; it is null when nothing fitting has arrived.
    if (aid.empty())
        return m_newest ? &*m_newest : nullptr;
    auto it = m_newestOf.find(aid);
    return it == m_newestOf.end() ? nullptr : &it->second;
}

void StoryTranscript::remember(const Arrival& arrival)
{
    // Filed under aid and also under dispaid when there is one, so newest finds the arrival by
    // either. sync leaves these records alone.
    m_newest = arrival;
    ++m_arrivals;
    m_newestOf[arrival.entry->aid] = arrival;
    if (!arrival.entry->dispaid.empty())
        m_newestOf[arrival.entry->dispaid] = arrival;
}

void StoryTranscript::entryLine(LmSenario& engine, const Arrival& arrival)
{
    LmNewsFeed& entry = *arrival.entry;
    LmAvatar* avatar = engine.getAvatar(entry.aid);
    const LmMessage* message = avatar ? avatar->getMessage(entry.idx) : nullptr;
    if (!message)
        return;
    // Done before the invisible messages are dropped, so one that is not printed still counts as
    // the newest arrival.
    remember(arrival);
    const bool hint = !message->hintid().empty();
    if (message->isInvisible() && !m_style.verbose)
        return;
    std::string text = senderOf(engine, entry, *message);
    if (arrival.wall)
        text += " [wall " + std::to_string(positionOf(entry)) + ", " + reference(entry) + "]: ";
    else
        text += (m_style.verbose ? " [" + reference(entry) + "]" : std::string()) + " -> you: ";
    text += message->isInvisible() ? std::string("(invisible: a pause)") : quotedText(shown(message->message, &entry));
    if (!message->photo.empty())
        text += "\n(photo " + std::string(message->photo) + ")";
    // An entry due at 100 and first seen at 160 gets "due 60 s earlier". Entries without a time
    // are left out, as there is nothing to compare.
    if (m_style.verbose && entry.posttime != arrival.seenAt && entry.posttime > 0) {
        long long late = static_cast<long long>(arrival.seenAt) - entry.posttime;
        text += "\n(due " + std::to_string(late) + " s earlier: held back until now)";
    }
    std::string offer = offerText(engine, entry, arrival.wall);
    if (!offer.empty())
        text += "\n" + offer;
    // The wall is tested first, so a post that is also a hint is labelled WALL.
    timedLine(arrival.seenAt, arrival.wall ? "WALL" : hint ? "HINT" : "CHAT", text);
}

void StoryTranscript::reportComments(LmSenario& engine, int32_t now)
{
    struct Shown {
        int32_t at;
        const LmNewsFeed* entry;
        const LmMessageGaya* comment;
    };
    std::vector<Shown> fresh;
    for (const auto& entry : _newsfeeds_) {
        LmAvatar* avatar = engine.getAvatar(entry->aid);
        const LmMessage* message = avatar ? avatar->getMessage(entry->idx) : nullptr;
        if (!message || !message->hasGaya())
            continue;
        const auto& comments = message->gaya();
        std::vector<bool>& shownAlready = m_shownComments[entry.get()];
        // Growing the list keeps the marks already set and adds unset ones, so a comment is
        // reported once until sync clears the marks.
        shownAlready.resize(std::min(comments.size(), kShownComments));
        for (size_t i = 0; i < shownAlready.size(); ++i) {
            if (shownAlready[i] || !GayaVisibility::isVisible(comments[i], *entry, now))
                continue;
            shownAlready[i] = true;
            fresh.push_back({ GayaVisibility::referenceTime(comments[i], *entry), entry.get(), &comments[i] });
        }
    }
    // Sorted by the time each comment refers to, across all posts. Equal times keep the order of
    // the wall and of the comment list.
    std::stable_sort(fresh.begin(), fresh.end(), [](const Shown& a, const Shown& b) { return a.at < b.at; });
    for (const auto& item : fresh) {
        LmAvatar* avatar = engine.getAvatar(item.entry->aid);
        // Needs no null check: the loop above collected only comments whose character and message
        // were found.
        const LmMessage* message = avatar->getMessage(item.entry->idx);
        std::string text = nameOf(engine, item.comment->commenter) + " on " + senderOf(engine, *item.entry, *message) + "'s post [wall "
            + std::to_string(positionOf(*item.entry)) + ", " + reference(*item.entry) + "]: " + quotedText(shown(item.comment->text, item.entry));
        // Stamped with the present time, although the order comes from the reference times.
        timedLine(now, isHintKind(item.comment->kind) ? "HINT" : "CROWD", text);
    }
}

void StoryTranscript::sync(LmSenario& engine)
{
    const int32_t now = Clock::current().now();
    // The old records go first. emplace does not replace an existing key, and marks left in
    // m_shownComments would belong to entries from before.
    m_seen.clear();
    m_shownComments.clear();
    for (const auto& entry : _newsfeeds_)
        m_seen.emplace(entry.get(), entry);
    m_friends.clear();
    for (const auto& avatar : engine.avatarList()) {
        for (const auto& entry : avatar->newsfeed)
            m_seen.emplace(entry.get(), entry);
        if (avatar->isFriend)
            m_friends.insert(avatar->scenario);
    }
    for (const auto& notice : _notifications_)
        m_seen.emplace(notice.get(), notice);
    m_flags = _lfg_;
    // Comments visible now count as seen: the silent report below marks them.
    std::FILE* out = m_out;
    // With no output timedLine returns at once, while reportComments still sets its marks.
    m_out = nullptr;
    reportComments(engine, now);
    m_out = out;
}

void StoryTranscript::report(LmSenario& engine)
{
    const int32_t now = Clock::current().now();
    for (const auto& avatar : engine.avatarList()) {
        // insert succeeds only the first time, so each friendship is announced once until the next
        // sync.
        if (avatar->isFriend && m_friends.insert(avatar->scenario).second)
            timedLine(now, "FRIEND", nameOf(engine, avatar->scenario) + " is now a friend");
    }

    std::vector<Arrival> arrivals;
    for (const auto& entry : _newsfeeds_) {
        // The wall is scanned before the chats, so an entry found in both is reported once, as a
        // wall post.
        if (m_seen.emplace(entry.get(), entry).second)
            arrivals.push_back({ entry, true, now });
    }
    for (const auto& avatar : engine.avatarList()) {
        for (const auto& entry : avatar->newsfeed) {
            if (m_seen.emplace(entry.get(), entry).second)
                arrivals.push_back({ entry, false, now });
        }
    }
    // Silent messages have no time; they sort last among what arrived together.
    std::stable_sort(arrivals.begin(), arrivals.end(), [](const Arrival& a, const Arrival& b) {
        // Post times 50, 0 and 20 come out as 20, 50, 0. Entries with equal times keep the order
        // in which they were collected.
        auto at = [](const Arrival& arrival) { return arrival.entry->posttime > 0 ? arrival.entry->posttime : INT32_MAX; };
        return at(a) < at(b);
    });
    // Entries are printed before their comments, so a post appears ahead of the crowd that answers
    // it.
    for (const auto& arrival : arrivals)
        entryLine(engine, arrival);
    reportComments(engine, now);

    for (const auto& notice : _notifications_) {
        // The notice is recorded before verbose is looked at, so it counts as seen even when
        // nothing is printed.
        if (!m_seen.emplace(notice.get(), notice).second || !m_style.verbose)
            continue;
        std::string who = nameOf(engine, notice->dispaid.empty() ? notice->aid : notice->dispaid);
        timedLine(now, "NOTICE", who + (notice->type == LmNotification::TypeWall ? ": new wall post" : ": new message"));
    }
    for (int flag = 1; flag < kLabelFlagCount; ++flag) {
        // Only a flag that went from off to on is printed, and flag 0 is not looked at.
        if (_lfg_[flag] && !m_flags[flag])
            timedLine(now, "FLAG", flagText(flag, m_style.verbose));
    }
    // Taken over whole, cleared flags included, so a flag seen off and later set again is reported
    // again.
    m_flags = _lfg_;
}

} // namespace qh::story
