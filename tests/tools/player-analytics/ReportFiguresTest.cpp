/*
 * Feeds hand-written event lines to ReportFigures and checks the totals, then the JSON, HTML and
 * CSV made from them. The fixture writes a tiny story into a temporary folder and loads it into
 * m_book, which every ReportFigures here is given by pointer. Each test adds events under a device
 * name, one device standing for one player, and calls finish() before it reads any figure. Dates
 * are plain seconds, small enough to work out the expected values by hand.
 */
#include "ReportFigures.h"
#include "ReportFormats.h"
#include "RiddleBook.h"
#include "platform/storage/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <picojson.h>

namespace qh::report {
namespace {

// A story of one character with a riddle of each answer mode.
class ReportFiguresTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        write("GameData/scenariolist", R"(["mara"])");
        // The riddles sit at idx 1 (no dinputcon, the usual mode), idx 3 (mode 2) and idx 4 (mode
        // 3, with no listed answer). Their names below join the profile name and a photo, so
        // changing either here means changing the constants too.
        write("GameData/mara.scro", R"({"profile":{"name":"Mara","scenario":"mara"},"body":[
            {"idx":0,"message":"Hello."},
            {"idx":1,"wall":1,"photo":"fog.png","message":"What hides the harbour?","dinput":["fog"]},
            {"idx":2,"photo":"boat.png","message":"A boat."},
            {"idx":3,"message":"Its name?","dinputcon":2,"dinput":["Little Auk"]},
            {"idx":4,"wall":1,"photo":"keypad.png","message":"The code?","dinputcon":3}]})");
        std::string error;
        ASSERT_TRUE(m_book.read(m_dir.path(), error)) << error;
    }
    void write(const std::string& name, const std::string& text)
    {
        // An output stream does not create folders, so GameData has to exist before the file is
        // opened.
        std::filesystem::create_directories(std::filesystem::path(m_dir.file(name)).parent_path());
        std::ofstream(m_dir.file(name)) << text;
    }
    // Built through picojson because answers may hold quotes and line breaks, which have to be
    // escaped. The two helpers below join plain strings, which is enough for names without such
    // characters.
    static std::string riddle(const std::string& name, bool right, const std::string& answer, int date)
    {
        picojson::object event;
        event["type"] = picojson::value("riddle");
        event["action"] = picojson::value("Event");
        event["riddle"] = picojson::value(name);
        event["result"] = picojson::value(right);
        event["answer"] = picojson::value(answer);
        event["date"] = picojson::value(static_cast<double>(date));
        return picojson::value(event).serialize();
    }
    static std::string hint(const std::string& name, int date)
    {
        return R"({"action":"Event","date":)" + std::to_string(date) + R"(,"riddle":")" + name + R"(","type":"hint"})";
    }
    // The step number travels as a string in param2, while the date is a JSON number.
    static std::string progress(const std::string& id, int step, int date)
    {
        return R"({"action":"Progress","date":)" + std::to_string(date) + R"(,"param1":")" + id + R"(","param2":")" + std::to_string(step)
            + R"(","type":"progress"})";
    }
    // The result refers into the figures passed in, so they must outlive its use. An unknown name
    // fails the test but still returns an empty riddle, so the remaining checks can run.
    static const ReportFigures::Riddle& find(const ReportFigures& figures, const std::string& name)
    {
        for (const auto& riddle : figures.riddles) {
            if (riddle.name == name)
                return riddle;
        }
        // Static because a reference to it is returned.
        static ReportFigures::Riddle none;
        ADD_FAILURE() << "no riddle " << name;
        return none;
    }

    test::TempDir m_dir;
    RiddleBook m_book;
    const std::string fog = "Mara/謎/fog.png";
    const std::string boat = "Mara/謎/boat.png"; // the chat riddle takes the picture before it
    const std::string keypad = "Mara/謎/keypad.png";
};

TEST_F(ReportFiguresTest, WrongAnswersCountOnceWhereTheRiddlesModeCannotTellThemApart)
{
    struct Case {
        const std::string* riddle;
        std::vector<std::string> typed;
        std::vector<std::pair<std::string, long long>> counted;
    };
    // Expected answers stand in the order the report gives them, higher counts first, and are
    // compared by position. For the keypad, 0616 and 0616# share the leading digits 0616 and count
    // 2, while 06165 reads as another number and stays apart with 1.
    const Case cases[] = {
        // The usual mode: case, full width and surrounding spaces do not count; a full stop does.
        { &fog, { "Smoke", "SMOKE", "ｓｍｏｋｅ", " smoke", "Fog.", "fog." }, { { "smoke", 4 }, { "fog.", 2 } } },
        // Mode 2: only ASCII case.
        { &boat, { "Little auk!", "LITTLE AUK!", "ｌｉｔｔｌｅ" }, { { "little auk!", 2 }, { "ｌｉｔｔｌｅ", 1 } } },
        // The date mode reads the leading digits.
        { &keypad, { "0616", "0616#", "06165", "hello", "HELLO" }, { { "0616", 2 }, { "hello", 2 }, { "06165", 1 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.riddle);
        // Fresh figures for each case, so one riddle's answers cannot add to another's.
        ReportFigures figures(&m_book);
        int date = 100;
        for (const auto& typed : c.typed)
            figures.add("device", riddle(*c.riddle, false, typed, date++));
        figures.finish();
        const auto& answers = find(figures, *c.riddle).wrongAnswers;
        ASSERT_EQ(answers.size(), c.counted.size());
        for (size_t i = 0; i < answers.size(); ++i) {
            EXPECT_EQ(answers[i].text, c.counted[i].first);
            EXPECT_EQ(answers[i].count, c.counted[i].second);
        }
    }
    // The lambda's result is a temporary that lives until the whole comparison is done, so the
    // reference find returns into it is still valid when mode is read.
    EXPECT_EQ(find([&] {
        ReportFigures figures(&m_book);
        figures.add("d", riddle(keypad, false, "x", 1));
        figures.finish();
        return figures;
    }(), keypad).mode, 3);
}

TEST_F(ReportFiguresTest, FunnelAttemptsHintsStepsSharesAndLoginsFromSeveralDevices)
{
    ReportFigures figures(&m_book);
    // Device a: the login screen, two wrong answers, two hints, then right; an answer after the
    // riddle is solved changes nothing; the boat at once. Three story steps.
    for (const std::string& event : { std::string(R"({"action":"Page","date":1000,"param1":"/login","param2":"","type":"pageview"})"),
             progress("mara", 1, 1000), riddle(fog, false, "smoke", 1010), riddle(fog, false, "mist", 1020), hint(fog, 1030), hint(fog, 1040),
             riddle(fog, true, "fog", 1050), riddle(fog, true, "fog", 1060), progress("mara", 2, 1100), riddle(boat, true, "little auk", 1110),
             progress("mara", 3, 1400), std::string(R"({"action":"Event","date":1500,"param1":"2","type":"share"})") })
        figures.add("a", event);
    // Device b: a hint that does not help, and gives up on the fog; never meets the boat.
    for (const std::string& event : { progress("mara", 1, 50), hint(fog, 60), riddle(fog, false, "smoke", 70), riddle(fog, false, "haze", 80),
             progress("mara", 2, 250), std::string("not json"),
             std::string(R"({"action":"Event","date":300,"param1":"1","param2":"Mara","type":"share"})") })
        figures.add("b", event);
    // Device c: right at once, and the login screen twice.
    for (const std::string& event : { std::string(R"({"action":"Page","date":5,"param1":"/login","param2":"","type":"pageview"})"),
             std::string(R"({"action":"Page","date":6,"param1":"/login","param2":"","type":"pageview"})"), progress("mara", 1, 7),
             riddle(fog, true, "FOG", 20), progress("mara", 2, 47), std::string(R"({"action":"Progress","date":48,"param1":"game","param2":"100","type":"clear"})") })
        figures.add("c", event);
    figures.finish();

    EXPECT_EQ(figures.players, 3);
    // The line that is not JSON is among b's 7, so it counts as an event as well as unreadable.
    EXPECT_EQ(figures.events, 12 + 7 + 6);
    EXPECT_EQ(figures.unreadable, 1);
    // Only c sends a clear event; a's reaching the last step does not count as finishing.
    EXPECT_EQ(figures.finished, 1);
    // Nobody met the keypad, so it has no entry although the story contains it.
    ASSERT_EQ(figures.riddles.size(), 2u);
    EXPECT_EQ(figures.riddles[0].name, fog) << "story order";
    const auto& first = figures.riddles[0];
    EXPECT_EQ(first.reached, 3);
    EXPECT_EQ(first.solved, 2);
    EXPECT_EQ(first.gaveUp, 1);
    // Each answer counts, even the one a sends after solving: 4 from a, 2 from b and 1 from c.
    EXPECT_EQ(first.attempts, 7);
    // Only players who solved the riddle count here: a's smoke and mist. The two wrong answers of
    // b led to no right one.
    EXPECT_EQ(first.wrongBeforeRight, 2);
    // Solvers by their number of wrong answers: c with none at index 0, a with two at index 2.
    EXPECT_EQ(first.wrongBeforeRightShare, (std::vector<long long> { 1, 0, 1, 0, 0 }));
    EXPECT_EQ(first.hints, 3);
    EXPECT_EQ(first.hintsHelped, 2) << "both hints before a's right answer helped; b's did not";
    // Both a and b typed smoke; mist and haze came once each, which makes the total of 4 checked
    // in the JSON below.
    EXPECT_EQ(first.wrongAnswers.front().text, "smoke");
    EXPECT_EQ(first.wrongAnswers.front().count, 2);
    const auto& second = figures.riddles[1];
    EXPECT_EQ(second.reached, 1);
    EXPECT_EQ(second.gaveUp, 0);

    // From mara 1 to mara 2: 100, 200 and 40 seconds; from mara 2 on: 300 (a) and 1 (c, to the clear).
    // Steps in the order players reach them (median story time since their first event): the
    // clear (c at 43 s) before mara 2 (40, 100 and 200 s).
    std::vector<std::string> order;
    for (const auto& step : figures.steps)
        order.push_back(step.name);
    // Times are taken from each player's own start, since the devices' dates lie far apart. Only a
    // reaches mara 3, 400 s after starting, so it comes last.
    EXPECT_EQ(order, (std::vector<std::string> { "mara 1", "cleared", "mara 2", "mara 3" }));
    // Counts those who went on to another step, not those who arrived. All three reached mara 2,
    // but b stopped there, so that step has 2.
    EXPECT_EQ(figures.steps[0].players, 3);
    EXPECT_EQ(figures.steps[0].medianSeconds, 100);
    EXPECT_EQ(figures.steps[2].players, 2);
    EXPECT_EQ(figures.steps[2].medianSeconds, 150.5);
    EXPECT_EQ(figures.steps[3].players, 0) << "nobody went on from the last step";
    EXPECT_EQ(figures.shares, 2);
    EXPECT_EQ(figures.sharesByKind, (std::map<std::string, long long> { { "1", 1 }, { "2", 1 } }));
    // Device a opened the login screen once and c twice: two players, three views.
    EXPECT_EQ(figures.loginPlayers, 2);
    EXPECT_EQ(figures.loginViews, 3);

    picojson::value json;
    // The parser returns its error text, so an empty string means the report is valid JSON.
    ASSERT_EQ(picojson::parse(json, jsonReport(figures)), "");
    EXPECT_EQ(json.get("riddles").get(0).get("gave_up").get<double>(), 1);
    EXPECT_EQ(json.get("riddles").get(0).get("wrong_answers_total").get<double>(), 4);
    EXPECT_EQ(json.get("logins").get("views").get<double>(), 3);
}

// What players typed reaches the page, the CSV and the text only as text.
TEST_F(ReportFiguresTest, TypedAnswersAreEscapedInEveryFormat)
{
    ReportFigures figures(&m_book);
    // Already in lower case, so normalising leaves it alone and the expected HTML differs from it
    // only by the escapes.
    const std::string hostile = "<script>alert(\"x\")</script>, 'quoted'";
    figures.add("d", riddle(fog, false, hostile, 1));
    figures.add("d", riddle(fog, false, "a,\"b\"\nc", 2));
    figures.finish();
    const std::string html = htmlReport(figures);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;, &#39;quoted&#39;"), std::string::npos);
    const std::string csv = csvReport(figures);
    // The comma, quotes and line break put the field in quotes, with each inner quote doubled. The
    // break stays inside the field, so this record spans two lines.
    EXPECT_NE(csv.find("wrong_answer,Mara/謎/fog.png,\"a,\"\"b\"\"\nc\",1\n"), std::string::npos) << csv;
    picojson::value json;
    EXPECT_EQ(picojson::parse(json, jsonReport(figures)), "");
    EXPECT_TRUE(formatNamed("csv") && !formatNamed("xml"));
}

} // namespace
} // namespace qh::report
