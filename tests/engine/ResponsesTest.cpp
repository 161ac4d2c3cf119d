/*
 * Plays short JSON scenarios through the engine and checks how a player's answer, choice or hint
 * request moves the story. The tests write a scenario for mira, let the engine deliver its first
 * entry, then call an input method and read the entry's fields and the channel's next id and time.
 * Private messages use nextmsgid and nextposttime, wall posts nextwallid and nextwalltime. The
 * wall and the notices are globals shared with the engine, and a test clock makes delays exact to
 * the second.
 */
#include "StoryTestSupport.h"

namespace qh::test {
namespace {

class Responses : public StoryTest {
protected:
    // The list and both scenarios are written before start(). The one advance at the end delivers
    // mira's first entry, so a test can use index 0 of her newsfeed or of the wall without running
    // the clock.
    LmSenario& startWith(const std::string& body)
    {
        writeList({ "mira", "tom" });
        writeScenario("mira", R"("cidx":101)", body);
        writeScenario("tom", R"("cidx":102)", R"([{"idx":0,"message":"tom","end":1}])");
        LmSenario& engine = start();
        engine.startScenario("mira");
        engine.checkAndAdvancedScenario();
        return engine;
    }
    LmAvatar& mira(LmSenario& engine) { return *engine.getAvatar("mira"); }
};

// The %d becomes dinputnum. A right answer leads to the label in dilabel, a wrong one to dilabel2,
// both after dintime seconds. Message 1 is a decoy: it would arrive if the engine went on by id
// instead of by label.
constexpr const char* kRiddle = R"([
    {"idx":0,"message":"What lights the harbour?","label":"Tutorial_2","dinput":["lantern"],"dinputnum":%d,
     "dilabel":"right","dilabel2":"wrong","dintime":30},
    {"idx":1,"message":"next by id","end":1},
    {"idx":2,"label":"right","message":"Correct!","end":1},
    {"idx":3,"label":"wrong","message":"No...","end":1}])";

std::string riddle(int attempts)
{
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, kRiddle, attempts);
    return buffer;
}

// The typed texts are given in order and the last one must close the entry. The field following is
// the idx of the message that comes next.
struct AttemptCase {
    int attempts;
    std::vector<std::string> typed;
    int following;
    bool correct;
};

class Attempts : public Responses, public testing::WithParamInterface<AttemptCase> { };

TEST_P(Attempts, WrongAnswersReopenUntilTheAttemptsRunOut)
{
    const AttemptCase& c = GetParam();
    LmSenario& engine = startWith(riddle(c.attempts));
    LmNewsFeed& asked = *mira(engine).newsfeed.at(0);
    ASSERT_EQ(_notifications_.size(), 1u);
    for (size_t i = 0; i < c.typed.size(); ++i) {
        clock.advance(10);
        engine.inputPesonalComment("mira", c.typed[i]);
        // Only the last text closes the riddle. Until then nextmsgid stays 0, the idx of the
        // riddle itself, so nothing new is scheduled.
        bool last = i + 1 == c.typed.size();
        EXPECT_EQ(asked.isAnswered, last) << "after answer " << i;
        EXPECT_EQ(mira(engine).nextmsgid, last ? c.following : 0) << "after answer " << i;
    }
    EXPECT_EQ(asked.isCorrect, c.correct);
    EXPECT_EQ(asked.inputs(), c.typed);
    // The entry keeps the time of the first answer, and later input times are seconds since then.
    // Three answers at 10, 20 and 30 give "0", "10" and "20", so the last is 10 * (3 - 1).
    EXPECT_EQ(asked.selecttime, kStart + 10);
    EXPECT_EQ(asked.inputTimes().back(), std::to_string(10 * (c.typed.size() - 1)));
    EXPECT_EQ(mira(engine).nextposttime, clock.now() + 30) << "the answer's delay";
    EXPECT_TRUE(_notifications_.empty()) << "the answered entry's notice goes";
    EXPECT_EQ(_tutorialProgress_, 7);
    // Repeated input on a closed entry changes nothing.
    engine.inputPesonalComment("mira", "lantern");
    EXPECT_EQ(asked.inputs().size(), c.typed.size());
    run(engine, 30);
    EXPECT_EQ(mira(engine).newsfeed.back()->idx, c.following);
}

// With 3 attempts the third wrong text closes the riddle and leads to message 3; with 0 the first
// one does. "LANTERN" matches although its case differs. With -1 there is no limit: three wrong
// texts leave the riddle open and the fourth, right one leads to message 2.
INSTANTIATE_TEST_SUITE_P(Responses, Attempts,
    testing::Values(AttemptCase { 3, { "lamp", "torch", "candle" }, 3, false }, AttemptCase { 0, { "lamp" }, 3, false },
        AttemptCase { 3, { "lamp", "LANTERN" }, 2, true }, AttemptCase { -1, { "a", "b", "c", "lantern" }, 2, true }));

TEST_F(Responses, AnswersOnWaitingAndStoppingMessages)
{
    LmSenario& engine = startWith(R"([
        {"idx":0,"message":"just chatting","wait":20,"dinput":["x"]},
        {"idx":1,"message":"a stop","stop":1,"dinput":["x"]},
        {"idx":2,"message":"never"}])");
    // The text is not in dinput, yet it closes the entry, because the wait of 20 has already
    // scheduled message 1.
    engine.inputPesonalComment("mira", "hello");
    LmNewsFeed& chat = *mira(engine).newsfeed.at(0);
    EXPECT_TRUE(chat.isAnswered);
    EXPECT_EQ(mira(engine).nextmsgid, 1) << "with a wait the text is only a comment";
    run(engine, 20);
    ASSERT_EQ(mira(engine).newsfeed.size(), 2u);
    engine.inputPesonalComment("mira", "x");
    EXPECT_EQ(mira(engine).nextmsgid, -1) << "an answer on a stop disarms the channel";
    run(engine, 100);
    EXPECT_EQ(mira(engine).newsfeed.size(), 2u);
}

TEST_F(Responses, AnsweredWallPostsMoveToTheTopOfTheWall)
{
    LmSenario& engine = startWith(R"([
        {"idx":0,"wall":1,"message":"riddle post","dinput":["lantern"],"dilabel":"after"},
        {"idx":1,"wall":1,"message":"other post","end":1},
        {"idx":2,"wall":1,"label":"after","message":"solved","end":1}])");
    // Delivers the second post now, so that the riddle is no longer at the top and its move can be
    // seen.
    engine.applyNextScenario("mira", 1);
    ASSERT_EQ(wallIds(), (std::vector<std::string> { "mira:0", "mira:1" }));
    // Values other than 0 show that the answer sends the view back to the first page and the top.
    _wallpage_ = 3;
    _wallScrollOffset_ = 120;
    engine.inputProfileFeedComment(0, "lantern");
    EXPECT_TRUE(_isWallMax_);
    EXPECT_EQ(wallIds(), (std::vector<std::string> { "mira:1", "mira:0" }));
    // The two posts held sort numbers 0 and 1. The answered one takes the next number, 2, which
    // leaves srtmx at 3.
    EXPECT_EQ(_newsfeeds_.back()->srt, 2);
    EXPECT_EQ(engine.srtmx, 3);
    EXPECT_EQ(_wallpage_, 0);
    EXPECT_EQ(_wallScrollOffset_, 0);
    EXPECT_EQ(mira(engine).nextwallid, 2);
    // Out of range rows and indices do nothing.
    engine.inputProfileFeedComment(7, "x");
    engine.inputFeedComment(-1, "x");
    engine.selectFeedComment(3, 0);
    engine.updateHintProfile(-2);
}

TEST_F(Responses, AChoiceFollowsItsLabelsOnBothChannels)
{
    LmSenario& engine = startWith(R"([
        {"idx":0,"message":"Where to?","label":"tutorial_progress1","select":[
            {"reply":"stay"},
            {"reply":"go","label":"p2","time":15,"label2":"w1","time2":40,"point":5,"point_target":"tom"}]},
        {"idx":1,"message":"next by id","end":1},
        {"idx":2,"label":"p2","message":"private branch","end":1},
        {"idx":3,"label":"w1","wall":1,"message":"wall branch","end":1}])");
    clock.advance(4);
    engine.selectPesonalComment("mira", 1);
    LmNewsFeed& asked = *mira(engine).newsfeed.at(0);
    EXPECT_EQ(asked.selectIndex, 1);
    EXPECT_TRUE(asked.isAnswered);
    EXPECT_EQ(asked.selecttime, kStart + 4);
    // The points go to the option's point_target, tom, not to mira, who asked.
    EXPECT_EQ(engine.getAvatar("tom")->mparam, 5);
    EXPECT_EQ(_tutorialProgress_, 2);
    EXPECT_EQ(mira(engine).nextmsgid, 2);
    // Both delays count from the choice at second 4: 4 + 15 = 19 for the private branch and 4 + 40
    // = 44 for the wall. The run of 40 seconds below ends exactly at 44.
    EXPECT_EQ(mira(engine).nextposttime, kStart + 19);
    EXPECT_EQ(mira(engine).nextwallid, 3);
    EXPECT_EQ(mira(engine).nextwalltime, kStart + 44);
    engine.selectPesonalComment("mira", 0);
    EXPECT_EQ(asked.selectIndex, 1) << "a double tap cannot answer twice";
    run(engine, 40);
    EXPECT_EQ(privateIds(mira(engine)), (std::vector<int> { 0, 2 }));
    EXPECT_EQ(wallIds(), (std::vector<std::string> { "mira:3" }));
}

TEST_F(Responses, ChoicesThatScheduleNothing)
{
    LmSenario& engine = startWith(R"([
        {"idx":0,"message":"waits anyway","wait":30,"select":[{"reply":"a","label":"x"}]},
        {"idx":1,"message":"bad label","select":[{"reply":"a","label":"missing"}]},
        {"idx":2,"message":"never"}])");
    // Label "x" matches no message, but the wait of 30 has already scheduled message 1, so the
    // label is not needed.
    engine.selectPesonalComment("mira", 0);
    EXPECT_EQ(mira(engine).newsfeed[0]->selectIndex, 0);
    EXPECT_EQ(mira(engine).nextmsgid, 1) << "the choice is recorded; the wait continues the story";
    run(engine, 30);
    ASSERT_EQ(mira(engine).newsfeed.size(), 2u);
    size_t notices = _notifications_.size();
    engine.selectPesonalComment("mira", 5);
    EXPECT_FALSE(mira(engine).newsfeed[1]->isAnswered) << "an option that does not exist does nothing";
    engine.selectPesonalComment("mira", 0);
    EXPECT_TRUE(mira(engine).newsfeed[1]->isAnswered);
    EXPECT_EQ(_notifications_.size(), notices) << "a missing following message stops before the notice goes";
    EXPECT_EQ(mira(engine).nextmsgid, 1);
}

TEST_F(Responses, WallHintsReopenThePostUntilTheHintsRunOut)
{
    LmSenario& engine = startWith(R"([
        {"idx":0,"wall":1,"message":"riddle","dinput":["x"],"gaya":[["c","h1",0,101],["c","h2",0,102],["c","h3",0,103],["c","plain",0,0]]},
        {"idx":1,"message":"after","end":1}])");
    LmNewsFeed& post = *_newsfeeds_.at(0);
    // Three of the four gaya rows end in a number other than 0. The first three requests leave the
    // post open and the fourth closes it.
    for (int request = 1; request <= 4; ++request) {
        clock.advance(5);
        engine.updateHintProfile(0);
        EXPECT_EQ(post.hintNum, request);
        EXPECT_EQ(post.isAnswered, request == 4) << "request " << request;
    }
    EXPECT_EQ(post.selecttime, kStart + 5);
    EXPECT_EQ(post.hintTimes(), (std::vector<std::string> { "0", "5", "10", "15" }));
    engine.updateHintProfile(0);
    EXPECT_EQ(post.hintNum, 4) << "a closed post takes no more hints";
    // "x" is the right answer, but the post is closed by now and does not even record it.
    engine.inputProfileFeedComment(0, "x");
    EXPECT_TRUE(post.inputs().empty());
}

TEST_F(Responses, ChatHintsWalkTheGroupAndAlternateTheLastTwo)
{
    LmSenario& engine = startWith(R"([
        {"idx":0,"message":"riddle","hint":"g","wait":0,"dinput":["x"]},
        {"idx":10,"message":"hint A","hintid":"g","end":1},
        {"idx":11,"message":"hint B","hintid":"g","end":1},
        {"idx":12,"message":"hint C","hintid":"g","end":1}])");
    // Holds a reference of its own, since the hints delivered below make the newsfeed grow while
    // this entry is still used.
    RefPtr<LmNewsFeed> asked = mira(engine).newsfeed.at(0);
    std::vector<int> sent;
    for (int i = 0; i < 5; ++i) {
        clock.advance(7);
        engine.updateHint(*asked);
        sent.push_back(mira(engine).nextmsgid);
        // Delivers the scheduled hint before the next request. Once the group is used up at 12,
        // requests go back and forth between its last two messages, 11 and 12.
        engine.checkAndAdvancedScenario();
    }
    EXPECT_EQ(sent, (std::vector<int> { 10, 11, 12, 11, 12 }));
    EXPECT_EQ(asked->isHintEnd, 1);
    EXPECT_FALSE(asked->isAnswered);
    EXPECT_EQ(asked->inputTimes(), (std::vector<std::string> { "0", "7", "14", "21", "28" }));
    EXPECT_EQ(engine.messageList().size(), 1u) << "hints stay out of the message list";

    // updateHintPersonal works on the newest entry: here a hint, which has no group of its own.
    size_t before = mira(engine).newsfeed.size();
    engine.updateHintPersonal("mira");
    run(engine, 5);
    EXPECT_EQ(mira(engine).newsfeed.size(), before);
}

TEST_F(Responses, AChatHintWithASingleHintMessageDoesNothing)
{
    LmSenario& engine = startWith(R"([
        {"idx":0,"message":"riddle","hint":"g","dinput":["x"]},
        {"idx":10,"message":"only hint","hintid":"g","end":1}])");
    engine.updateHintPersonal("mira");
    // Alternating needs two hints, so a group of one neither marks the hints as ended nor
    // schedules message 10.
    EXPECT_EQ(mira(engine).newsfeed[0]->isHintEnd, 0);
    EXPECT_EQ(mira(engine).nextmsgid, 0);
}

} // namespace
} // namespace qh::test
