// The player's typed answers, choices and hints on wall posts and in chats.

#include "engine/CellHeightMeter.h"
#include "engine/LmSenario.h"
#include "platform/core/Clock.h"

#include <algorithm>
#include <limits>

namespace qh {

namespace {

// Handles what the player does with an entry: typing an answer, picking an option or asking for a
// hint. The public calls take a wall row, a list index or a character id, find the LmNewsFeed
// entry and pass it to inputComment, selectComment, updateHintFeed or updateHint. Wall and chat
// replies first close the entry through isAnswered, then ask replyEndsAtMessage whether the story
// stops here. If not, a following message is chosen, acceptReply moves the entry on the wall, and
// preParateNextScenario schedules the message. Chat hints take a separate path that leaves
// isAnswered alone.
std::string secondsSince(int32_t now, int32_t since)
{
    return std::to_string(static_cast<long long>(now) - since);
}

// Records when a reply came, in seconds since the first reply to the entry.
void stampReplyTime(LmNewsFeed& entry, std::vector<std::string>& times)
{
    // A selecttime of 0 means no reply yet, so the first reply becomes the origin and is stored as
    // 0 seconds. Replies at 1000 and 1045 give "0" and "45".
    int32_t now = Clock::current().now();
    if (entry.selecttime == 0)
        entry.selecttime = now;
    times.push_back(secondsSince(now, entry.selecttime));
}

// Delays come from content files: their sum saturates instead of overflowing.
int32_t sumOfDelays(int32_t a, int32_t b)
{
    // The sum is made in 64 bits and clamped before narrowing, so 2147483647 plus 10 stays
    // 2147483647.
    return static_cast<int32_t>(std::clamp<long long>(static_cast<long long>(a) + b, std::numeric_limits<int32_t>::min(),
        std::numeric_limits<int32_t>::max()));
}

// The id that follows in sequence: 7 gives 8. The largest id has no successor and gives -1 rather
// than overflowing.
int32_t nextById(const LmMessage& message)
{
    return message.idx == std::numeric_limits<int32_t>::max() ? -1 : message.idx + 1;
}

} // namespace

// Gives the entry a new sort number and sorts the whole wall again. The sort is stable, so entries
// that compare equal keep their order. Positions in _newsfeeds_ may shift, and wallRowEntry
// depends on them through feedIndex, so initWallState has to run after the sort.
void LmSenario::moveToWallTop(LmNewsFeed& entry)
{
    entry.srt = takeSortNumber();
    entry.markChanged();
    std::stable_sort(_newsfeeds_.begin(), _newsfeeds_.end(), feedSortCompare);
    initWallState();
}

// Returns true when the caller must stop without choosing a following message. A wait of 30
// returns true and leaves the next ids alone; a wait of 0 with stop or end returns true after
// setting the next id of the message's own channel to -1. Callers set isAnswered first, so the
// height is measured for an answered entry.
bool LmSenario::replyEndsAtMessage(LmAvatar& avatar, const LmMessage& message, LmNewsFeed& entry)
{
    entry.setPendingHeight(CellHeightMeter::cellHeightRecipe(message, entry));
    // With a wait the story goes on by itself: the reply is only a comment.
    if (message.wait <= 0 && !message.stop && !message.end)
        return false;
    if (message.wait <= 0) {
        if (message.wall)
            avatar.nextwallid = -1;
        else
            avatar.nextmsgid = -1;
    }
    initWallState();
    return true;
}

// Shared last step of a typed reply and a choice. The tutorial step changes only while the
// tutorial is unfinished and this message carries the given label.
void LmSenario::acceptReply(const LmMessage& message, LmNewsFeed& entry, std::string_view tutorialLabel, int tutorialStep)
{
    updateNotification(message, entry);
    moveToWallTop(entry);
    if (_tutorialProgress_ != kTutorialFinished && message.label() == tutorialLabel)
        _tutorialProgress_ = tutorialStep;
}

LmNewsFeed* LmSenario::wallEntry(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= _newsfeeds_.size())
        return nullptr;
    return _newsfeeds_[static_cast<size_t>(index)].get();
}

// A row is not a list position: the row's feedIndex leads to the entry, and wallEntry checks that
// index again.
LmNewsFeed* LmSenario::wallRowEntry(int row) const
{
    if (row < 0 || static_cast<size_t>(row) >= _walls_.size())
        return nullptr;
    return wallEntry(_walls_[static_cast<size_t>(row)]->feedIndex);
}

// Fills avatar as well as returning the message. A non-null result means avatar is set too, so
// callers test only the message before using both.
RefPtr<LmMessage> LmSenario::messageOf(const LmNewsFeed& entry, RefPtr<LmAvatar>& avatar) const
{
    avatar = getAvatar(entry.aid);
    return avatar ? RefPtr<LmMessage>(avatar->getMessage(entry.idx)) : nullptr;
}

void LmSenario::inputComment(LmNewsFeed& entry, std::string_view text, int)
{
    RefPtr<LmAvatar> avatar;
    RefPtr<LmMessage> message = messageOf(entry, avatar);
    if (!message || entry.isAnswered)
        return;
    // Holds the entry for the rest of the call, while the wall is sorted and its state set up
    // again.
    RefPtr<LmNewsFeed> keep(&entry);

    entry.markChanged();
    entry.isAnswered = true;
    entry.editInputs().emplace_back(text);
    stampReplyTime(entry, entry.editInputTimes());
    if (replyEndsAtMessage(*avatar, *message, entry))
        return;

    const LmMessage* following = nullptr;
    // A right answer follows dilabel, a final wrong one dilabel2; where the label is empty, the
    // next id is used.
    if (message->checkSuccess(text)) {
        entry.isCorrect = true;
        // Measured again now that the answer is known to be right: the confirming crowd comment
        // (and no longer the one for another wrong try) takes its place in the height.
        entry.setPendingHeight(CellHeightMeter::cellHeightRecipe(*message, entry));
        following = message->dilabel().empty()
            ? avatar->getMessage(nextById(*message))
            : jumpTarget(*avatar, *message, -1, "dilabel", message->dilabel(), "the next message follows instead");
    } else if (entry.inputs().size() < static_cast<size_t>(static_cast<uint32_t>(message->dinputnum()))) {
        // Tries remain, so the entry opens again and nothing is scheduled. With dinputnum 3, the
        // first and second wrong answers get here and the third moves on. A negative dinputnum
        // turns into a huge unsigned limit, so wrong answers keep reopening the entry.
        entry.isAnswered = false;
        moveToWallTop(entry);
        return;
    } else {
        following = message->dilabel2().empty()
            ? avatar->getMessage(nextById(*message))
            : jumpTarget(*avatar, *message, -1, "dilabel2", message->dilabel2(), "the next message follows instead");
    }
    // Without a message to follow, the next id is still scheduled, unlike a choice, which then
    // stops.
    int32_t followingId = following ? following->idx : nextById(*message);

    acceptReply(*message, entry, "Tutorial_2", 7);
    preParateNextScenario(*avatar, followingId, message->dintime());
}

void LmSenario::inputPesonalComment(std::string_view id, std::string_view text)
{
    LmAvatar* avatar = getAvatar(id);
    if (LmNewsFeed* entry = avatar ? avatar->latestEntry() : nullptr)
        inputComment(*entry, text, 0);
}

void LmSenario::inputProfileFeedComment(int index, std::string_view text)
{
    _isWallMax_ = true;
    if (LmNewsFeed* entry = wallEntry(index))
        inputComment(*entry, text, index);
}

void LmSenario::inputFeedComment(int row, std::string_view text)
{
    if (row < 0 || static_cast<size_t>(row) >= _walls_.size())
        return;
    // Holds the row's object by reference, since handling the reply runs initWallState.
    RefPtr<LmNewsFeed> entry = _walls_[static_cast<size_t>(row)];
    if (entry->isPost)
        inputComment(*entry, text, row);
}

// An option outside the message's list, or an entry already answered, is ignored before anything
// changes. Points are added before the end check, so a choice on a message that ends the story
// still counts.
void LmSenario::selectComment(LmNewsFeed& entry, int option, int)
{
    RefPtr<LmAvatar> avatar;
    RefPtr<LmMessage> message = messageOf(entry, avatar);
    if (!message || entry.isAnswered || !message->hasSelect() || option < 0 || static_cast<size_t>(option) >= message->select().size())
        return;
    RefPtr<LmNewsFeed> keep(&entry);
    const LmMessageSelect* choice = &message->select()[static_cast<size_t>(option)];

    entry.markChanged();
    entry.selectIndex = option;
    entry.isAnswered = true;
    entry.selecttime = Clock::current().now();
    addEventPoint(*avatar, choice->point_target, choice->point, message->wall);
    if (replyEndsAtMessage(*avatar, *message, entry))
        return;

    // The option's own label wins over the message's nextto, and the next id is used only when
    // both are empty.
    const LmMessage* following;
    if (!choice->label.empty())
        following = jumpTarget(*avatar, *message, option, "label", choice->label, "the choice moves nothing on");
    else if (!message->nextto().empty())
        following = jumpTarget(*avatar, *message, -1, "nextto", message->nextto(), "the choice moves nothing on");
    else
        following = avatar->getMessage(nextById(*message));
    if (!following)
        return;

    acceptReply(*message, entry, "tutorial_progress1", 2);
    // The message's wait is zero or less here, since replyEndsAtMessage returned for larger ones.
    // A wait of 0 and a time of 15 give 15.
    preParateNextScenario(*avatar, following->idx, sumOfDelays(message->wait, choice->time));
    // A second entry may continue the other channel.
    if (!choice->label2.empty()) {
        if (const LmMessage* second = jumpTarget(*avatar, *message, option, "label2", choice->label2, "no second message follows"))
            preParateNextScenario(*avatar, second->idx, sumOfDelays(message->wait, choice->time2));
    }
}

void LmSenario::selectPesonalComment(std::string_view id, int option)
{
    LmAvatar* avatar = getAvatar(id);
    if (LmNewsFeed* entry = avatar ? avatar->latestEntry() : nullptr)
        selectComment(*entry, option, 0);
}

void LmSenario::selectProfileFeedComment(int index, int option)
{
    _isWallMax_ = true;
    if (LmNewsFeed* entry = wallEntry(index))
        selectComment(*entry, option, index);
}

void LmSenario::selectFeedComment(int row, int option)
{
    if (LmNewsFeed* entry = wallRowEntry(row))
        selectComment(*entry, option, row);
}

void LmSenario::updateHintFeed(LmNewsFeed& entry)
{
    RefPtr<LmAvatar> avatar;
    RefPtr<LmMessage> message = messageOf(entry, avatar);
    if (!message || entry.isAnswered)
        return;
    RefPtr<LmNewsFeed> keep(&entry);

    // Input is closed while the hint is handled.
    entry.markChanged();
    entry.isAnswered = true;
    ++entry.hintNum;
    stampReplyTime(entry, entry.editHintTimes());
    if (replyEndsAtMessage(*avatar, *message, entry))
        return;
    if (message->hintFeedNum() < entry.hintNum)
        return;
    // Reopens the entry for typing or another hint. With hintFeedNum 3, the first three hints get
    // here.
    entry.isAnswered = false;
    moveToWallTop(entry);
}

void LmSenario::updateHintFeed(int row)
{
    if (LmNewsFeed* entry = wallRowEntry(row))
        updateHintFeed(*entry);
}

void LmSenario::updateHintProfile(int index)
{
    if (LmNewsFeed* entry = wallEntry(index))
        updateHintFeed(*entry);
}

void LmSenario::updateHintPersonal(std::string_view id)
{
    LmAvatar* avatar = getAvatar(id);
    if (LmNewsFeed* entry = avatar ? avatar->latestEntry() : nullptr)
        updateHint(*entry);
}

// Sends one message of the hint group into the chat. The newest delivered hint decides which: its
// successor is sent, and after the last one the hint before it. A group of three goes 0, 1, 2, 1,
// 2.
void LmSenario::updateHint(LmNewsFeed& entry)
{
    RefPtr<LmAvatar> avatar;
    RefPtr<LmMessage> message = messageOf(entry, avatar);
    // Without a hint group every message without "hintid" would count as a hint.
    if (!message || message->hint().empty())
        return;
    std::vector<RefPtr<LmMessage>> hints = avatar->findHintMessage(message->hint());
    // Stepping back from the last hint uses size minus 2, which would wrap around for a single
    // hint.
    if (hints.size() < 2)
        return;
    RefPtr<LmNewsFeed> keep(&entry);

    std::optional<size_t> lastSent;
    // Walks from the newest entry backwards, so the first match is the hint delivered last.
    for (auto it = avatar->newsfeed.rbegin(); it != avatar->newsfeed.rend() && !lastSent; ++it) {
        for (size_t position = 0; position < hints.size(); ++position) {
            if (hints[position]->idx == (*it)->idx) {
                lastSent = position;
                break;
            }
        }
    }
    size_t send = 0;
    if (lastSent)
        send = *lastSent + 1 == hints.size() ? hints.size() - 2 : *lastSent + 1;

    if (hints[send]->idx == -1)
        m_warnings.warnOnce("LmSenario: %s, hint group \"%.*s\": a hint message has no \"idx\" and is never delivered", avatar->scenario.c_str(),
            static_cast<int>(message->hint().size()), message->hint().data());
    entry.markChanged();
    stampReplyTime(entry, entry.editInputTimes());
    entry.isHintEnd = 1;
    updateNotification(*message, entry);
    preParateNextScenario(*avatar, hints[send]->idx, message->wait);
}

} // namespace qh
