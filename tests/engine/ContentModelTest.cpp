/*
 * Tests how story content is read, kept and questioned. The model tests hand a JSON text to
 * avatarFrom(), which parses it and builds an LmAvatar through a ContentReader, and then look at
 * the fields, messages and lookups that came out. The reader replaces a value of the wrong type by
 * a default and counts it; finish() reports the count in one log line. The answer tests add a
 * player name, a clock and a text conversion on the bridge. The loading tests write whole files
 * and restart the engine to see which characters remain, and countString() is compared with a
 * plain reference walk.
 */
#include "StoryTestSupport.h"

#include "engine/ContentPool.h"
#include "engine/ContentReader.h"
#include "engine/CountString.h"
#include "engine/LmAvatar.h"
#include "platform/json/Document.h"

namespace qh::test {
namespace {

// The parsed document goes out of scope with this function while the avatar lives on in the test,
// so texts read from the avatar later must not depend on it.
RefPtr<LmAvatar> avatarFrom(const std::string& text, ContentReader* readerOut = nullptr)
{
    json::Document document = json::Document::parse(text);
    // EXPECT_TRUE rather than ASSERT_TRUE, because GoogleTest's ASSERT macros return without a
    // value and do not compile in a function that returns one.
    EXPECT_TRUE(document.ok()) << text;
    ContentReader reader("test.scro");
    auto avatar = makeRef<LmAvatar>(document.root(), reader);
    if (readerOut)
        *readerOut = reader;
    return avatar;
}

TEST(CountString, CountsLineBreaksTheWayTheLayoutsExpect)
{
    // A break directly behind a counted one adds nothing, and a break at the very end is taken off
    // again, so "a\nb\n" gives 2 - 1 = 1. The empty text gives -1, a value that callers have to
    // expect; walkedCount() below shows where it comes from.
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        { "a\nb", 1 },
        { "a\nb\n", 1 },
        { "a\n\nb", 1 },
        { "ab", 0 },
        { "", -1 },
        { "a\nb\nc", 2 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(countString(c.text, 0, "\n"), c.expected) << "text: " << testing::PrintToString(c.text);
}

TEST(ContentModel, ProfileDefaultsAndTheFirstEntrysDelay)
{
    auto wallFirst = avatarFrom(R"({"profile":{"scenario":"mira","wait":30},"body":[{"idx":0,"wall":false},{"idx":1}]})");
    // The profile gives just scenario and wait, so the values checked from here to nextwallid are
    // the defaults of absent members.
    EXPECT_EQ(wallFirst->rarity, 1);
    EXPECT_EQ(wallFirst->cidx, 0);
    EXPECT_EQ(wallFirst->chf, 1);
    EXPECT_EQ(wallFirst->fg, (std::array<int32_t, 3> { 0, 0, 0 }));
    EXPECT_TRUE(wallFirst->pending);
    EXPECT_TRUE(wallFirst->isNew);
    EXPECT_FALSE(wallFirst->isFriend);
    EXPECT_EQ(wallFirst->lastmsgid, -1);
    EXPECT_EQ(wallFirst->nextwallid, -1);
    // "wall": false still makes a wall post: presence counts.
    EXPECT_TRUE(wallFirst->messages[0]->wall);
    // The profile's wait of 30 goes to the timer that fits the first message: nextwalltime for a
    // wall post, nextposttime otherwise. The other timer stays 0.
    EXPECT_EQ(wallFirst->nextwalltime, 30);
    EXPECT_EQ(wallFirst->nextposttime, 0);

    auto privateFirst = avatarFrom(R"({"profile":{"wait":30,"fg":[5,6,7,8]},"body":[{"idx":0}]})");
    EXPECT_EQ(privateFirst->nextposttime, 30);
    EXPECT_EQ(privateFirst->nextwalltime, 0);
    // Three values are kept, so the 8 is dropped and does not count as a flag below.
    EXPECT_EQ(privateFirst->fg, (std::array<int32_t, 3> { 5, 6, 7 }));
    EXPECT_TRUE(privateFirst->isExistFlag(7));
    EXPECT_FALSE(privateFirst->isExistFlag(8));

    auto noWait = avatarFrom(R"({"profile":{"wait":0},"body":[{"idx":0}]})");
    EXPECT_EQ(noWait->nextposttime, 0);
    EXPECT_EQ(noWait->nextwalltime, 0);
}

TEST(ContentModel, LookupsByIdLabelAndHintGroup)
{
    auto avatar = avatarFrom(R"({"profile":{},"body":[
        {"idx":0,"label":"start","message":"first"},
        {"label":"orphan"},
        {"idx":2,"label":"start","message":"second","hintid":"h"},
        {"idx":3,"hintid":"h"},
        {"idx":2,"message":"duplicate id"}]})");
    // Two messages carry id 2, and the lookup returns the earlier one in the body. The label
    // "start" is also used twice and follows the same rule.
    ASSERT_NE(avatar->getMessage(2), nullptr);
    EXPECT_EQ(avatar->getMessage(2)->message, "second");
    EXPECT_EQ(avatar->getMessageByLabel("start")->message, "first");
    // Labels are compared with their case, so "Start" does not find "start".
    EXPECT_EQ(avatar->getMessageByLabel("Start"), nullptr);
    // A message without "idx" has id -1 and is reachable only by label.
    EXPECT_EQ(avatar->getMessage(-1), nullptr);
    EXPECT_EQ(avatar->getMessageByLabel("orphan")->idx, -1);
    // The group comes back in body order, and an unknown group gives an empty list.
    auto hints = avatar->findHintMessage("h");
    ASSERT_EQ(hints.size(), 2u);
    EXPECT_EQ(hints[0]->idx, 2);
    EXPECT_EQ(hints[1]->idx, 3);
    EXPECT_TRUE(avatar->findHintMessage("none").empty());
}

TEST(ContentModel, AvatarTypeFollowsTheCharacterNumber)
{
    // From 100 to 399 the type is the number of full hundreds: 199 gives 1 and 200 gives 2.
    // Numbers below 100, negative ones and those from 400 on give 0, so each border is tested on
    // both sides.
    struct Case {
        int cidx;
        int type;
    } cases[] = { { 0, 0 }, { 99, 0 }, { 100, 1 }, { 199, 1 }, { 200, 2 }, { 299, 2 }, { 300, 3 }, { 399, 3 }, { 400, 0 }, { -100, 0 } };
    for (const auto& c : cases) {
        auto avatar = avatarFrom(R"({"profile":{"cidx":)" + std::to_string(c.cidx) + R"(},"body":[]})");
        EXPECT_EQ(avatar->getAvatarType(), c.type) << "cidx " << c.cidx;
    }
}

TEST(ContentModel, MessageMembersAndConditionalReads)
{
    auto avatar = avatarFrom(R"({"profile":{},"body":[
        {"idx":0,"message":"a\nb","event":["mparam","gt",3],"like":[1,10,25,4],"e_point":0,"e_point_target":"x",
         "dilabel":"ignored","dintime":9,"lfgcon":2,"lfg":[4,5,6,7],"chkids":["b",3,"c"],"end":null,"stop":1},
        {"idx":1,"event":["other","lt",-2],"dinput":["One",""],"dilabel":"ok","dilabel2":"no","dintime":60,"e_point":2,"e_point_target":"x",
         "select":[{"reply":"yes\nplease","point":0,"point_target":"x","time2":5},{"reply":"no","disprep":"Nope","point":1,"point_target":"y","label2":"side","time2":7}],
         "gaya":[["c1","t1",5,1],["c2","t2",6,2,9],["c3"],"junk"]}]})");
    const LmMessage& m0 = *avatar->messages[0];
    EXPECT_TRUE(m0.hasEvent);
    // "mparam" selects EventMessage. The second message names "other" and gets EventBoth, and its
    // "lt" turns eventAtLeast off where "gt" turns it on.
    EXPECT_EQ(m0.eventParam, LmMessage::EventMessage);
    EXPECT_TRUE(m0.eventAtLeast);
    EXPECT_EQ(m0.eventValue(), 3);
    EXPECT_EQ(m0.likeA(), 1);
    EXPECT_EQ(m0.likeB(), 10);
    // The distance from the second to the third value of "like": 25 - 10 = 15.
    EXPECT_EQ(m0.likeSpan(), 15);
    EXPECT_EQ(m0.likeD(), 4);
    EXPECT_EQ(m0.e_point_target(), "") << "read only when e_point is not 0";
    EXPECT_EQ(m0.dilabel(), "") << "read only with dinput";
    EXPECT_EQ(m0.dintime(), 0);
    EXPECT_EQ(m0.lfg(), (std::array<int32_t, 3> { 4, 5, 6 }));
    ASSERT_TRUE(m0.chkids().present());
    // The number 3 between the two texts is not an id and is left out, so the list closes up to
    // two entries.
    EXPECT_EQ(std::vector<std::string_view>(m0.chkids().begin(), m0.chkids().end()), (std::vector<std::string_view> { "b", "c" }));
    EXPECT_EQ(m0.lineCount(), 1);
    EXPECT_FALSE(m0.end) << "a null member counts as absent";
    EXPECT_TRUE(m0.stop);
    EXPECT_FALSE(m0.hasSelect());
    EXPECT_FALSE(m0.hasGaya());
    EXPECT_TRUE(m0.dinput().empty());

    const LmMessage& m1 = *avatar->messages[1];
    EXPECT_EQ(m1.eventParam, LmMessage::EventBoth);
    EXPECT_FALSE(m1.eventAtLeast);
    EXPECT_EQ(m1.dilabel(), "ok");
    EXPECT_EQ(m1.dilabel2(), "no");
    EXPECT_EQ(m1.dintime(), 60);
    EXPECT_EQ(m1.e_point_target(), "x");
    ASSERT_TRUE(m1.hasSelect());
    const LmMessageSelect& yes = m1.select()[0];
    EXPECT_EQ(yes.point_target, "") << "read only when point is not 0";
    EXPECT_EQ(yes.label2, "");
    EXPECT_EQ(yes.time2, 0) << "time2 is read only with label2";
    EXPECT_EQ(yes.lineCount(), 1);
    // Without "disprep" the reply itself is shown. The second choice has one, so shownText() gives
    // "Nope" there.
    EXPECT_EQ(yes.shownText(), "yes\nplease");
    const LmMessageSelect& no = m1.select()[1];
    EXPECT_EQ(no.point_target, "y");
    EXPECT_EQ(no.label2, "side");
    EXPECT_EQ(no.time2, 7);
    EXPECT_EQ(no.shownText(), "Nope");
    ASSERT_TRUE(m1.hasGaya());
    ASSERT_EQ(m1.gaya().size(), 3u) << "a crowd comment that is not an array is skipped";
    // Missing trailing values read as 0 or as an empty text: the first comment has no fifth value,
    // and the third has nothing after "c3".
    EXPECT_EQ(m1.gaya()[0].extra, 0);
    EXPECT_EQ(m1.gaya()[1].extra, 9);
    EXPECT_EQ(m1.gaya()[2].text, "");
    EXPECT_EQ(m1.gaya()[2].kind, 0);
}

// Texts keep their length in front of their bytes in one to three bytes; long texts and records
// spill into further blocks, also after the pool gave its unused pages back.
TEST(ContentModel, TextsAndRecordsOfEverySizeSurviveThePool)
{
    auto pool = ContentPool::create(100);
    std::vector<std::pair<std::string, ContentText>> stored;
    // The lengths lie on both sides of 128 and 16384, where a length kept in seven bits per byte
    // needs one more byte. The largest go past 65536 bytes.
    for (size_t length : { 1, 127, 128, 300, 16383, 16384, 70000, 200000 }) {
        std::string text(length, 'a');
        // A mark at every 97th byte, with a letter that changes along the text, makes a shifted or
        // wrongly joined copy compare as different.
        for (size_t i = 0; i < length; i += 97)
            text[i] = static_cast<char>('b' + i % 20);
        stored.emplace_back(text, pool->store(text));
        if (length == 300)
            pool->shrinkToFit();
    }
    EXPECT_TRUE(pool->store("").empty());
    // Room is asked for three records and two are made, so finish() has to give a list of 2, not
    // 3.
    auto list = pool->list<LmMessageGaya>(3);
    list.construct().kind = 7;
    list.construct().kind = 8;
    ContentList<LmMessageGaya> comments = list.finish();
    // Shrinking again, now with a record list in the pool, must leave the views and records handed
    // out before it readable.
    pool->shrinkToFit();
    for (const auto& [text, kept] : stored)
        EXPECT_TRUE(kept.view() == text) << "a text of " << text.size() << " bytes";
    ASSERT_EQ(comments.size(), 2u);
    EXPECT_EQ(comments[1].kind, 8);
    // The records follow texts of odd and even lengths in the same pool, so their start must be
    // aligned and not simply continue after the last byte.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(comments.begin()) % alignof(LmMessageGaya), 0u);

    // A long message stands in front of small members, which must still be found behind it. "hint"
    // and "dinput" are given twice to see which value is kept.
    auto avatar = avatarFrom(R"({"profile":{},"body":[{"idx":0,"message":")" + std::string(150000, 'x') + R"(","nextto":"b","gaya":[],"hint":"h","hint":"",
        "dinput":["x"],"dilabel":"d","dinput":7}]})");
    EXPECT_EQ(avatar->messages[0]->message.size(), 150000u);
    EXPECT_EQ(avatar->messages[0]->nextto(), "b");
    EXPECT_TRUE(avatar->messages[0]->hasGaya()) << "an empty list is present";
    EXPECT_FALSE(avatar->messages[0]->hasSelect());
    EXPECT_EQ(avatar->messages[0]->hint(), "") << "a repeated member: the last one wins";
    EXPECT_TRUE(avatar->messages[0]->dinput().empty());
    EXPECT_EQ(avatar->messages[0]->dilabel(), "") << "the last \"dinput\" is not a list";
}

TEST(ContentModel, InvisibleMessages)
{
    // A message with "wait" or "end" is invisible as long as it has neither text nor photo. The
    // empty message has nothing to show either, but without one of those two members it does not
    // count as invisible.
    struct Case {
        const char* json;
        bool invisible;
    } cases[] = {
        { R"({"wait":5})", true },
        { R"({"end":1})", true },
        { R"({})", false },
        { R"({"wait":5,"photo":"p.png"})", false },
        { R"({"end":1,"message":"x"})", false },
    };
    for (const auto& c : cases) {
        auto avatar = avatarFrom(std::string(R"({"profile":{},"body":[)") + c.json + "]}");
        EXPECT_EQ(avatar->messages[0]->isInvisible(), c.invisible) << c.json;
    }
}

TEST(ContentModel, WrongTypesReadAsDefaultsWithOneLogLine)
{
    std::vector<std::string> lines;
    LogSink previous = setLogSink([&](std::string_view line) { lines.emplace_back(line); });
    ContentReader reader("broken.scro");
    {
        // Eight values have the wrong type: name, cidx and fg in the profile, idx, message, wait
        // and select in the first entry, and the 17 that stands where a message should be.
        json::Document document = json::Document::parse(
            R"({"profile":{"name":7,"cidx":"12","fg":"1"},"body":[{"idx":"5","message":["x"],"wait":"30","select":{"reply":"a"}},17]})");
        ASSERT_TRUE(document.ok());
        auto avatar = makeRef<LmAvatar>(document.root(), reader);
        // The 17 still takes a place in the list, so later messages would keep their index.
        ASSERT_EQ(avatar->messages.size(), 2u) << "positions in the body are kept";
        EXPECT_EQ(avatar->name, "");
        EXPECT_EQ(avatar->cidx, 0);
        EXPECT_EQ(avatar->messages[0]->idx, -1);
        EXPECT_EQ(avatar->messages[0]->message, "");
        EXPECT_EQ(avatar->messages[0]->wait, 0);
        EXPECT_FALSE(avatar->messages[0]->hasSelect());
        // finish() turns the counted problems into the one log line. The second reader below is
        // not finished and adds none, which the size of lines confirms.
        reader.finish();
    }
    {
        json::Document document = json::Document::parse(R"(["not", "an", "object"])");
        ContentReader other("array.scro");
        auto avatar = makeRef<LmAvatar>(document.root(), other);
        EXPECT_TRUE(avatar->messages.empty());
        EXPECT_GT(other.problems(), 0);
    }
    setLogSink(previous);
    EXPECT_EQ(reader.problems(), 8);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("broken.scro"), std::string::npos);
}

class AnswerCheck : public StoryTest { };

TEST_F(AnswerCheck, EveryModeAgainstTypedTexts)
{
    // Mode 4 compares with this name. Its first word is in full-width letters, so the typed "mira"
    // matches it only after both sides have been converted.
    _savedataProfile_ = Dictionary::create();
    _savedataProfile_->setString("player_name", "Ｍｉｒａ Holt the Lighthouse Keeper");
    // 21 May, local time (UTC in tests).
    clock.set(1716292800);
    // The modes are not in the order of the messages: the cases below name a position in this
    // body, and the message's dinputcon gives the mode.
    auto avatar = avatarFrom(R"({"profile":{},"body":[
        {"idx":0,"dinputcon":0,"dinput":["Lantern","ランタン",""]},
        {"idx":1,"dinputcon":2,"dinput":["abc",""]},
        {"idx":2,"dinputcon":3,"dinput":["anything"]},
        {"idx":3,"dinputcon":4,"dinput":["keeper"]},
        {"idx":4,"dinputcon":1,"dinput":[""]}]})");
    // Mode 0 ignores outer spaces, case, letter width and the kind of kana; mode 2 ignores case
    // but not a leading space. Mode 3 wants today's month and day: 0521 passes and 521 does not,
    // words after the digits are ignored, and a fifth digit makes another number. In mode 4 the
    // first 15 characters of the player's name pass but the first 4 do not, and a listed answer
    // passes too. An empty answer in a list never makes an empty input correct.
    struct Case {
        int message;
        const char* typed;
        bool correct;
    } cases[] = {
        { 0, "lantern", true },
        { 0, "  LANTERN ", true },
        { 0, "ＬＡＮＴＥＲＮ", true },
        { 0, "らんたん", true },
        { 0, "lamp", false },
        { 0, "", false },
        { 1, "ABC", true },
        { 1, " abc", false },
        { 1, "", false },
        { 2, "0521", true },
        { 2, "521", false },
        { 2, "0521th of May", true },
        { 2, "", false },
        { 2, "05210", false },
        { 2, "99999999999999999999", false },
        { 3, "mira holt the l", true },
        { 3, "Keeper", true },
        { 3, "mira", false },
        { 4, "", false },
        { 4, "x", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(avatar->messages[c.message]->checkSuccess(c.typed), c.correct)
            << "mode " << avatar->messages[c.message]->dinputcon() << ", typed " << testing::PrintToString(c.typed);
}

TEST_F(AnswerCheck, WithoutThePlatformConversionAnswersCompareAsTypedAndNothingByAccident)
{
    MethodTable::instance().unregisterMethod(kBridge, "convertWord", "(Ljava/lang/String;)Ljava/lang/String;");
    auto avatar = avatarFrom(R"({"profile":{},"body":[{"idx":0,"dinput":["lantern"]}]})");
    // Without the conversion two different texts must not both end up empty and so count as equal.
    EXPECT_FALSE(avatar->messages[0]->checkSuccess("wrong"));
    EXPECT_FALSE(avatar->messages[0]->checkSuccess(""));
    // Trimming and ignoring case do not need the platform, so this answer still passes.
    EXPECT_TRUE(avatar->messages[0]->checkSuccess("Lantern "));
    // A platform that answers every conversion with "" still accepts nothing.
    MethodTable::instance().registerMethod(kBridge, "convertWord", "(Ljava/lang/String;)Ljava/lang/String;",
        [](const std::vector<BridgeValue>&) -> BridgeValue { return std::string(); });
    // Here the typed text and the answer both become "", and equal empty texts are refused even
    // though the player typed the right word.
    EXPECT_FALSE(avatar->messages[0]->checkSuccess("lantern"));
}

TEST(ContentModel, HintCountIsTheNumberOfDistinctHintKinds)
{
    std::string comments;
    // These 59 comments have 0 as their fourth value and add no hint. The 103 that follows is
    // number 60 and still counts, while the 104 is number 61 and does not, so the result is 1.
    for (int i = 0; i < 59; ++i)
        comments += R"(["c","t",0,0],)";
    // Positions 60 and 61: only the first 60 comments count.
    comments += R"(["c","t",0,103],["c","t",0,104])";
    auto avatar = avatarFrom(R"({"profile":{},"body":[
        {"idx":0,"gaya":[["c","t",0,101],["c","t",0,101],["c","t",0,102],["c","t",0,200],["c","t",0,201],["c","t",0,100]]},
        {"idx":1},
        {"idx":2,"gaya":[)" + comments + "]}]}");
    // Six comments hold five different fourth values, with 101 twice. Three are counted, so
    // neither a repeat nor a value outside the hint kinds adds to the number.
    EXPECT_EQ(avatar->messages[0]->hintFeedNum(), 3);
    EXPECT_EQ(avatar->messages[1]->hintFeedNum(), 0);
    EXPECT_EQ(avatar->messages[2]->hintFeedNum(), 1);
}

} // namespace
} // namespace qh::test

namespace qh::test {
namespace {

class ScenarioLoading : public StoryTest { };

TEST_F(ScenarioLoading, BrokenFilesCostOneLogLineEachAndNeverTheOthers)
{
    // "good" is listed first and last, with the broken ones between, so both a failure that stops
    // the loading and the handling of a repeated id would show.
    writeList({ "good", "notjson", "missing", "escape", "noid", "typed", "good" });
    writeScenario("good", "", R"([{"idx":0,"message":"hi","end":1}])");
    writeContent("notjson.scro", "{\"profile\": {\"scenario\": \"notjson\"");
    // An id with folder steps could lead a save file out of its folder, so this character is not
    // registered. The look for outside.svd after save() checks the same from the other end.
    writeContent("escape.scro", R"({"profile":{"scenario":"../../outside"},"body":[]})");
    writeContent("noid.scro", R"({"profile":{},"body":[]})");
    writeContent("typed.scro", R"({"profile":{"scenario":"typed","cidx":"9","fg":7},"body":{"idx":0}})");
    LmSenario& engine = start();
    std::vector<std::string> ids;
    for (const auto& avatar : engine.avatarList())
        ids.push_back(avatar->scenario);
    EXPECT_EQ(ids, (std::vector<std::string> { "typed", "good" })) << "a repeated id is registered again, last";
    EXPECT_TRUE(logged("notjson is not JSON"));
    EXPECT_TRUE(logged("escape has an unusable"));
    EXPECT_TRUE(logged("noid has an unusable"));
    EXPECT_TRUE(logged("typed.scro: 3 values of the wrong type"));
    // A listed scenario without a file is passed over without a log line, unlike the files that
    // exist but cannot be used.
    EXPECT_FALSE(logged("missing"));
    // The wrong type of "body" costs the messages but not the character, which is still
    // registered.
    EXPECT_TRUE(engine.getAvatar("typed")->messages.empty());
    engine.save();
    EXPECT_FALSE(std::filesystem::exists(root + "/outside.svd"));
}

TEST_F(ScenarioLoading, AScenarioListThatIsNotAListOfIds)
{
    // A list that is no array gives no characters at all, while an array loses just its bad
    // entries: 5, null and ["x"] are the three reported, and "good" is loaded.
    struct Case {
        const char* list;
        size_t characters;
        const char* log;
    } cases[] = {
        { "not json", 0, "scenario list is not a JSON array" },
        { R"({"good":1})", 0, "scenario list is not a JSON array" },
        { R"(["good", 5, null, ["x"]])", 1, "3 entries that are not ids" },
    };
    writeScenario("good", "", R"([{"idx":0,"message":"hi","end":1}])");
    for (const auto& c : cases) {
        writeContent("scenariolist", c.list);
        // Cleared for each case, because the first two expect the same line and the second would
        // otherwise pass on the first one's.
        logs.clear();
        LmSenario& engine = restart();
        EXPECT_EQ(engine.avatarList().size(), c.characters) << c.list;
        EXPECT_TRUE(logged(c.log)) << c.list;
    }
    // A list in the writable directory comes first.
    std::ofstream(data + "scenariolist") << R"([])";
    // The content folder still lists "good" from the last case, so an empty result shows that the
    // writable list replaced it and was not merged with it.
    EXPECT_TRUE(restart().avatarList().empty());
}

} // namespace
} // namespace qh::test

namespace qh::test {
namespace {

// The walk as the format defines it, step by step on a copy: the reference for the fast count.
int walkedCount(std::string copy, size_t position, const std::string& separator)
{
    int n = 0;
    for (size_t found; (found = copy.find(separator, position)) != std::string::npos; position = found + separator.size()) {
        // In "a\n\nb" the break at 1 is counted and position becomes 2; the next break stands
        // exactly there, so one character is erased and nothing counted. Position still moves on
        // by a whole separator, past the character that slid into the gap, so "a\n\n\nb" counts 1
        // as well.
        if (found == position)
            copy.erase(position, 1);
        else
            ++n;
    }
    // Takes off a separator at the end. It also holds when there is none and the copy is one
    // character shorter than the separator: rfind() gives npos and the unsigned subtraction wraps
    // to the same value, so "" with "\n" counts -1.
    if (copy.rfind(separator) == copy.size() - separator.size())
        --n;
    return n;
}

TEST(CountString, EveryShortTextCountsAsTheWalkDefinesIt)
{
    for (const std::string& separator : { std::string("\n"), std::string("ab") }) {
        // Two letters are enough: one that forms the separator and one that does not, or the two
        // halves of "ab".
        const std::string alphabet = separator.size() == 1 ? "a\n" : "ab";
        for (int length = 0; length <= 9; ++length) {
            // Each bit of the number picks one letter, so every text of the length comes up once:
            // 1 for length 0, 512 for length 9, 1023 for each separator.
            for (int bits = 0; bits < (1 << length); ++bits) {
                std::string text;
                for (int i = 0; i < length; ++i)
                    text += alphabet[(bits >> i) & 1];
                // 20 lies behind the end of every text, and 1 and 3 behind the end of the shorter
                // ones, where nothing is found and just the check of the ending is left.
                for (int start : { 0, 1, 3, 20 })
                    EXPECT_EQ(countString(text, start, separator), walkedCount(text, static_cast<size_t>(start), separator))
                        << testing::PrintToString(text) << " from " << start;
            }
        }
    }
}

} // namespace
} // namespace qh::test
