/*
 * Plays small JSON scenarios through the story engine on a simulated clock and checks which
 * entries come out, when, and with which side effects. Each character has a private channel and a
 * wall channel; a delivered entry arms its successor with a due time, and a later check delivers
 * it. Starting or opening a character arms its first entry, so tests set flags and counters before
 * that step and move the clock after it. Story state lives partly in globals such as _newsfeeds_
 * and _msgNum_, which must be reset together with the engine when one test plays several stories.
 */
#include "StoryTestSupport.h"

#include "engine/LabelFlags.h"
#include "platform/core/String.h"

#include <functional>

namespace qh::test {
namespace {

// Shorthand for stories with the single character "mira". With nobody else in the list, the
// counters and global lists that a test reads come from her entries alone.
class Progression : public StoryTest {
protected:
    // The profile argument is a fragment of JSON members, such as "cidx":101,"wait":20, and may be
    // empty; body is the whole array of entries. The list is rewritten each time, so a call
    // replaces an earlier cast instead of adding to it.
    void writeMira(const std::string& profile, const std::string& body)
    {
        writeList({ "mira" });
        writeScenario("mira", profile, body);
    }
    // Fetched anew on each use because a restart replaces the engine; a reference kept across
    // restart() would belong to the earlier one.
    LmAvatar& mira(LmSenario& engine) { return *engine.getAvatar("mira"); }

    std::vector<std::string> notificationTexts()
    {
        std::vector<std::string> texts;
        // Flattens a scheduled notification to text|delay in seconds|character id|cidx, so one
        // string comparison covers all four. std::get throws when an argument has another type and
        // at() when it is absent, so a changed bridge call fails the test instead of passing
        // unnoticed.
        for (const auto& call : bridge.callsTo("showLocalNotification"))
            texts.push_back(std::get<std::string>(call.args.at(0)) + "|" + std::to_string(std::get<int32_t>(call.args.at(1))) + "|"
                + std::get<std::string>(call.args.at(2)) + "|" + std::to_string(std::get<int32_t>(call.args.at(3))));
        return texts;
    }
};

// "wait" is the pause after an entry, before its successor: entry 1 goes out at second 20 and its
// 60 puts post 2 at second 80. Entry 4 has "dinput", so the chain halts there until the player
// answers, and entry 5 is not even armed before that.
constexpr const char* kChain = R"([
    {"idx":0,"message":"Hi {player_name}"},
    {"idx":1,"message":"Look at the lamp","wait":60},
    {"idx":2,"wall":1,"message":"The lamp","photo":"lamp.png"},
    {"idx":3,"wall":1,"message":"Second post","labelno":7},
    {"idx":4,"message":"What is it?","dinput":["lantern"]},
    {"idx":5,"message":"never armed"}])";

TEST_F(Progression, ACharacterOpensAndDeliversOneEntryPerChannelPerCheck)
{
    writeMira(R"("cidx":101,"fg":[113],"wait":20)", kChain);
    LmSenario& engine = start();
    EXPECT_TRUE(mira(engine).pending);
    // Both searches must land on the same place: the first "msg" in the transcript carries -1/-1,
    // the ids of a channel with nothing delivered and nothing armed.
    EXPECT_EQ(transcript(engine).find("msg -1/-1"), transcript(engine).find("msg"));
    // Starting the engine is enough to set these flags. 113 is the one in mira's "fg", so the open
    // check below can let her in without a further step.
    for (int flag = 113; flag <= 117; ++flag)
        EXPECT_TRUE(engine.checkLabelFlag(flag)) << flag;
    EXPECT_EQ(_tutorialProgress_, 1);

    engine.checkOpenScenario();
    EXPECT_TRUE(mira(engine).isFriend);
    EXPECT_EQ(_pendingNum_, 1);
    EXPECT_EQ(mira(engine).nextmsgid, 0);
    EXPECT_EQ(mira(engine).nextposttime, kStart + 20) << "the profile wait is the delay to the first entry";
    EXPECT_EQ(notificationTexts(), (std::vector<std::string> { "mira Name has sent you a new Message!|20|mira|101" }));

    // Still at second 0, and the first entry is due at 20, so the check changes nothing and
    // returns false.
    EXPECT_FALSE(engine.checkAndAdvancedScenario());
    clock.advance(20);
    EXPECT_TRUE(engine.checkAndAdvancedScenario());
    EXPECT_EQ(privateIds(mira(engine)), (std::vector<int> { 0 }));
    EXPECT_EQ(mira(engine).nextmsgid, 1) << "armed due now, delivered at the next check, not this one";
    // The clock has not moved since the last check. A successor without a pause is due at once but
    // needs a check of its own, which keeps a channel to one entry per check.
    EXPECT_TRUE(engine.checkAndAdvancedScenario());
    EXPECT_EQ(privateIds(mira(engine)), (std::vector<int> { 0, 1 }));
    EXPECT_EQ(mira(engine).nextwallid, 2) << "a private message can arm a wall post";
    EXPECT_EQ(mira(engine).nextwalltime, kStart + 80);
    EXPECT_EQ(notificationTexts().back(), "mira Name has a new post on the wall!|60|mira|101") << "a post is not called a message";
    EXPECT_EQ(_msgNum_, 2);

    // From second 20 to 79, one short of the due time of post 2.
    run(engine, 59);
    EXPECT_TRUE(_newsfeeds_.empty());
    run(engine, 3);
    EXPECT_EQ(wallIds(), (std::vector<std::string> { "mira:2", "mira:3" }));
    EXPECT_EQ(_newsfeeds_[0]->posttime, kStart + 80) << "posttime is the due time, not the moment of the check";
    EXPECT_EQ(_newsfeeds_[0]->srt, 0);
    EXPECT_EQ(_newsfeeds_[1]->srt, 1);
    EXPECT_TRUE(engine.checkLabelFlag(7));
    EXPECT_EQ(_feedNum_, 2);
    // Post 2 goes out at second 80. The check at 81 delivers post 3 and then, in the same pass,
    // message 4 that it armed, because the wall channel is served before the private one.
    EXPECT_EQ(privateIds(mira(engine)), (std::vector<int> { 0, 1, 4 }));
    // The riddle waits for the player.
    run(engine, 600);
    EXPECT_EQ(privateIds(mira(engine)), (std::vector<int> { 0, 1, 4 }));
    EXPECT_TRUE(mira(engine).newsfeed.back()->isLatest);
    EXPECT_FALSE(mira(engine).newsfeed.front()->isLatest);
    // The message list has one row per character, not per message: three private messages are out
    // and only the latest, entry 4, is listed.
    ASSERT_EQ(engine.messageList().size(), 1u);
    EXPECT_EQ(engine.messageList()[0]->idx, 4);
    // Five entries were delivered. Entry 1, the one with "wait":60, adds no notice, which leaves
    // four.
    EXPECT_EQ(_notifications_.size(), 4u) << "no notice for the entry with a wait";
}

TEST_F(Progression, ASaveAndRestartInTheMiddleDoesNotChangeTheTranscript)
{
    writeMira(R"("cidx":101,"fg":[113],"wait":20)", kChain);
    // Plays the whole chain once and returns its transcript. It ends by dropping the engine, the
    // globals and the save directory; otherwise the second play would load the first one's save
    // instead of starting at the beginning.
    auto play = [&](bool restartMidway) {
        clock.set(kStart);
        // A pointer, since restart() yields another engine and a reference could not be rebound to
        // it.
        LmSenario* engine = &start();
        engine->checkOpenScenario();
        run(*engine, 30);
        // At second 30 messages 0 and 1 are out and post 2 is armed but not due, so the save has
        // to carry a pending due time across the restart.
        if (restartMidway) {
            engine->save();
            engine = &restart();
        }
        run(*engine, 80);
        engine->inputPesonalComment("mira", "Lantern");
        run(*engine, 5);
        std::string result = transcript(*engine);
        LmSenario::deleteInstance();
        resetStoryState();
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(data);
        return result;
    };
    std::string straight = play(false);
    // Guards the comparison below: two plays that both stopped before the riddle would also have
    // equal transcripts.
    EXPECT_NE(straight.find("mira:4"), std::string::npos);
    EXPECT_EQ(play(true), straight);
}

// One row of the gate table. "gated" is the JSON of entry 1; the flags and both counters are set
// before the story starts; "delivered" lists the private ids expected afterwards. The name is also
// the test's name, so it may hold only letters, digits and underscores, and its ending decides
// whether a fallback entry follows.
struct GateCase {
    const char* name;
    const char* gated;
    std::vector<int> flags;
    int wparam;
    int mparam;
    std::vector<int> delivered;
};

class Gates : public Progression, public testing::WithParamInterface<GateCase> { };

TEST_P(Gates, DecideWhatIsDelivered)
{
    const GateCase& c = GetParam();
    // Entry 2 is the fallback that a skipped entry 1 leads to. A name ending in "last" leaves it
    // out, to show what happens when there is nothing to skip to.
    std::string body = std::string(R"([{"idx":0,"message":"start"},)") + c.gated
        + (std::string(c.name).ends_with("last") ? "]" : R"(,{"idx":2,"message":"fallback","end":1}])");
    writeMira("", body);
    LmSenario& engine = start();
    for (int flag : c.flags)
        engine.setLabelFlag(flag);
    // The counters must be in place before startScenario, because a gate is already weighed when
    // its entry is armed, not only when it falls due.
    mira(engine).wparam = c.wparam;
    mira(engine).mparam = c.mparam;
    engine.startScenario("mira");
    run(engine, 5);
    EXPECT_EQ(privateIds(mira(engine)), c.delivered);
}

// The two gates fail differently. A closed flag gate holds the channel, so only 0 arrives although
// a fallback exists; a failed "event" skips to the fallback, giving 0 and 2. "lfgcon" 1 needs any
// listed flag, 2 needs all, and 3 does not gate; zeros in "lfg" are padding, so [200,201,0] opens
// with 200 and 201 set. "gt" and "lt" include the limit: a wparam of 2 passes "gt" 2, and "both"
// compares the sum, 2 + 1 against 3. Open rows carry "end" so that entry 2 does not follow.
INSTANTIATE_TEST_SUITE_P(Progression, Gates,
    testing::Values(
        GateCase { "no_gate", R"({"idx":1,"message":"gated","end":1})", {}, 0, 0, { 0, 1 } },
        GateCase { "any_of_no_flags", R"({"idx":1,"message":"gated","lfgcon":1,"lfg":[0,0,0]})", {}, 0, 0, { 0 } },
        GateCase { "any_of_one_set", R"({"idx":1,"message":"gated","end":1,"lfgcon":1,"lfg":[200,201]})", { 201 }, 0, 0, { 0, 1 } },
        GateCase { "all_of_one_missing", R"({"idx":1,"message":"gated","lfgcon":2,"lfg":[200,201,0]})", { 200 }, 0, 0, { 0 } },
        GateCase { "all_of_all_set", R"({"idx":1,"message":"gated","end":1,"lfgcon":2,"lfg":[200,201,0]})", { 200, 201 }, 0, 0, { 0, 1 } },
        GateCase { "flag_out_of_range", R"({"idx":1,"message":"gated","lfgcon":1,"lfg":[500]})", { 500 }, 0, 0, { 0 } },
        GateCase { "other_mode_is_no_gate", R"({"idx":1,"message":"gated","end":1,"lfgcon":3,"lfg":[200]})", {}, 0, 0, { 0, 1 } },
        GateCase { "at_least_holds", R"({"idx":1,"message":"gated","end":1,"event":["wparam","gt",2]})", {}, 2, 0, { 0, 1 } },
        GateCase { "at_least_fails", R"({"idx":1,"message":"gated","end":1,"event":["wparam","gt",2]})", {}, 1, 0, { 0, 2 } },
        GateCase { "at_most_fails", R"({"idx":1,"message":"gated","end":1,"event":["mparam","lt",0]})", {}, 0, 1, { 0, 2 } },
        GateCase { "sum_holds", R"({"idx":1,"message":"gated","end":1,"event":["both","gt",3]})", {}, 2, 1, { 0, 1 } },
        GateCase { "event_fails_nothing_after_last", R"({"idx":1,"message":"gated","event":["wparam","gt",9]})", {}, 0, 0, { 0 } }),
    [](const testing::TestParamInfo<GateCase>& info) { return std::string(info.param.name); });

// Covers a gate that is open when its entry is armed and closed when it falls due. Message 0 goes
// out at second 1, so message 1 is due at 31; by then tom's points have raised mparam from 0 to 5,
// above the limit of 0, and the wall post comes instead.
TEST_F(Progression, AGateThatFailsAtDeliveryDeliversItsFallbackOnce)
{
    writeList({ "mira", "tom" });
    // Armed while mira's counter is 0; tom's points close the gate before it falls due.
    writeScenario("mira", "", R"([
        {"idx":0,"message":"hi","wait":30},
        {"idx":1,"message":"you kept quiet","event":["mparam","lt",0]},
        {"idx":2,"wall":1,"message":"the fallback post","end":1}])");
    writeScenario("tom", "", R"([{"idx":0,"message":"points for mira","e_point":5,"e_point_target":"mira","end":1}])");
    LmSenario& engine = start();
    engine.startScenario("mira");
    run(engine, 1);
    ASSERT_EQ(mira(engine).nextmsgid, 1);
    engine.startScenario("tom");
    run(engine, 1);
    ASSERT_EQ(mira(engine).mparam, 5);

    run(engine, 40);
    EXPECT_EQ(wallIds(), (std::vector<std::string> { "mira:2" })) << "delivered once, not at every check";
    EXPECT_EQ(_feedNum_, 1);
    EXPECT_EQ(privateIds(mira(engine)), (std::vector<int> { 0 }));
    // Equal last and next ids mean that nothing is armed. Were message 1 left armed, each later
    // check would find it due, fail its gate and deliver the fallback again.
    EXPECT_EQ(mira(engine).lastmsgid, mira(engine).nextmsgid) << "the private channel is idle, not armed with the skipped message";
    engine.save();
    // The idle channel has to survive saving too, or the loaded story would post the fallback a
    // second time.
    LmSenario& again = restart();
    run(again, 5);
    EXPECT_EQ(wallIds(), (std::vector<std::string> { "mira:2" }));
}

// Opened through a check (armed, still pending), then started again.
TEST_F(Progression, StartingAnArmedCharacterAgainKeepsItsFirstMessage)
{
    // Three routes that start a character. becomeFriend takes a position in the friend list, and
    // mira, alone in it, is at 0.
    const struct {
        const char* how;
        std::function<void(LmSenario&)> startAgain;
    } cases[] = {
        { "sharing", [](LmSenario& engine) { engine.share(); } },
        { "accepting the request", [](LmSenario& engine) { engine.becomeFriend(0); } },
        { "logging in", [](LmSenario& engine) { engine.addFriend("mira"); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        writeMira(R"("cidx":101,"chf":1,"fg":[50],"wait":20)", R"([{"idx":0,"message":"hello","end":1}])");
        LmSenario& engine = restart();
        engine.setLabelFlag(50);
        ASSERT_TRUE(engine.checkOpenScenario("mira"));
        ASSERT_TRUE(mira(engine).pending);
        clock.advance(5);
        // Drops the notification sent when she was armed, so whatever is found below comes from
        // the second start.
        bridge.clear();
        c.startAgain(engine);
        EXPECT_EQ(mira(engine).nextposttime, kStart + 20) << "the due time stays";
        EXPECT_TRUE(notificationTexts().empty()) << "its notification was scheduled when it was armed";
        // Second 5 plus 15 is exactly the original due time of 20. Had the second start set the 20
        // seconds anew, the message would be due at 25 and still absent here.
        run(engine, 15);
        EXPECT_EQ(privateIds(mira(engine)), (std::vector<int> { 0 }));
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(data);
        clock.set(kStart);
    }
}

// Each character breaks in its own way, and each cause must be logged exactly once: no line would
// leave the author of a story guessing, and a line per check would flood the log.
TEST_F(Progression, AStoryThatCannotGoOnSaysWhyOncePerCause)
{
    writeList({ "n", "x", "d", "o", "h", "gone" });
    writeScenario("n", "", R"([{"idx":0,"message":"a","nextto":"nowhere"}])");
    writeScenario("x", "", R"([{"idx":0,"message":"a","nextto":"noid"},{"message":"b","label":"noid"}])");
    writeScenario("d", "", R"([{"idx":0,"message":"riddle","dinput":["yes"],"dilabel":"lost"},{"idx":1,"message":"next","end":1}])");
    writeScenario("o", "", R"([
        {"idx":0,"message":"pick","select":[{"reply":"a","label":"fine","label2":"lost2"}]},
        {"idx":1,"label":"fine","message":"again","select":[{"reply":"b","label":"lost"}]}])");
    writeScenario("h", "", R"([{"idx":0,"message":"stuck","hint":"g"},{"message":"hint one","hintid":"g"},{"idx":2,"message":"hint two","hintid":"g"}])");
    // Message 2 goes out at second 2 and its pause puts message 3 at 102, so the save further down
    // holds delivered entries on both channels and an armed one.
    writeScenario("gone", "", R"([{"idx":0,"message":"a"},{"idx":1,"wall":1,"message":"post"},{"idx":2,"message":"b","wait":100},
        {"idx":3,"message":"c","end":1}])");
    LmSenario& engine = start();
    for (const char* id : { "n", "x", "d", "o", "h", "gone" })
        engine.startScenario(id);
    run(engine, 3);
    engine.inputPesonalComment("d", "yes");
    engine.selectPesonalComment("o", 0);
    // Gives message 1 of "o" time to arrive, so that the second choice falls on its option with
    // the lost label and not on message 0 again.
    run(engine, 3);
    engine.selectPesonalComment("o", 0);
    engine.updateHintPersonal("h");
    run(engine, 30);
    EXPECT_EQ(privateIds(*engine.getAvatar("d")), (std::vector<int> { 0, 1 })) << "a lost \"dilabel\" falls back to the next message";
    engine.save();
    ASSERT_EQ(privateIds(*engine.getAvatar("gone")), (std::vector<int> { 0, 2 }));
    // The content changes under the save: gone's delivered and armed messages disappear.
    writeScenario("gone", "", R"([{"idx":0,"message":"a"}])");
    // For lines with this prefix the count below covers only the restarted engine, which may log
    // them again when it reads the content; the other lines are counted over both engines.
    logs.erase(std::remove_if(logs.begin(), logs.end(), [](const std::string& line) { return line.find("LmScenario::") == 0; }), logs.end());
    LmSenario& again = restart();
    // Runs well past second 102, when the armed message 3 of "gone" falls due and turns out to be
    // missing from the scenario.
    run(again, 200);

    const char* causes[] = {
        R"(n, message 0: "nextto" names no message ("nowhere"); the story waits here)",
        R"(x, message 0: "nextto" names a message without "idx" ("noid"), which is never delivered)",
        R"(d, message 0: "dilabel" names no message ("lost"); the next message follows instead)",
        R"(o, message 0, option 0: "label2" names no message ("lost2"); no second message follows)",
        R"(o, message 1, option 0: "label" names no message ("lost"); the choice moves nothing on)",
        R"(h, hint group "g": a hint message has no "idx" and is never delivered)",
        R"(gone.svd holds 1 entry of messages that are no longer in the scenario (the first: message 2), kept but not shown)",
        R"(profile.svd holds 1 wall entry of messages that are no longer in the story (the first: gone message 1), kept but not shown)",
        R"(gone: the armed message 3 is not in the scenario; nothing more comes on its channel)",
    };
    // Matches anywhere in a line, so a prefix does not matter. A count of 0 means the cause went
    // unreported, 2 or more that it was repeated.
    for (const char* cause : causes)
        EXPECT_EQ(std::count_if(logs.begin(), logs.end(), [&](const std::string& line) { return line.find(cause) != std::string::npos; }), 1)
            << cause;
}

// Three kinds of entry that are delivered without the usual traces: flag 111 makes a message
// silent, a post with neither text nor photo is invisible, and "hintid" marks a hint. All three
// still move the chain on.
TEST_F(Progression, SilentInvisibleAndHintMessages)
{
    writeMira("", R"([
        {"idx":0,"message":"quiet","labelno":111},
        {"idx":1,"wall":1,"wait":5,"labelno":9},
        {"idx":2,"message":"a hint","hintid":"h","end":1}])");
    LmSenario& engine = start();
    engine.startScenario("mira");
    engine.checkAndAdvancedScenario();
    LmNewsFeed& quiet = *mira(engine).newsfeed.at(0);
    EXPECT_EQ(_msgNum_, 0);
    EXPECT_TRUE(_notifications_.empty());
    EXPECT_TRUE(engine.checkLabelFlag(111));
    ASSERT_EQ(engine.messageList().size(), 1u);
    // The list holds the very entry of the character's feed, not a copy, so marking it read in one
    // place shows in the other.
    EXPECT_EQ(engine.messageList()[0].get(), &quiet);
    EXPECT_EQ(quiet.posttime, 0);
    EXPECT_TRUE(quiet.isRead);

    run(engine, 1);
    EXPECT_EQ(mira(engine).lastwallid, 1) << "an invisible post is delivered";
    EXPECT_TRUE(engine.checkLabelFlag(9));
    EXPECT_TRUE(_newsfeeds_.empty()) << "but never listed";
    EXPECT_EQ(_feedNum_, 0);
    // The invisible post went out at second 1 and its pause of 5 still counts, which makes the
    // hint due at second 6.
    run(engine, 5);
    EXPECT_EQ(privateIds(mira(engine)), (std::vector<int> { 0, 2 }));
    EXPECT_EQ(engine.messageList().size(), 1u) << "hint messages never enter the message list";
    EXPECT_EQ(engine.messageList()[0]->idx, 0);
}

// A pause lets a message with options go on without a choice. It counts from the delivery at
// second 1, so the next message is due at 11: absent after ten seconds, present after one more.
TEST_F(Progression, OptionsWithAWaitContinueOnTheirOwn)
{
    writeMira("", R"([
        {"idx":0,"message":"pick","wait":10,"select":[{"reply":"a"}]},
        {"idx":1,"message":"moving on","end":1}])");
    LmSenario& engine = start();
    engine.startScenario("mira");
    run(engine, 10);
    EXPECT_EQ(privateIds(mira(engine)), (std::vector<int> { 0 }));
    run(engine, 1);
    EXPECT_EQ(privateIds(mira(engine)), (std::vector<int> { 0, 1 }));
}

// Follows what a delivery does besides showing an entry: labels move the tutorial on, "labelno"
// sets a flag, "chkids" has other characters checked for opening, and points change counters.
TEST_F(Progression, DeliveryEffectsFlagsFriendsAndTutorial)
{
    writeList({ "Tutorial", "tom", "ann" });
    writeScenario("Tutorial", R"("cidx":5)", R"([
        {"idx":0,"message":"welcome","label":"Tutorial_2","e_point":3,"e_point_target":"tom","d_label":"ann","d_name":"Someone"},
        {"idx":1,"wall":1,"message":"post","label":"Tprog1","labelno":20,"chkids":["tom","ann"],"e_point":2},
        {"idx":2,"message":"","photo":"","label":"tutorial_end","labelno":110,"wait":1},
        {"idx":3,"message":"bye","end":1,"d_label":"nobody"}])");
    writeScenario("tom", R"("cidx":300,"chf":1,"fg":[20])", R"([{"idx":0,"message":"tom here","end":1}])");
    writeScenario("ann", R"("cidx":301,"chf":2,"fg":[20,21])", R"([{"idx":0,"message":"ann here","end":1}])");
    LmSenario& engine = start();
    engine.startScenario("Tutorial");
    engine.checkAndAdvancedScenario();
    LmAvatar& tutorial = *engine.getAvatar("Tutorial");
    EXPECT_EQ(_tutorialProgress_, 5);
    EXPECT_EQ(engine.getAvatar("tom")->mparam, 3) << "points go to the target";
    EXPECT_EQ(tutorial.newsfeed[0]->dispaid, "ann");
    // The copy in the entry is of Tutorial's own counters, so the points given to tom do not show
    // in it.
    EXPECT_EQ(tutorial.newsfeed[0]->mparam, 0) << "the entry keeps the counters from before the delivery";

    // One check delivers the due wall post and then the private message it armed.
    bridge.clear();
    engine.checkAndAdvancedScenario();
    EXPECT_EQ(wallIds(), (std::vector<std::string> { "Tutorial:1" }));
    EXPECT_EQ(privateIds(tutorial), (std::vector<int> { 0, 2 }));
    // Points without a target go to the character's own wparam, whereas targeted ones went to
    // tom's mparam.
    EXPECT_EQ(tutorial.wparam, 2);
    EXPECT_EQ(_tutorialProgress_, 11) << "Tprog1 gave 8, tutorial_end then 11";
    EXPECT_TRUE(engine.checkLabelFlag(110));
    auto events = bridge.callsTo("sendEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<std::string>(events[0].args[1]), "CLEAR");
    // The armed entry has neither text nor photo: the notice has no sender.
    auto notices = notificationTexts();
    EXPECT_NE(std::find(notices.begin(), notices.end(), "You've got a message|0|Tutorial|5"), notices.end());
    // Flag 20 opens tom (any of) but not ann (all of 20 and 21).
    // tom comes later in the same pass and gets its first entry, which makes it a friend.
    EXPECT_EQ(privateIds(*engine.getAvatar("tom")), (std::vector<int> { 0 }));
    EXPECT_FALSE(engine.getAvatar("tom")->pending);
    EXPECT_TRUE(engine.getAvatar("tom")->isFriend);
    EXPECT_EQ(engine.getAvatar("ann")->nextmsgid, -1);
    EXPECT_TRUE(engine.getAvatar("ann")->pending);

    run(engine, 2);
    EXPECT_EQ(tutorial.newsfeed.back()->dispaid, "") << "a display character must be a known one";

    // Every setting of flag 110 reports the clear again.
    bridge.clear();
    engine.setLabelFlag(110);
    EXPECT_EQ(bridge.countOf("sendEvent"), 1u);
    // A number beyond the flag table is ignored and keeps reading as unset, which is also why the
    // gate on flag 500 stays closed.
    engine.setLabelFlag(0);
    engine.setLabelFlag(500);
    EXPECT_FALSE(engine.checkLabelFlag(500));
}

TEST_F(Progression, FriendsByLoginAcceptanceAndTheTutorialSwitch)
{
    writeList({ "Tutorial", "a1", "a2", "b" });
    writeScenario("Tutorial", R"("cidx":1)", R"([{"idx":0,"message":"t","end":1}])");
    writeScenario("a1", R"("cidx":7)", R"([{"idx":0,"message":"a1","end":1}])");
    writeScenario("a2", R"("cidx":7)", R"([{"idx":0,"message":"a2","end":1}])");
    writeScenario("b", R"("cidx":8)", R"([{"idx":0,"message":"b","end":1}])");
    LmSenario& engine = start();
    // becomeFriend below takes a position in this list, so its size and order matter: 3 is "b",
    // and 99 lies outside.
    ASSERT_EQ(_friends_.size(), 4u);

    // Login: the character is started, and the last character with its number becomes a friend too.
    engine.addFriend("a1");
    EXPECT_TRUE(engine.getAvatar("a1")->isFriend);
    EXPECT_EQ(engine.getAvatar("a1")->nextmsgid, 0);
    EXPECT_TRUE(engine.getAvatar("a2")->isFriend);
    EXPECT_FALSE(engine.getAvatar("a2")->pending);
    EXPECT_EQ(engine.getAvatar("a2")->nextmsgid, -1);

    // Set by hand, since no open check ran here to raise it; accepting the request must bring it
    // back to 0.
    _pendingNum_ = 1;
    engine.becomeFriend(3);
    EXPECT_TRUE(engine.getAvatar("b")->isFriend);
    EXPECT_EQ(engine.getAvatar("b")->nextmsgid, 0);
    EXPECT_EQ(_pendingNum_, 0);
    // A position outside the list must simply return.
    engine.becomeFriend(99);

    // Only the tutorial answers to flag 120; for "b" the result stays false with the flag set.
    EXPECT_FALSE(engine.checkDisableScenario("Tutorial"));
    engine.setLabelFlag(120);
    EXPECT_TRUE(engine.checkDisableScenario("Tutorial"));
    EXPECT_FALSE(engine.checkDisableScenario("b"));
}

TEST_F(Progression, AnOpenChatReadsItsMessagesAtOnce)
{
    writeMira("", R"([{"idx":0,"message":"one"},{"idx":1,"message":"two","end":1}])");
    LmSenario& engine = start();
    engine.startScenario("mira");
    _personalId_ = "mira";
    // Both the scene and the character must match for a message to count as read on arrival. The
    // second half changes only the scene, and the next message stays unread and raises _msgNum_.
    _nowscene_ = static_cast<int>(SceneIndexType::Personal);
    clock.advance(3);
    engine.checkAndAdvancedScenario();
    EXPECT_TRUE(mira(engine).newsfeed[0]->isRead);
    EXPECT_EQ(mira(engine).newsfeed[0]->readTime, kStart + 3);
    // The entry was due at the start and delivered three seconds later: posttime keeps the due
    // time, readTime the moment of the check.
    EXPECT_EQ(mira(engine).newsfeed[0]->posttime, kStart);
    EXPECT_EQ(_msgNum_, 0);
    _nowscene_ = static_cast<int>(SceneIndexType::Wall);
    engine.checkAndAdvancedScenario();
    EXPECT_FALSE(mira(engine).newsfeed[1]->isRead);
    EXPECT_EQ(_msgNum_, 1);
}

TEST_F(Progression, ChangedCharactersAreReportedByIdAndContentCyclesEnd)
{
    writeList({ "a", "b", "c" });
    // a and b re-check each other on every delivery; the chain must still end.
    writeScenario("a", "", R"([{"idx":0,"message":"a0","labelno":30,"chkids":["b","a"]},{"idx":1,"message":"a1","end":1}])");
    writeScenario("b", "", R"([{"idx":0,"message":"b0","labelno":31,"chkids":["a"]},{"idx":1,"message":"b1","end":1}])");
    writeScenario("c", "", R"([{"idx":0,"message":"c0","end":1}])");
    LmSenario& engine = start();
    engine.startScenario("a");
    engine.startScenario("b");
    // Each changed character is reported once, in list order, although a and b are also reached
    // through each other's "chkids". c was not started, so it is not reported.
    RefPtr<Array> changed = engine.checkAndAdvancedScenarioRetUpdateAids();
    std::vector<std::string> ids;
    for (const auto& id : *changed)
        ids.push_back(objectCast<String>(id.get())->value());
    EXPECT_EQ(ids, (std::vector<std::string> { "a", "b" }));
    run(engine, 3);
    // The mutual checks must not deliver anything twice: both feeds hold 0 and 1 once each.
    EXPECT_EQ(privateIds(*engine.getAvatar("a")), (std::vector<int> { 0, 1 }));
    EXPECT_EQ(privateIds(*engine.getAvatar("b")), (std::vector<int> { 0, 1 }));
    EXPECT_TRUE(privateIds(*engine.getAvatar("c")).empty());
}

} // namespace
} // namespace qh::test
