/*
 * Walks the engine and the global story lists once and writes each value straight into a single
 * JsonText, with no tree built in between. The order of the statements is therefore the order of
 * the keys. Commas are placed by hand: members after the first in an object start with one, while
 * list() puts them between array items. The small writers for wall and chat entries must each
 * leave one complete object behind for this to stay valid JSON.
 */
#include "StateDump.h"

#include "JsonText.h"
#include "engine/LmSenario.h"
#include "platform/core/Clock.h"

#include <vector>

namespace qh::story {

namespace {

// A JSON list of items, each written by write.
template<typename Items, typename Write>
void list(JsonText& json, const Items& items, Write write)
{
    // The write callback has to emit exactly one value per item and no comma of its own. An empty
    // container skips the loop and gives [].
    json.raw("[");
    bool first = true;
    for (const auto& item : items) {
        if (!first)
            json.raw(",");
        first = false;
        write(item);
    }
    json.raw("]");
}

// The reply state both kinds of entry share.
void reply(JsonText& json, const LmNewsFeed& e)
{
    // Begins with a comma and ends without one, so the caller must already have written a member
    // of the same object, and must write a comma before the next.
    json.raw(",").key("answered").boolean(e.isAnswered);
    json.raw(",").key("select").number(static_cast<long long>(e.selectIndex));
    json.raw(",").key("inputs");
    list(json, e.inputs(), [&](const std::string& input) { json.string(input); });
}

void wallEntry(JsonText& json, const LmNewsFeed& e)
{
    // The wall mixes posts of different characters, so each entry names its character in aid. A
    // private entry goes without, because it is nested under its character's key.
    json.raw("{").key("aid").string(e.aid);
    json.raw(",").key("idx").number(static_cast<long long>(e.idx));
    json.raw(",").key("posttime").number(static_cast<long long>(e.posttime));
    json.raw(",").key("srt").number(static_cast<long long>(e.srt));
    reply(json, e);
    json.raw(",").key("correct").boolean(e.isCorrect);
    json.raw(",").key("hintNum").number(static_cast<long long>(e.hintNum));
    json.raw(",").key("read").boolean(e.isRead);
    json.raw(",").key("height").number(static_cast<double>(e.cellSize().height));
    json.raw(",").key("visibleGaya").number(static_cast<long long>(e.visibleGayaCount));
    json.raw(",").key("dispaid").string(e.dispaid);
    json.raw("}");
}

void privateEntry(JsonText& json, const LmNewsFeed& e)
{
    json.raw("{").key("idx").number(static_cast<long long>(e.idx));
    json.raw(",").key("posttime").number(static_cast<long long>(e.posttime));
    json.raw(",").key("read").boolean(e.isRead);
    reply(json, e);
    json.raw(",").key("latest").boolean(e.isLatest);
    json.raw(",").key("hintEnd").number(static_cast<long long>(e.isHintEnd));
    // The height comes from the cell layout, not from the story, so two dumps of the same story
    // can differ here if the layout does.
    json.raw(",").key("height").number(static_cast<double>(e.cellSize().height));
    json.raw("}");
}

} // namespace

std::string dumpState(LmSenario& engine)
{
    JsonText json;
    // The time is read from the current clock, which need not be the system's: the player runs the
    // story on a clock it moves itself.
    json.raw("{").key("now").number(static_cast<long long>(Clock::current().now()));
    // The numbers of the set flags are gathered first, because list() writes an item for
    // everything it is given and could not skip the unset ones. With flags 3 and 7 set the result
    // is [3,7]. Counting starts at 1, so flag 0 does not appear in the dump.
    std::vector<long long> flags;
    for (int flag = 1; flag < kLabelFlagCount; ++flag) {
        if (engine.checkLabelFlag(flag))
            flags.push_back(flag);
    }
    json.raw(",").key("flags");
    list(json, flags, [&](long long flag) { json.number(flag); });
    json.raw(",").key("tutorialProgress").number(static_cast<long long>(_tutorialProgress_));
    json.raw(",").key("reset").number(static_cast<long long>(_reset_));
    json.raw(",").key("srtmx").number(static_cast<long long>(engine.srtmx));
    json.raw(",").key("feedNum").number(static_cast<long long>(_feedNum_));
    json.raw(",").key("msgNum").number(static_cast<long long>(_msgNum_));
    json.raw(",").key("pendingNum").number(static_cast<long long>(_pendingNum_));
    json.raw(",").key("notificationNum").number(static_cast<long long>(_notificationNum_));
    json.raw(",").key("saveBroken").boolean(engine.saveBroken);
    json.raw(",").key("brokenFile").string(engine.brokenFile);

    json.raw(",").key("wall");
    // Entries are dereferenced without a check here and in the lists below, so these lists must
    // hold no null pointers.
    list(json, _newsfeeds_, [&](const RefPtr<LmNewsFeed>& entry) { wallEntry(json, *entry); });

    json.raw(",").key("avatars").raw("{");
    // This is an object keyed by scenario, not an array, so list() does not fit and the separating
    // commas are handled in the loop.
    bool first = true;
    for (const auto& avatar : engine.avatarList()) {
        const LmAvatar& a = *avatar;
        if (!first)
            json.raw(",");
        first = false;
        json.key(a.scenario).raw("{").key("pending").boolean(a.pending);
        json.raw(",").key("friend").boolean(a.isFriend);
        json.raw(",").key("new").boolean(a.isNew);
        json.raw(",").key("wparam").number(static_cast<long long>(a.wparam));
        json.raw(",").key("mparam").number(static_cast<long long>(a.mparam));
        json.raw(",").key("lastmsgid").number(static_cast<long long>(a.lastmsgid));
        json.raw(",").key("nextmsgid").number(static_cast<long long>(a.nextmsgid));
        json.raw(",").key("nextposttime").number(static_cast<long long>(a.nextposttime));
        json.raw(",").key("lastwallid").number(static_cast<long long>(a.lastwallid));
        json.raw(",").key("nextwallid").number(static_cast<long long>(a.nextwallid));
        json.raw(",").key("nextwalltime").number(static_cast<long long>(a.nextwalltime));
        json.raw(",").key("newsfeed");
        // The character's own chat entries close its object. This is the longest part, kept after
        // the plain counters.
        list(json, a.newsfeed, [&](const RefPtr<LmNewsFeed>& entry) { privateEntry(json, *entry); });
        json.raw("}");
    }
    json.raw("}");

    // Friends are given by scenario alone; the same string is the key to look them up by under
    // "avatars".
    json.raw(",").key("friends");
    list(json, _friends_, [&](const RefPtr<LmAvatar>& avatar) { json.string(avatar->scenario); });

    json.raw(",").key("messageList");
    list(json, engine.messageList(), [&](const RefPtr<LmNewsFeed>& line) {
        // These lines are only pointers to entries: aid, idx and time, without the reply state.
        json.raw("{").key("aid").string(line->aid).raw(",").key("idx").number(static_cast<long long>(line->idx));
        json.raw(",").key("posttime").number(static_cast<long long>(line->posttime)).raw("}");
    });

    json.raw(",").key("notifications");
    list(json, _notifications_, [&](const RefPtr<LmNotification>& n) {
        json.raw("{").key("aid").string(n->aid).raw(",").key("type").number(static_cast<long long>(n->type));
        json.raw(",").key("time").number(static_cast<long long>(n->time)).raw(",").key("dispaid").string(n->dispaid).raw("}");
    });
    // Closes the object opened before "now"; a new top-level key has to be added above this line,
    // with its comma in front.
    json.raw("}");
    return json.text();
}

} // namespace qh::story
