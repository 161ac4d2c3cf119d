/*
 * Checks how feed entries, avatar progress, notifications and label flags keep and restore their
 * state. The save tests build a record, write it and compare the whole text, so key order,
 * escaping and omitted keys count as much as values. They then read that text or dictionary back
 * and check the fields of the new record. Feed entries have two writers and two readers, and each
 * pair must agree. Shared character ids, the notification counter and the label flags outlive a
 * single object, so their tests compare against a starting count or reset the state around their
 * checks.
 */
#include "StoryTestSupport.h"

#include "engine/ContentReader.h"
#include "engine/LabelFlags.h"
#include "engine/LmAvatar.h"
#include "engine/LmNotification.h"
#include "foundation/DictionaryText.h"
#include "platform/core/String.h"
#include "platform/json/Document.h"

#include <functional>

namespace qh::test {
namespace {

// Turns a dictionary into its saved text, so that one string comparison covers the keys, their
// order and the escaping of values.
std::string textOf(const Dictionary& dictionary)
{
    std::string text;
    outputDictionary(dictionary, text);
    return text;
}

// Parses text that must hold a JSON object: callers dereference the result at once, and the
// expectation here reports a failure without stopping the test. The returned RefPtr is made while
// object still holds the dictionary, so the dictionary outlives this function.
RefPtr<Dictionary> parsed(const std::string& text)
{
    RefPtr<Object> object = JSONObjectWithString(std::string_view(text));
    auto* dictionary = objectCast<Dictionary>(object);
    EXPECT_NE(dictionary, nullptr) << text;
    return RefPtr<Dictionary>(dictionary);
}

TEST(NewsFeedSave, AnswersAndHintsRoundTripWithTheirKeysInOrder)
{
    LmNewsFeed entry("mira", 12, 1700000100, 3, -2, "tom");
    entry.liked = true;
    entry.isAnswered = true;
    entry.selecttime = 1700000200;
    entry.isRead = true;
    entry.readTime = 1700000150;
    // The second input carries quotes, a backslash and a line break. In the saved text the quotes
    // and the backslash are escaped, but the line break stands as it is, so the parser has to
    // accept a raw line break inside a string.
    entry.editInputs() = { "lamp", "say \"hi\"\\\nbye" };
    entry.editInputTimes() = { "0", "42" };
    entry.hintNum = 1;
    entry.editHintTimes() = { "17" };
    entry.isHintEnd = 1;
    entry.isCorrect = true;
    entry.isLatest = true;
    entry.srt = 7;
    auto saved = Dictionary::create();
    entry.makeSaveData(*saved);
    // Numbers are saved as strings. Lists are spread over numbered keys: iptc gives the count 2,
    // then ipts0 and iptt0 hold the first input and its time, ipts1 and iptt1 the second. Changing
    // a key or the order breaks this comparison.
    EXPECT_EQ(textOf(*saved),
        R"({"aid":"mira","idx":"12","posttime":"1700000100","like":"1","select":"-1","selecttime":"1700000200",)"
        R"("readime":"1700000150","dinput":"","as":"1","ta":"1","iptc":"2","ipts0":"lamp","iptt0":"0",)"
        "\"ipts1\":\"say \\\"hi\\\"\\\\\nbye\",\"iptt1\":\"42\","
        R"("wparam":"3","mparam":"-2","_isHintEnd":"1","_hintNum":"1","hintt0":"17","dispaid":"tom","srt":"7"})");

    std::string direct;
    entry.appendSaveText(direct);
    EXPECT_EQ(direct, textOf(*saved)) << "the direct writer writes what the dictionary writer writes";

    // Reads from the text and not from the saved dictionary, so escaping and number conversion are
    // part of the round trip.
    LmNewsFeed restored(*parsed(textOf(*saved)));
    EXPECT_EQ(restored.aid, "mira");
    EXPECT_EQ(restored.idx, 12);
    EXPECT_EQ(restored.posttime, 1700000100);
    EXPECT_TRUE(restored.liked);
    EXPECT_TRUE(restored.isAnswered);
    EXPECT_EQ(restored.selectIndex, -1) << "a typed answer saves select as -1";
    EXPECT_EQ(restored.selecttime, 1700000200);
    EXPECT_TRUE(restored.isRead);
    EXPECT_EQ(restored.readTime, 1700000150);
    EXPECT_EQ(restored.inputs(), entry.inputs());
    EXPECT_EQ(restored.inputTimes(), entry.inputTimes());
    EXPECT_EQ(restored.hintNum, 1);
    EXPECT_EQ(restored.hintTimes(), entry.hintTimes());
    EXPECT_EQ(restored.isHintEnd, 1);
    EXPECT_TRUE(restored.isCorrect);
    EXPECT_TRUE(restored.isLatest);
    EXPECT_EQ(restored.wparam, 3);
    EXPECT_EQ(restored.mparam, -2);
    EXPECT_EQ(restored.dispaid, "tom");
    EXPECT_EQ(restored.srt, 7);
    EXPECT_TRUE(restored.isPost);
    // The cell size is not among the saved keys, so a restored entry starts with the default size.
    EXPECT_EQ(restored.cellSize(), Size());
    // Saving the restored entry again must give the same text, which also catches a value that was
    // read into the wrong field.
    auto again = Dictionary::create();
    restored.makeSaveData(*again);
    EXPECT_EQ(textOf(*again), textOf(*saved));
}

// Keys such as like, select, selecttime, readime and iptc are left out while there is nothing to
// record. Others, such as dinput, dispaid and srt, are written even when empty or zero.
TEST(NewsFeedSave, AFreshEntryWritesOnlyTheAlwaysKeys)
{
    LmNewsFeed entry("mira", 0, 5, 0, 0);
    entry.hintNum = 1;
    entry.editHintTimes() = { "3" };
    auto saved = Dictionary::create();
    entry.makeSaveData(*saved);
    EXPECT_EQ(textOf(*saved),
        R"({"aid":"mira","idx":"0","posttime":"5","dinput":"","wparam":"0","mparam":"0","_isHintEnd":"0","_hintNum":"1","hintt0":"3","dispaid":"","srt":"0"})");
    LmNewsFeed restored(*saved);
    EXPECT_FALSE(restored.isAnswered);
    // An entry without an answer has -1 here, and so has a typed answer in the test above. Code
    // that needs to know whether there is an answer must look at isAnswered.
    EXPECT_EQ(restored.selectIndex, -1);
    EXPECT_TRUE(restored.inputs().empty());
    EXPECT_EQ(restored.hintTimes(), (std::vector<std::string> { "3" }));
}

TEST(NewsFeedSave, OddValuesFromAFileReadSafely)
{
    // Numbers may come as strings or as JSON numbers. Fractions are cut towards zero, so -5.5
    // gives -5, and text without a number gives 0. Values out of range stop at the int32_t limits
    // instead of wrapping: 18446744073709551617 is 2^64 + 1 and would wrap to 1, but must read as
    // 2147483647.
    struct Case {
        const char* json;
        int32_t posttime;
        int32_t idx;
        // Inputs found after loading. A negative count reads none, even when ipts0 is present.
        size_t inputs;
        // A count too large is cut to the stored hint times, so 999999999 with only hintt0 becomes
        // 1, while -1 is kept as it is.
        int32_t hintNum;
    } cases[] = {
        { R"({"posttime":"1700000000.75","idx":"3"})", 1700000000, 3, 0, 0 },
        { R"({"posttime":"-5.5","idx":"x"})", -5, 0, 0, 0 },
        { R"({"posttime":"1e12","idx":"99999999999"})", 2147483647, 2147483647, 0, 0 },
        { R"({"posttime":"-99999999999999999999","idx":"18446744073709551617"})", -2147483647 - 1, 2147483647, 0, 0 },
        { R"({"posttime":1234.9,"idx":7})", 1234, 7, 0, 0 },
        // Counts far beyond the stored keys neither hang nor make the next save write them.
        { R"({"iptc":"2000000000","ipts0":"a","iptt0":"1","_hintNum":"999999999","hintt0":"4"})", 0, 0, 1, 1 },
        { R"({"iptc":"-4","ipts0":"a","_hintNum":"-1"})", 0, 0, 0, -1 },
    };
    for (const auto& c : cases) {
        LmNewsFeed entry(*parsed(c.json));
        EXPECT_EQ(entry.posttime, c.posttime) << c.json;
        EXPECT_EQ(entry.idx, c.idx) << c.json;
        EXPECT_EQ(entry.inputs().size(), c.inputs) << c.json;
        EXPECT_EQ(entry.hintNum, c.hintNum) << c.json;
    }
}

// Loads the same text through the JSON node constructor and the dictionary constructor. No result
// is spelled out here, only that both readers agree, so a change to one of them has to be made in
// the other as well.
TEST(NewsFeedSave, ReadingTheParsedFileEqualsReadingItsDictionary)
{
    // The first text collects the awkward shapes: null and array values, a gap between ipts0 and
    // ipts2, a key that only looks like an index, hint times out of order, a repeated srt key and
    // an mparam with a plus sign.
    const char* texts[] = {
        R"({"aid":"a","idx":" 42x","posttime":"1700000000.9","like":null,"select":"0","selecttime":"-3","readime":true,"dinput":"d",)"
        R"("as":[],"iptc":"3","ipts0":"one","iptt0":"5","ipts2":"three","iptt2":"9","ipts01":"not an index","_hintNum":"2",)"
        R"("hintt1":"7","hintt0":"1","dispaid":5,"srt":"12","srt":"13","wparam":"-2147483649","mparam":"+7"})",
        R"({"idx":-0.5,"posttime":1e300,"iptc":1,"ipts0":2,"iptt0":null,"_isHintEnd":"1e3","aid":null})",
        R"({})",
    };
    for (const char* text : texts) {
        json::Document document = json::Document::parse(text);
        // Stops the test on a parse failure, because the root is read right after this.
        ASSERT_TRUE(document.ok()) << text;
        LmNewsFeed fromNodes(document.root());
        LmNewsFeed fromDictionary(*parsed(text));
        auto a = Dictionary::create();
        auto b = Dictionary::create();
        fromNodes.makeSaveData(*a);
        fromDictionary.makeSaveData(*b);
        EXPECT_EQ(textOf(*a), textOf(*b)) << text;
        EXPECT_EQ(fromNodes.isAnswered, fromDictionary.isAnswered);
        EXPECT_EQ(fromNodes.liked, fromDictionary.liked);
    }
}

// Debug builds check the marks that tell a save which entries to write again against the digest
// of the saved fields: a change to any of them must be seen, and a change to what is not saved
// must not.
TEST(NewsFeedSave, EveryChangeToASavedFieldIsSeen)
{
    struct Case {
        const char* field;
        // Each change must move the field away from its value in a new entry, or the digest would
        // rightly stay the same. The lists count separately: an input time added without an input
        // must still be seen.
        std::function<void(LmNewsFeed&)> change;
        bool seen;
    } cases[] = {
        { "idx", [](LmNewsFeed& e) { e.idx += 1; }, true },
        { "posttime", [](LmNewsFeed& e) { e.posttime += 1; }, true },
        { "liked", [](LmNewsFeed& e) { e.liked = true; }, true },
        { "isAnswered", [](LmNewsFeed& e) { e.isAnswered = true; }, true },
        { "selectIndex", [](LmNewsFeed& e) { e.selectIndex = 0; }, true },
        { "selecttime", [](LmNewsFeed& e) { e.selecttime = 5; }, true },
        { "isRead", [](LmNewsFeed& e) { e.isRead = true; }, true },
        { "readTime", [](LmNewsFeed& e) { e.readTime = 9; }, true },
        { "dinputText", [](LmNewsFeed& e) { e.setDinputText("x"); }, true },
        { "isCorrect", [](LmNewsFeed& e) { e.isCorrect = true; }, true },
        { "isLatest", [](LmNewsFeed& e) { e.isLatest = true; }, true },
        { "inputs", [](LmNewsFeed& e) { e.editInputs().push_back("a"); }, true },
        { "inputTimes", [](LmNewsFeed& e) { e.editInputTimes().push_back("0"); }, true },
        { "wparam", [](LmNewsFeed& e) { e.wparam = -1; }, true },
        { "mparam", [](LmNewsFeed& e) { e.mparam = 1 << 30; }, true },
        { "isHintEnd", [](LmNewsFeed& e) { e.isHintEnd = 1; }, true },
        { "hintNum", [](LmNewsFeed& e) { e.hintNum = 1; }, true },
        { "hintTimes", [](LmNewsFeed& e) { e.editHintTimes().push_back("3"); }, true },
        { "dispaid", [](LmNewsFeed& e) { e.dispaid = "tom"; }, true },
        { "srt", [](LmNewsFeed& e) { e.srt = 7; }, true },
        { "aid", [](LmNewsFeed& e) { e.aid = "mira2"; }, true },
        { "feedIndex (not saved)", [](LmNewsFeed& e) { e.feedIndex = 3; }, false },
        { "visibleGayaCount (not saved)", [](LmNewsFeed& e) { e.visibleGayaCount = 2; }, false },
        { "cell size (not saved)", [](LmNewsFeed& e) { e.setCellHeight(12); }, false },
    };
    for (const Case& c : cases) {
        // A new entry for each case keeps one change from hiding or causing the result of the
        // next.
        LmNewsFeed entry("mira", 4, 1700000000, 0, 0);
        const uint64_t digest = entry.savedDigest();
#ifndef NDEBUG
        // An entry that was never saved counts as changed, so markSaved must come first for the
        // comparison after the change to mean anything.
        EXPECT_FALSE(entry.savedFieldsUnchanged()) << "never saved";
        entry.markSaved();
        EXPECT_TRUE(entry.savedFieldsUnchanged());
#endif
        c.change(entry);
        EXPECT_EQ(entry.savedDigest() != digest, c.seen) << c.field;
#ifndef NDEBUG
        EXPECT_EQ(entry.savedFieldsUnchanged(), !c.seen) << c.field;
#endif
    }
}

TEST(NewsFeedSave, EntriesShareTheirCharacterIds)
{
    // The count covers ids held anywhere in the process, so the checks are relative to it. They
    // also need "mira", "tom" and "wren" to have no holder yet, or fewer than three would be
    // added.
    const size_t before = CharacterId::sharedCount();
    {
        std::vector<RefPtr<LmNewsFeed>> wall;
        // Even entries hold "tom" and "wren", odd ones "mira" and an empty display id. That makes
        // three shared texts for 200 ids, since the empty id is not counted.
        for (int i = 0; i < 100; ++i)
            wall.push_back(makeRef<LmNewsFeed>(std::string(i % 2 ? "mira" : "tom"), i, 0, 0, 0, i % 2 ? "" : "wren"));
        EXPECT_EQ(CharacterId::sharedCount(), before + 3);
        EXPECT_EQ(wall[1]->aid, "mira");
        EXPECT_EQ(wall[0]->dispaid, std::string("wren"));
        EXPECT_TRUE(wall[1]->dispaid.empty());
        // EXPECT_EQ on two char pointers compares the addresses and not the characters, which is
        // what proves the sharing.
        EXPECT_EQ(wall[0]->aid.c_str(), wall[2]->aid.c_str()) << "one copy of the text";
        // Only entry 0 is left, and it holds "tom" and "wren". Dropping the last holder of "mira"
        // takes the count down by one.
        wall.resize(1);
        EXPECT_EQ(CharacterId::sharedCount(), before + 2);
    }
    EXPECT_EQ(CharacterId::sharedCount(), before) << "an id goes with its last holder";
}

TEST(NewsFeedSave, SyntheticRows)
{
    // A row built from a row code alone is no post, counts as read and has no character. Its cell
    // size follows from the code.
    LmNewsFeed header(LmNewsFeed::kRowCodeWallHeader);
    EXPECT_FALSE(header.isPost);
    EXPECT_TRUE(header.isRead);
    EXPECT_EQ(header.aid, "");
    EXPECT_EQ(header.selectIndex, -1);
    EXPECT_EQ(header.cellSize(), Size(640, 820));
    LmNewsFeed banner(LmNewsFeed::kRowCodeBanner);
    EXPECT_EQ(banner.cellSize(), Size(596, 188));
    // Looks at a far slot, so that filling only the first few rectangles would not pass.
    EXPECT_EQ(banner.layoutScratch().rects[59], Rect(-1, -1, 0, 0));
    EXPECT_EQ(banner.layoutScratch().texts[0], "");
}

TEST(AvatarSave, ProgressRoundTripsAndFlagsAreKeyPresence)
{
    json::Document document = json::Document::parse(R"({"profile":{"scenario":"mira"},"body":[{"idx":0}]})");
    ContentReader reader("mira.scro");
    LmAvatar avatar(document.root(), reader);
    avatar.wparam = 4;
    avatar.mparam = -1;
    avatar.lastmsgid = 2;
    avatar.nextmsgid = 3;
    avatar.nextposttime = 1700000500;
    avatar.lastposttime = 9;
    avatar.lastwallid = 0;
    avatar.nextwallid = 1;
    avatar.nextwalltime = 1700000600;
    avatar.newsfeed.push_back(makeRef<LmNewsFeed>("mira", 2, 1700000400, 4, -1));
    auto saved = Dictionary::create();
    avatar.makeSaveData(*saved);
    // Neither flag was set by hand, so this also shows that a new avatar starts with both on. Only
    // the beginning is compared, because the text goes on with the rest of the feed entry.
    EXPECT_TRUE(textOf(*saved).starts_with(
        R"({"pending":"1","new":"1","wparam":"4","mparam":"-1","lastmsgid":"2","nextmsgid":"3","nextposttime":"1700000500",)"
        R"("lastposttime":"9","lastwallid":"0","nextwallid":"1","nextwalltime":"1700000600","newsfeed":[{"aid":"mira","idx":"2",)"))
        << textOf(*saved);

    std::string direct;
    avatar.appendSaveText(direct);
    EXPECT_EQ(direct, textOf(*saved));

    // The avatar is first built from its content document, then loadData puts the saved progress
    // on top.
    LmAvatar copy(document.root(), reader);
    copy.loadData(*parsed(textOf(*saved)));
    EXPECT_TRUE(copy.pending);
    EXPECT_TRUE(copy.isNew);
    EXPECT_EQ(copy.nextposttime, 1700000500);
    EXPECT_EQ(copy.nextwallid, 1);
    ASSERT_EQ(copy.newsfeed.size(), 1u);
    EXPECT_EQ(copy.newsfeed[0]->posttime, 1700000400);

    avatar.pending = false;
    avatar.isNew = false;
    auto started = Dictionary::create();
    avatar.makeSaveData(*started);
    LmAvatar other(document.root(), reader);
    // A missing pending or new key means false and turns off the value a new avatar starts with.
    // The numbers below follow the opposite rule, so a flag must not be read like a number.
    other.loadData(*started);
    EXPECT_FALSE(other.pending);
    EXPECT_FALSE(other.isNew);
    // Absent keys keep the current values.
    LmAvatar untouched(document.root(), reader);
    untouched.nextwalltime = 77;
    untouched.loadData(*parsed(R"({"pending":"1"})"));
    EXPECT_EQ(untouched.nextwalltime, 77);
    EXPECT_EQ(untouched.lastmsgid, -1);
}

TEST(NotificationRecord, CountsEveryBuiltNoticeAndDefaultsTheDisplayCharacter)
{
    // The counter is a global that each constructed notification raises by one. It is reset before
    // and after, so the result depends on no other test and leaves nothing behind.
    _notificationNum_ = 0;
    LmNotification plain("mira", LmNotification::TypeMessage, false, 10);
    LmNotification shown("mira", LmNotification::TypeWall, true, 11, "tom");
    EXPECT_EQ(plain.dispaid, "mira");
    EXPECT_EQ(shown.dispaid, "tom");
    EXPECT_EQ(_notificationNum_, 2);
    _notificationNum_ = 0;
}

TEST(LabelFlagsTest, RangeTextFormAndNames)
{
    LabelFlags::clearAll();
    // Valid flags run from 1 to 499. Setting 0, 500 or -1 changes nothing, so only 3 and 499 show
    // up as '1' in the text.
    for (int flag : { 0, 500, -1, 3, 499 })
        LabelFlags::set(flag);
    EXPECT_FALSE(LabelFlags::isSet(0));
    EXPECT_FALSE(LabelFlags::isSet(500));
    EXPECT_TRUE(LabelFlags::isSet(3));
    std::string text = LabelFlags::toText();
    // The position in the text is the flag number, so position 0 is there but stays '0'. The size
    // is asserted first because the checks below index up to 499.
    ASSERT_EQ(text.size(), 500u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '1'), 2);
    EXPECT_EQ(text[3], '1');
    EXPECT_EQ(text[499], '1');
    EXPECT_EQ(text[0], '0');

    // Characters 0, 1 and 3 are '1', but flag 0 cannot be set, which leaves 1 and 3. Loading
    // replaces the whole state: 499 was set above and is clear afterwards.
    LabelFlags::fromText("11010");
    EXPECT_FALSE(LabelFlags::isSet(0));
    EXPECT_TRUE(LabelFlags::isSet(1));
    EXPECT_FALSE(LabelFlags::isSet(2));
    EXPECT_TRUE(LabelFlags::isSet(3));
    EXPECT_FALSE(LabelFlags::isSet(499)) << "missing characters count as 0";
    LabelFlags::clearAll();

    // Names are not unique, since 80 and 31 share one, so a name cannot be turned back into a
    // flag. Numbers without a name give an empty string.
    struct Case {
        int flag;
        const char* name;
    } names[] = {
        { 1, "FLAG_ID_P_IN1" }, { 80, "FLAG_ID_WALL27" }, { 31, "FLAG_ID_WALL27" }, { 108, "FLAG_ID_MINTIA_IN5" },
        { 109, "FLAG_ID_TUTORIAL_END" }, { 112, "FLAG_ID_SHARE" }, { 114, "" }, { 120, "FLAG_ID_DISABLE_SCENARIO" },
        { 121, "FLAG_ID_P_4AB" }, { 128, "FLAG_ID_WALL28_END2" }, { 129, "" }, { 0, "" },
    };
    for (const auto& c : names)
        EXPECT_EQ(LabelFlags::name(c.flag), c.name) << "flag " << c.flag;
}

} // namespace
} // namespace qh::test
