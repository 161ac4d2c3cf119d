/*
 * Checks how tall a news feed cell becomes and when the crowd comments that add to it appear. Each
 * test writes a small scenario for "mira", starts the engine, and measures a message together with
 * an LmNewsFeed entry that holds the player's answers, hints and times. GayaVisibility decides
 * from those times which comments count, and the measurement records that number in the entry.
 * Heights of delivered entries are stored, so later changes of clock or profile must not reach
 * them.
 */
#include "StoryTestSupport.h"

#include "engine/CellHeightMeter.h"
#include "engine/GayaVisibility.h"
#include "engine/LabelFlags.h"
#include "foundation/TextUtils.h"

#include <limits>

namespace qh::test {
namespace {

class CellHeights : public StoryTest {
protected:
    // The photo table outlives a test, so it is reset on both sides. The files must be in place
    // before start(); the Tutorial character exists so that its comments can be shown and hidden.
    void SetUp() override
    {
        StoryTest::SetUp();
        resetPhotoHeightTable();
        // The key is the height for the listed photos: "small.png" measures 300 + 6 = 306 in a
        // cell, while a photo missing from the table is treated like the 450 group, 450 + 6 = 456.
        writeContent("imginfo.json", R"({"300":["small.png"],"450":["big.png"]})");
        writeList({ "mira", "Tutorial" });
        writeScenario("Tutorial", "", R"([{"idx":0,"message":"t","end":1}])");
    }
    void TearDown() override
    {
        resetPhotoHeightTable();
        StoryTest::TearDown();
    }
    LmSenario& startWith(const std::string& body)
    {
        writeScenario("mira", "", body);
        return start();
    }
    const LmMessage& message(LmSenario& engine, int idx) { return *engine.getAvatar("mira")->getMessage(idx); }
};

TEST_F(CellHeights, FixedSizesOfInvisibleSyntheticAndPhotoOnlyEntries)
{
    LmSenario& engine = startWith(R"([
        {"idx":0,"wall":1,"wait":5},
        {"idx":1,"photo":"small.png"},
        {"idx":2,"wall":1},
        {"idx":3,"photo":"unlisted.png"}])");
    LmNewsFeed entry("mira", 0, kStart, 0, 0);
    // Message 0 has only a wait and nothing to show, so it takes no space at all, even as a wall
    // post.
    EXPECT_EQ(engine.getCellHeightSize(message(engine, 0), entry), 0);
    EXPECT_EQ(engine.getCellHeightSize(message(engine, 1), entry), 36 + 306 + 82);
    EXPECT_EQ(engine.getCellHeightSize(message(engine, 3), entry), 36 + 456 + 82);
    // The row code outranks the message: message 2 is 196 high as a banner row, but 384 + 122 + 4
    // + 156 = 666 as a post with answers.
    LmNewsFeed row(LmNewsFeed::kRowCodeBanner);
    EXPECT_EQ(engine.getCellHeightSize(message(engine, 2), row), 196);
    // A wall post with three typed answers and no option: an answer block of 384.
    entry.editInputs() = { "a", "b", "c" };
    entry.editInputTimes() = { "0", "1", "2" };
    EXPECT_EQ(engine.getCellHeightSize(message(engine, 2), entry), 384 + 122 + 4 + 156);
}

TEST_F(CellHeights, PlaceholdersAreFilledBeforeMeasuring)
{
    const std::string name = "Wilhelmina Ottoline Fairweather-Blackwood of the Harbour Lights";
    LmSenario& engine = startWith(R"([
        {"idx":0,"message":"{player_name}"},
        {"idx":1,"message":")" + name + R"("},
        {"idx":2,"message":"short"}])");
    // Set after the engine has loaded the scenario, so the name can only come in at measuring
    // time.
    _savedataProfile_->setString("player_name", name);
    LmNewsFeed entry("mira", 0, kStart, 0, 0);
    float placeholder = engine.getCellHeightSize(message(engine, 0), entry);
    // Message 1 spells the same name out. Equal heights mean the placeholder was replaced before
    // wrapping, since the raw text "{player_name}" is much shorter.
    EXPECT_EQ(placeholder, engine.getCellHeightSize(message(engine, 1), entry));
    EXPECT_GT(placeholder, engine.getCellHeightSize(message(engine, 2), entry)) << "the long name wraps";
    float oneLine = CellHeightMeter::textHeight("short", 26, 380);
    EXPECT_GT(oneLine, 0);
    EXPECT_EQ(engine.getCellHeightSize(message(engine, 2), entry), 40 + oneLine + 20 + 82);
}

TEST_F(CellHeights, VisibleCrowdCommentsAddToTheWallPost)
{
    // A comment lists commenter, text, delay and kind. At the start the second and third count;
    // the first waits 600 seconds, and the fourth is of kind 1, which needs a correct answer this
    // entry doesn't have. Two comments of 128 give 256 + 122 + 4 + 156 = 538.
    LmSenario& engine = startWith(R"([
        {"idx":0,"wall":1,"gaya":[["x","",600,0],["x","",0,0],["Tutorial","",0,0],["x","",0,1]]}])");
    LmNewsFeed entry("mira", 0, kStart, 0, 0);
    EXPECT_EQ(engine.getCellHeightSize(message(engine, 0), entry), 2 * 128 + 122 + 4 + 156);
    EXPECT_EQ(entry.visibleGayaCount, 2);
    engine.setLabelFlag(FLAG_ID_DISABLE_SCENARIO);
    clock.advance(600);
    EXPECT_EQ(engine.getCellHeightSize(message(engine, 0), entry), 2 * 128 + 122 + 4 + 156);
    EXPECT_EQ(entry.visibleGayaCount, 2) << "the delayed comment shows, the Tutorial's is hidden";
}

TEST_F(CellHeights, AStoredHeightIsTheHeightAtTheMomentTheEntryChanged)
{
    LmSenario& engine = startWith(R"([
        {"idx":0,"wall":1,"message":"a post about the lamp {event_points}","gaya":[["x","late comment",600,0],["x","early",0,0]]},
        {"idx":1,"message":"private","select":[{"reply":"{player_name}!"}]}])");
    _savedataProfile_->setString("player_name", "Ana");
    engine.startScenario("mira");
    // A separate entry with the same start values. Measuring it leaves the delivered entry alone
    // and gives the height to expect before delivery happens.
    LmNewsFeed probe("mira", 0, kStart, 0, 0);
    float atDelivery = engine.getCellHeightSize(message(engine, 0), probe);
    engine.checkAndAdvancedScenario();
    ASSERT_EQ(_newsfeeds_.size(), 1u);
    EXPECT_EQ(_newsfeeds_[0]->visibleGayaCount, 1);
    // Read later: the late comment has become visible since, the player renamed; the stored
    // height still is the one of the delivery.
    clock.advance(700);
    _savedataProfile_->setString("player_name", "Anastasia Wilhelmina of the Harbour Lights and Beyond");
    EXPECT_EQ(_newsfeeds_[0]->cellSize().height, atDelivery);
    // A fresh measurement is higher because it now includes the late comment; it updates the count
    // in the probe, not in the stored entry.
    EXPECT_LT(atDelivery, engine.getCellHeightSize(message(engine, 0), probe));
    EXPECT_EQ(_newsfeeds_[0]->visibleGayaCount, 1);
}

// One comment and the state of the entry it hangs on: how many answers were typed, whether the
// last was correct, which option was chosen (-1 for none) and how many hints were taken.
struct VisibilityCase {
    const char* name;
    int kind;
    int delay;
    int inputs;
    bool correct;
    int select;
    int hints;
    int32_t visibleFrom; // seconds after the post; -1 = never
};

class Visibility : public CellHeights, public testing::WithParamInterface<VisibilityCase> { };

// The post arrives at kStart; the first response comes 100 s later, each next one 50 s after that.
TEST_P(Visibility, CrowdCommentsAppearAtTheirReferenceTime)
{
    const VisibilityCase& c = GetParam();
    LmNewsFeed entry("mira", 0, kStart, 0, 0);
    entry.isCorrect = c.correct;
    // Answers and hints are stored as offsets from this time, as decimal strings. Two answers thus
    // lie at 100 + 0 and 100 + 50 = 150 seconds after the post.
    entry.selecttime = kStart + 100;
    for (int i = 0; i < c.inputs; ++i) {
        entry.editInputs().push_back("x");
        entry.editInputTimes().push_back(std::to_string(50 * i));
    }
    entry.selectIndex = c.select;
    entry.hintNum = c.hints;
    for (int i = 0; i < c.hints; ++i)
        entry.editHintTimes().push_back(std::to_string(50 * i));
    auto pool = ContentPool::create();
    LmMessageGaya comment;
    comment.commenter = pool->store("x");
    comment.kind = c.kind;
    comment.delay = c.delay;
    int32_t at = GayaVisibility::referenceTime(comment, entry);
    // A reference time of 0 means that the condition isn't met. It must not be read as "visible
    // since the beginning", hence the check far in the future.
    if (c.visibleFrom < 0) {
        EXPECT_EQ(at, 0);
        EXPECT_FALSE(GayaVisibility::isVisible(comment, entry, kStart + 1000000));
    } else {
        EXPECT_EQ(at, kStart + c.visibleFrom);
        // The limit is inclusive: hidden one second before the reference time, visible at that
        // very second.
        EXPECT_FALSE(GayaVisibility::isVisible(comment, entry, kStart + c.visibleFrom - 1));
        EXPECT_TRUE(GayaVisibility::isVisible(comment, entry, kStart + c.visibleFrom));
    }
}

// Cases to keep apart: a comment tied to a typed answer ignores its delay (150, not 180, with a
// delay of 30), while one tied to a chosen option adds it (100 + 20 = 120). Kinds 2 and 3 wait for
// the first and second wrong attempt, so with two answers of which the last is correct, kind 3
// never shows. Kind 202 fits option index 1 and 204 any option.
INSTANTIATE_TEST_SUITE_P(CellHeights, Visibility,
    testing::Values(VisibilityCase { "plain_after_ten_minutes", 0, 600, 0, false, -1, 0, 600 },
        VisibilityCase { "negative_kind_is_plain", -3, 5, 2, true, 1, 1, 5 },
        VisibilityCase { "correct_after_a_wrong_answer", 1, 0, 1, false, -1, 0, -1 },
        VisibilityCase { "correct_at_the_last_answer", 1, 30, 2, true, -1, 0, 150 },
        VisibilityCase { "second_attempt_not_yet", 3, 0, 1, false, -1, 0, -1 },
        VisibilityCase { "second_attempt_made", 3, 0, 2, false, -1, 0, 150 },
        VisibilityCase { "attempt_before_correct", 2, 0, 2, true, -1, 0, 100 },
        VisibilityCase { "no_attempt_after_correct", 3, 0, 2, true, -1, 0, -1 },
        VisibilityCase { "first_attempt", 2, 0, 1, false, -1, 0, 100 },
        VisibilityCase { "chosen_option", 202, 20, 0, false, 1, 0, 120 },
        VisibilityCase { "any_option", 204, 0, 0, false, 0, 0, 100 },
        VisibilityCase { "other_option", 201, 0, 0, false, 1, 0, -1 },
        VisibilityCase { "newest_hint_takes_the_first_time", 102, 0, 0, false, -1, 2, 100 },
        VisibilityCase { "oldest_hint_takes_the_latest_time", 101, 0, 0, false, -1, 2, 150 },
        VisibilityCase { "hint_not_asked", 103, 0, 0, false, -1, 2, -1 }),
    [](const testing::TestParamInfo<VisibilityCase>& info) { return std::string(info.param.name); });

TEST(GayaVisibilityTest, OffsetsFromADamagedSaveSaturate)
{
    LmNewsFeed entry("mira", 0, 1700000000, 0, 0);
    entry.selecttime = 1700000100;
    entry.editInputs() = { "a", "b" };
    // The first text is far above the 32-bit range and the second far below it, so each is clamped
    // to the nearest limit instead of wrapping.
    entry.editInputTimes() = { "0888888888888888888888888888888", "-99999999999999999999" };
    entry.hintNum = 1;
    entry.editHintTimes() = { "9223372036854775807" };
    LmMessageGaya comment;
    comment.kind = 2;
    // The clamped offset is added to the answer time, and that sum would overflow as well; it
    // stays at the maximum.
    EXPECT_EQ(GayaVisibility::referenceTime(comment, entry), std::numeric_limits<int32_t>::max());
    comment.kind = 3;
    // Here the sum fits: 1700000100 - 2147483648 = -447483548, so nothing is clamped a second
    // time.
    EXPECT_EQ(GayaVisibility::referenceTime(comment, entry), 1700000100 + std::numeric_limits<int32_t>::min());
    comment.kind = 101;
    EXPECT_FALSE(GayaVisibility::isVisible(comment, entry, 2000000000));
}

// Restored entries take a different sum from delivered ones: the 300 photo gives 316 + 20 + 82 =
// 418 here, but 36 + 306 + 82 = 424 in the first test. The two rules must not be merged.
TEST_F(CellHeights, RestoredPrivateEntriesUseTheSimplerRule)
{
    LmSenario& engine = startWith(R"([
        {"idx":0,"photo":"small.png"},
        {"idx":1,"message":"text","select":[{"reply":"r","disprep":"shown"}]}])");
    LmNewsFeed entry("mira", 0, kStart, 0, 0);
    EXPECT_EQ(CellHeightMeter::restoredPrivateCellSize(message(engine, 0), entry), Size(640, 316 + 20 + 82));
    // An answered entry grows by the reply's height plus 146. The reply is measured with "disprep"
    // when there is one, and with 24 where the message text uses 26.
    entry.isAnswered = true;
    entry.selectIndex = 0;
    float shown = CellHeightMeter::textHeight("shown", 24, 380);
    float text = CellHeightMeter::textHeight("text", 26, 380);
    EXPECT_EQ(CellHeightMeter::restoredPrivateCellSize(message(engine, 1), entry), Size(640, shown + 146 + 40 + text + 20 + 82));
}

} // namespace
} // namespace qh::test
