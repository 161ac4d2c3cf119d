// Arming and delivery of entries, gates, flags, event points and friends.

#include "analytics/KPIManager.h"
#include "app/DeviceAccess.h"
#include "engine/CellHeightMeter.h"
#include "engine/LabelFlags.h"
#include "engine/LmSenario.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/String.h"

#include <algorithm>
#include <array>
#include <limits>

namespace qh {

namespace {

// Nested checks through "chkids" end long before this in any real story; a cycle in the content
// must not exhaust the stack.
constexpr int kMaxCheckDepth = 64;

// Adds in 64 bits and clamps, since overflow of a signed 32-bit sum is undefined. For example
// 2147483600 plus 100 gives 2147483647 instead of wrapping to a negative time. Event counters use
// it too.
int32_t addSeconds(int32_t time, long long seconds)
{
    long long sum = static_cast<long long>(time) + seconds;
    return static_cast<int32_t>(std::clamp<long long>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Gates hold up to three flag numbers; 0 is an empty slot.
using FlagSlots = std::array<int32_t, 3>;

// Empty slots count as set, so three empty slots give true. A caller for which "no flags" must not
// mean "open" has to test for that itself, as openConditionHolds does.
bool everyFlagSet(const FlagSlots& slots)
{
    return std::all_of(slots.begin(), slots.end(), [](int32_t flag) { return flag == 0 || LabelFlags::isSet(flag); });
}

// Empty slots never count here, so three empty slots give false, the opposite of everyFlagSet.
bool someFlagSet(const FlagSlots& slots)
{
    return std::any_of(slots.begin(), slots.end(), [](int32_t flag) { return flag != 0 && LabelFlags::isSet(flag); });
}

} // namespace

// With lfgcon 2 every named flag must be set, with 1 a single one is enough, and with other values
// the gate is open. When no flag is named, 2 is open and 1 stays closed.
bool LmSenario::labelGateHolds(const LmMessage& message) const
{
    if (message.lfgcon() == 2)
        return everyFlagSet(message.lfg());
    if (message.lfgcon() == 1)
        return someFlagSet(message.lfg());
    return true;
}

bool LmSenario::eventGateHolds(const LmAvatar& avatar, const LmMessage& message) const
{
    if (!message.hasEvent)
        return true;
    // The two counters are added in 64 bits because each may already stand at the 32-bit limit.
    // Both comparisons include the value itself: with wparam 6 and mparam 4, a combined gate of at
    // least 10 is open, and so is one of at most 10.
    long long counter = message.eventParam == LmMessage::EventWall ? avatar.wparam
        : message.eventParam == LmMessage::EventMessage           ? avatar.mparam
                                                                   : static_cast<long long>(avatar.wparam) + avatar.mparam;
    return message.eventAtLeast ? counter >= message.eventValue() : counter <= message.eventValue();
}

void LmSenario::startScenario(std::string_view id)
{
    RefPtr<LmAvatar> avatar = getAvatar(id);
    if (!avatar || avatar->messages.empty())
        return;
    // Started already (opened through a check, then shared or befriended): the armed entry keeps
    // its due time and the notification scheduled for it.
    const bool wallArmed = avatar->nextwallid != -1 && avatar->nextwallid != avatar->lastwallid;
    const bool privateArmed = avatar->nextmsgid != -1 && avatar->nextmsgid != avatar->lastmsgid;
    if (wallArmed || privateArmed)
        return;
    const LmMessage& first = *avatar->messages.front();
    // -1 is the mark for "nothing armed", so a message with that id could never be told apart from
    // an idle channel.
    if (first.idx == -1) {
        m_warnings.warnOnce("LmSenario: %s: the first message has no \"idx\"; the character never starts", avatar->scenario.c_str());
        return;
    }
    // Until the channel has delivered, its due-time field holds the profile's wait; after that it
    // holds a time, of which only what is still ahead is left to wait.
    const int32_t field = first.wall ? avatar->nextwalltime : avatar->nextposttime;
    const bool delivered = (first.wall ? avatar->lastwallid : avatar->lastmsgid) != -1;
    int32_t delay = field;
    // A due time of 1000 read at 940 leaves 60 seconds to wait, and read at 1100 it leaves 0,
    // never a negative delay. The subtraction is done in 64 bits so that it cannot overflow.
    if (delivered)
        delay = static_cast<int32_t>(std::max<long long>(0, static_cast<long long>(field) - Clock::current().now()));
    preParateNextScenario(*avatar, first.idx, delay);
}

// Walks upward by id past closed event gates and arms the first message that passes. The ids must
// follow on without a gap: if 4 is closed and 5 does not exist, the search ends with nullptr and
// nothing is armed. The message found may lie on the other channel than the one the search began
// with, and its own channel is the one armed.
LmMessage* LmSenario::getNextLmMessage(LmAvatar& avatar, int32_t idx)
{
    for (;;) {
        LmMessage* message = avatar.getMessage(idx);
        if (!message)
            return nullptr;
        if (!eventGateHolds(avatar, *message)) {
            if (idx == std::numeric_limits<int32_t>::max())
                return nullptr;
            ++idx;
            continue;
        }
        if (message->wall)
            avatar.nextwallid = idx;
        else
            avatar.nextmsgid = idx;
        return message;
    }
}

bool LmSenario::preParateNextScenario(LmAvatar& avatar, int32_t idx, int32_t delay)
{
    LmMessage* message = getNextLmMessage(avatar, idx);
    if (!message)
        return false;
    // A closed label gate leaves the entry armed with its old due time; every check retries it.
    if (!labelGateHolds(*message))
        return false;
    // The field keeps an absolute time, while the device notification below is given the delay
    // itself.
    int32_t due = addSeconds(Clock::current().now(), delay);
    if (message->wall)
        avatar.nextwalltime = due;
    else
        avatar.nextposttime = due;
    std::string sender;
    // The sender stays empty for a message with neither text nor photo. Otherwise the message's
    // own display name goes before the character's name.
    if (!message->message.empty() || !message->photo.empty())
        sender = message->d_name().empty() ? avatar.name : message->d_name().str();
    DeviceAccess::notification(avatar.scenario, sender, delay, avatar.cidx, message->wall);
    return true;
}

void LmSenario::applyNextScenario(std::string_view id, int32_t idx)
{
    // Passing the current time as the due time makes the time test succeed at once; the gates
    // still apply.
    applyNextScenario(id, idx, Clock::current().now());
}

void LmSenario::applyNextScenario(std::string_view id, int32_t idx, int32_t when)
{
    // The check comes before the lookup, so an idle channel or an entry that is not due yet
    // changes nothing.
    if (idx == -1 || Clock::current().now() < when)
        return;
    RefPtr<LmAvatar> avatar = getAvatar(id);
    if (!avatar)
        return;
    applyOnce(*avatar, idx, when);
}

// Delivers one entry in a fixed order: choose the message, make the character a friend, credit the
// points, file the entry, set the flag and check other characters, then arm what follows. False
// means that nothing was delivered and no state was changed.
bool LmSenario::applyOnce(LmAvatar& avatar, int32_t idx, int32_t when)
{
    const int32_t requested = idx;
    RefPtr<LmMessage> message;
    for (;;) {
        message = avatar.getMessage(idx);
        if (!message) {
            // Only a missing armed message is worth a warning. Running past the last message after
            // closed event gates is an ordinary end and stays quiet.
            if (idx == requested && idx != -1)
                m_warnings.warnOnce("LmSenario: %s: the armed message %d is not in the scenario; nothing more comes on its channel",
                    avatar.scenario.c_str(), idx);
            return false;
        }
        if (eventGateHolds(avatar, *message))
            break;
        // A closed event gate delivers the next message by id instead.
        if (idx == std::numeric_limits<int32_t>::max())
            return false;
        ++idx;
    }
    // Tested before anything is changed, so a closed gate leaves the channel armed and the next
    // check tries again.
    if (!labelGateHolds(*message))
        return false;
    if (idx != requested)
        idleSkippedChannel(avatar, requested, message->wall);

    // The first delivery makes the character a friend. The test keeps the pending badge from
    // rising again with later messages, or for a character that was befriended before its story
    // began.
    if (!avatar.isFriend) {
        avatar.isFriend = true;
        avatar.pending = false;
        avatar.isNew = true;
        ++_pendingNum_;
    }
    std::string dispaid;
    // The label is kept only when it names a registered character; otherwise dispaid stays empty.
    if (!message->d_label().empty() && getAvatar(message->d_label()))
        dispaid = message->d_label();
    // The entry is given the due time, not the current time: a message due at 1000 and delivered
    // at 1500 carries 1000. It also gets the counters as they stood before this message's own
    // points.
    auto entry = makeRef<LmNewsFeed>(avatar.scenario, idx, when, avatar.wparam, avatar.mparam, std::move(dispaid));
    // The points must be credited before continueAfterDelivery looks at the following message's
    // event gate. With wparam 4 and one point from this wall message, a gate of at least 5 is
    // already open for the next one.
    addEventPoint(avatar, message->e_point_target(), message->e_point(), message->wall);

    if (message->wall)
        deliverWall(avatar, *message, entry);
    else
        deliverPrivate(avatar, *message, entry);

    if (message->labelno() > 0) {
        // The flag is set first because the characters checked below may open on it. A message
        // that sets no flag does not look at its chkids at all.
        setLabelFlag(message->labelno());
        if (message->chkids().present()) {
            for (std::string_view other : message->chkids()) {
                // A character that opens here is only armed, and its first entry comes with a
                // later check. One that does not open gets an ordinary check, which can deliver
                // and so come back into applyOnce; the depth limit bounds that.
                if (!checkOpenScenario(other))
                    checkAndAdvancedScenario(other);
            }
        }
    }
    if (_tutorialProgress_ != kTutorialFinished) {
        if (message->label() == "Tutorial_2")
            _tutorialProgress_ = 5;
        else if (message->label() == "Tprog1")
            _tutorialProgress_ = 8;
        else if (message->label() == "tutorial_end")
            _tutorialProgress_ = 11;
    }
    if (message->tprogress() > 0) {
        if (avatar.scenario == "Tutorial")
            sendTutorialProgress(message->tprogress());
        else
            KPIManager::sharedInstance().sendProgress(message->tprogress(), avatar.scenario);
    }
    // Must stay last. Filing the entry sets the channel's next id equal to its last id, which
    // would wipe out an id armed earlier. It also keeps the channel idle during the checks above,
    // so a check that comes back to this character cannot deliver the same message twice.
    continueAfterDelivery(avatar, *message);
    return true;
}

void LmSenario::idleSkippedChannel(LmAvatar& avatar, int32_t skipped, bool deliveredOnWall)
{
    // Delivery settles the channel of the message it delivers. A message on the other channel,
    // delivered because the one armed there failed its event gate, leaves that channel armed with
    // the skipped message, and every later check would deliver the fallback again: the channel
    // has nothing left to deliver and goes idle.
    const LmMessage* message = avatar.getMessage(skipped);
    if (!message || message->wall == deliveredOnWall)
        return;
    // Setting next equal to last is how a channel is marked idle. For example, wall message 7 is
    // armed after 5 and its gate is closed, and private message 8 is delivered instead: nextwallid
    // goes back to 5. The comparison with skipped leaves a channel alone that is armed with
    // something else.
    if (message->wall && avatar.nextwallid == skipped)
        avatar.nextwallid = avatar.lastwallid;
    else if (!message->wall && avatar.nextmsgid == skipped)
        avatar.nextmsgid = avatar.lastmsgid;
}

void LmSenario::deliverWall(LmAvatar& avatar, const LmMessage& message, const RefPtr<LmNewsFeed>& entry)
{
    // An invisible message gets no entry, notice or count, but its ids still move on below and
    // applyOnce still handles its points and flag, so it can steer the story unseen.
    if (!message.isInvisible()) {
        entry->setPendingHeight(CellHeightMeter::cellHeightRecipe(message, *entry));
        entry->srt = takeSortNumber();
        _newsfeeds_.push_back(entry);
        addNotification(message, *entry);
        ++_feedNum_;
    }
    avatar.lastwallid = entry->idx;
    avatar.nextwallid = entry->idx;
}

void LmSenario::deliverPrivate(LmAvatar& avatar, const LmMessage& message, const RefPtr<LmNewsFeed>& entry)
{
    if (LmNewsFeed* previous = avatar.latestEntry())
        previous->markChanged();
    // The mark is taken off the old entry before the new one is marked and appended, so that the
    // two never carry it together.
    if (LmNewsFeed* previous = avatar.latestEntry())
        previous->isLatest = false;
    entry->isLatest = true;
    addNotification(message, *entry);
    entry->setPendingHeight(CellHeightMeter::cellHeightRecipe(message, *entry));
    const bool silent = message.labelno() == FLAG_ID_WITHOUT_NOTICE;
    // With this character's chat on display the entry counts as read at once and the badge does
    // not rise.
    if (_personalId_ == avatar.scenario && _nowscene_ == static_cast<int>(SceneIndexType::Personal)) {
        entry->isRead = true;
        entry->readTime = Clock::current().now();
    } else if (!silent) {
        ++_msgNum_;
    }
    // Entries with a hint id stay out of the message list. construct skips them too, so a reload
    // gives the same list.
    if (message.hintid().empty()) {
        if (silent) {
            setMessageList(entry, true);
            // With time 0 the ascending sort by posttime puts a silent entry ahead of the dated
            // ones, in keeping with the front position asked for above.
            entry->posttime = 0;
            entry->isRead = true;
        } else {
            setMessageList(entry, false);
        }
    }
    avatar.newsfeed.push_back(entry);
    avatar.lastmsgid = entry->idx;
    avatar.nextmsgid = entry->idx;
}

void LmSenario::continueAfterDelivery(LmAvatar& avatar, const LmMessage& message)
{
    // Without a wait, the story halts at an end, a stop, a choice or an input until something else
    // moves it on. With a wait of at least one second it continues by itself, even past a choice.
    if (message.wait < 1
        && (message.end || message.stop || message.hasSelect() || !message.dinput().empty() || message.dinputcon() > 2))
        return;
    int32_t following;
    if (!message.nextto().empty()) {
        // A named label goes before the numeric order. Without one the next id follows, so message
        // 12 leads to 13, and if that does not exist nothing is armed.
        const LmMessage* next = jumpTarget(avatar, message, -1, "nextto", message.nextto(), "the story waits here");
        if (!next)
            return;
        following = next->idx;
    } else {
        if (message.idx == std::numeric_limits<int32_t>::max())
            return;
        following = message.idx + 1;
    }
    preParateNextScenario(avatar, following, message.wait);
}

// Returns nullptr only when the label names nothing. A target without an id is logged and still
// returned, so a caller that tests for null goes on with id -1.
const LmMessage* LmSenario::jumpTarget(const LmAvatar& avatar, const LmMessage& from, int option, const char* key,
    std::string_view label, const char* otherwise)
{
    const LmMessage* target = avatar.getMessageByLabel(label);
    if (target && target->idx != -1)
        return target;
    std::string where = avatar.scenario + ", message " + std::to_string(from.idx);
    if (option >= 0)
        where += ", option " + std::to_string(option);
    // The label is a view that need not end in a zero byte, so its length is passed along with its
    // data.
    if (!target)
        m_warnings.warnOnce("LmSenario: %s: \"%s\" names no message (\"%.*s\"); %s", where.c_str(), key, static_cast<int>(label.size()),
            label.data(), otherwise);
    else
        m_warnings.warnOnce("LmSenario: %s: \"%s\" names a message without \"idx\" (\"%.*s\"), which is never delivered", where.c_str(),
            key, static_cast<int>(label.size()), label.data());
    return target;
}

int32_t LmSenario::takeSortNumber()
{
    int32_t number = srtmx;
    if (srtmx < std::numeric_limits<int32_t>::max())
        ++srtmx;
    return number;
}

bool LmSenario::checkAndAdvancedScenario(std::string_view id)
{
    int32_t now = Clock::current().now();
    RefPtr<LmAvatar> avatar = getAvatar(id);
    if (!avatar)
        return false;
    if (m_checkDepth >= kMaxCheckDepth) {
        logLine("LmSenario: character checks nested too deeply at %.*s; check skipped", static_cast<int>(id.size()), id.data());
        return false;
    }
    ++m_checkDepth;
    LmAvatar& a = *avatar;
    // The six channel fields are compared instead of asking the delivery for a result. A due
    // message held back by its label gate leaves them alone and counts as no change, while a
    // change made to this character by a nested check is noticed.
    const int32_t before[6] = { a.lastwallid, a.nextwallid, a.nextwalltime, a.lastmsgid, a.nextmsgid, a.nextposttime };
    if (a.nextwallid != -1 && a.nextwallid != a.lastwallid && now >= a.nextwalltime)
        applyNextScenario(a.scenario, a.nextwallid, a.nextwalltime);
    // Looks at the private fields after the wall delivery. A wall message that arms a private one
    // without a wait can therefore bring both in the same check.
    if (a.nextmsgid != -1 && a.nextmsgid != a.lastmsgid && now >= a.nextposttime)
        applyNextScenario(a.scenario, a.nextmsgid, a.nextposttime);
    --m_checkDepth;
    const int32_t after[6] = { a.lastwallid, a.nextwallid, a.nextwalltime, a.lastmsgid, a.nextmsgid, a.nextposttime };
    return !std::equal(std::begin(before), std::end(before), std::begin(after));
}

bool LmSenario::isStarted(const LmAvatar& avatar) const
{
    // checkOpenScenario(id) arms a character but leaves it pending. A channel armed with message 0
    // is what lets the checks reach such a character, and its first delivery then clears pending.
    return !(avatar.pending && avatar.nextmsgid != 0 && avatar.nextwallid != 0);
}

bool LmSenario::checkAndAdvancedScenario()
{
    bool changed = false;
    for (size_t i = 0; i < m_avatarList.size(); ++i) {
        // The counted reference keeps the character alive while its deliveries run, and the index
        // does not rely on iterators staying valid.
        RefPtr<LmAvatar> avatar = m_avatarList[i];
        if (!isStarted(*avatar))
            continue;
        // The check runs for each started character, also after a change was found, since it
        // delivers as well as reports.
        if (checkAndAdvancedScenario(avatar->scenario))
            changed = true;
    }
    return changed;
}

RefPtr<Array> LmSenario::checkAndAdvancedScenarioRetUpdateAids()
{
    auto ids = Array::create();
    for (size_t i = 0; i < m_avatarList.size(); ++i) {
        RefPtr<LmAvatar> avatar = m_avatarList[i];
        if (!isStarted(*avatar))
            continue;
        if (checkAndAdvancedScenario(avatar->scenario))
            ids->addObject(String::create(avatar->scenario));
    }
    return ids;
}

void LmSenario::addEventPoint(LmAvatar& avatar, std::string_view target, int32_t points, bool isWall)
{
    if (points == 0)
        return;
    // No target means the character itself gets the points. A target that is not registered drops
    // them.
    LmAvatar* receiver = target.empty() ? &avatar : getAvatar(target);
    if (!receiver)
        return;
    int32_t& counter = isWall ? receiver->wparam : receiver->mparam;
    // Negative points lower the counter, and the clamp holds it at the 32-bit limits. The gates
    // read the same counters, so points can open a message as well as close it.
    counter = addSeconds(counter, points);
}

bool LmSenario::checkLabelFlag(int flag) const
{
    return LabelFlags::isSet(flag);
}

void LmSenario::setLabelFlag(int flag)
{
    if (!LabelFlags::set(flag))
        return;
    if (flag == FLAG_ID_CONGRATULATION) {
        DeviceAccess::sendEvent("", "CLEAR", "ok", "", 0);
        KPIManager::sharedInstance().sendClear();
    }
}

bool LmSenario::openConditionHolds(const LmAvatar& avatar) const
{
    if (avatar.chf == 2) {
        // everyFlagSet is true for three empty slots, so without this test a character with chf 2
        // and no flags would open at the first check.
        bool anySlot = std::any_of(avatar.fg.begin(), avatar.fg.end(), [](int32_t flag) { return flag != 0; });
        return anySlot && everyFlagSet(avatar.fg);
    }
    if (avatar.chf == 1)
        return someFlagSet(avatar.fg);
    return false;
}

// Arms the character but does not make it a friend; applyOnce does that, and raises the badge, at
// the first delivery. The test for id 0 keeps a character already armed with message 0 from being
// opened again. False tells applyOnce to run an ordinary check instead.
bool LmSenario::checkOpenScenario(std::string_view id)
{
    LmAvatar* avatar = getAvatar(id);
    if (!avatar || avatar->isFriend || avatar->nextmsgid == 0 || avatar->nextwallid == 0)
        return false;
    if (!openConditionHolds(*avatar))
        return false;
    startScenario(id);
    return true;
}

void LmSenario::checkOpenScenario()
{
    for (size_t i = 0; i < m_avatarList.size(); ++i) {
        RefPtr<LmAvatar> avatar = m_avatarList[i];
        if (avatar->isFriend || !openConditionHolds(*avatar))
            continue;
        // Unlike the overload with an id, this one befriends the character and counts it at once.
        // Because isFriend is set before the start, applyOnce will not count it a second time.
        avatar->isFriend = true;
        avatar->pending = false;
        ++_pendingNum_;
        startScenario(avatar->scenario);
    }
}

bool LmSenario::checkDisableScenario(std::string_view id) const
{
    return id == "Tutorial" && checkLabelFlag(FLAG_ID_DISABLE_SCENARIO);
}

int LmSenario::openableUnreadMessages() const
{
    int hidden = 0;
    for (const RefPtr<LmAvatar>& avatar : m_avatarList) {
        if (!checkDisableScenario(avatar->scenario))
            continue;
        // Counted as _msgNum_ counts them: unread, and not silent (an entry whose message is
        // gone from the scenario counts too).
        for (const RefPtr<LmNewsFeed>& entry : avatar->newsfeed) {
            const LmMessage* message = avatar->getMessage(entry->idx);
            if (!entry->isRead && (!message || message->labelno() != FLAG_ID_WITHOUT_NOTICE))
                ++hidden;
        }
    }
    // With 3 unread messages, 2 of them from a character off the lists, 1 is left. The floor keeps
    // the result from going negative should the two counts drift apart.
    return std::max(0, _msgNum_ - hidden);
}

void LmSenario::addFriend(std::string_view id)
{
    RefPtr<LmAvatar> avatar = getAvatar(id);
    if (!avatar || avatar->isFriend)
        return;
    avatar->isFriend = true;
    // Only a character still waiting is marked new and started. One that is no longer pending just
    // gets the friend mark.
    if (avatar->pending) {
        avatar->pending = false;
        avatar->isNew = true;
        startScenario(id);
    }
    for (auto it = _friends_.rbegin(); it != _friends_.rend(); ++it) {
        if ((*it)->cidx == avatar->cidx) {
            (*it)->isFriend = true;
            (*it)->pending = false;
            (*it)->isNew = true;
            break;
        }
    }
}

void LmSenario::becomeFriend(size_t index)
{
    if (index >= _friends_.size())
        return;
    RefPtr<LmAvatar> avatar = _friends_[index];
    avatar->isFriend = true;
    avatar->pending = false;
    // Takes one off the badge count that checkOpenScenario and reciveFriend raise.
    --_pendingNum_;
    startScenario(avatar->scenario);
}

void LmSenario::reciveFriend(LmAvatar& avatar)
{
    _friends_.push_back(RefPtr<LmAvatar>(&avatar));
    avatar.isFriend = true;
    ++_pendingNum_;
}

void LmSenario::share()
{
    // The order matters: the flag has to be set before the characters that open on it are looked
    // for, and the save comes last so that it holds both the flag and the newly opened characters.
    setLabelFlag(FLAG_ID_SHARE);
    checkOpenScenario();
    save();
}

void LmSenario::openShareUnlock()
{
    share();
}

void LmSenario::sendTutorialProgress(int step)
{
    // Once _reset_ is no longer 0, tutorial steps are not reported. construct reads the value from
    // the profile, so this also holds after a restart.
    if (_reset_ == 0)
        KPIManager::sharedInstance().sendTutorial(step);
}

void LmSenario::initWallState()
{
    _wallpage_ = 0;
    _wallScrollOffset_ = 0;
}

bool LmSenario::feedSortCompare(const RefPtr<LmNewsFeed>& a, const RefPtr<LmNewsFeed>& b)
{
    // Ascending and strictly less, as the standard sorts require. Numbers can repeat once
    // takeSortNumber has reached its maximum, and such entries keep their order only under a
    // stable sort.
    return a->srt < b->srt;
}

bool LmSenario::messageListCompare(const RefPtr<LmNewsFeed>& a, const RefPtr<LmNewsFeed>& b)
{
    return a->posttime < b->posttime;
}

bool LmSenario::notificationCompare(const RefPtr<LmNotification>& a, const RefPtr<LmNotification>& b)
{
    return a->time < b->time;
}

} // namespace qh
