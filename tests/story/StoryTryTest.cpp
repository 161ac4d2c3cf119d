// "quietholm-story try CHAR:IDX TEXT...": each typing as the answer box of the message's mode
// keeps it, trimmed and compared, and the accepted answers as the player must type them.

#include "StoryRun.h"

namespace qh::test {
namespace {

class StoryTry : public StoryRunTest {
protected:
    void SetUp() override
    {
        StoryRunTest::SetUp();
        std::filesystem::create_directories(m_root + "/story/GameData");
        std::ofstream(m_root + "/story/GameData/scenariolist") << "[\"Tutorial\"]";
        std::ofstream(m_root + "/story/GameData/Tutorial.scro") << R"({"profile": {"name": "Pip", "scenario": "Tutorial"}, "body": [
            {"idx": 0, "message": "What lights the harbour?", "dinput": ["The Lamp", "   "]},
            {"idx": 1, "message": "How many?", "dinputcon": 1, "dinput": ["3.5", "3,5"]},
            {"idx": 2, "wall": 1, "message": "Which bird?", "dinputcon": 2, "dinput": ["little auk"]},
            {"idx": 3, "message": "Today's code?", "dinputcon": 3, "dinput": ["x"]},
            {"idx": 4, "message": "Pick one", "select": [{"reply": "A"}]}]})";
    }
    ToolRun tryAnswer(const std::string& arguments) { return runTool("try --content '" + m_root + "/story' " + arguments); }
};

TEST_F(StoryTry, ShowsWhatTheBoxKeepsHowItIsComparedAndTheAnswersToType)
{
    struct Case {
        const char* arguments;
        int status;
        std::vector<const char*> lines; // fragments, each on some line of the output
    };
    const Case cases[] = {
        { "Tutorial:0 'caf\xc3\xa9'", 1, { "typed \"caf\xc3\xa9\" -> not sent: the screens refuse one of its characters" } },
        { "Tutorial:0 '  the LAMP ' 'lamp'", 1,
            { "answer mode 0", "\"The Lamp\"               compared as \"the lamp\"", "\"   \"                    never matches",
                "typed \"  the LAMP \" -> trimmed \"the LAMP\" -> compared as \"the lamp\" -> MATCHES",
                "typed \"lamp\" -> compared as \"lamp\" -> no match" } },
        // The number keyboard keeps digits and one point: "3,5" can never be typed.
        { "Tutorial:1 '3,5' '3.5.1'", 1,
            { "\"3,5\"                    cannot be typed: the box keeps \"35\"", "typed \"3,5\" -> the box keeps \"35\" -> compared as \"35\" -> no match",
                "typed \"3.5.1\" -> the box keeps \"3.51\" -> compared as \"3.51\" -> no match" } },
        // The e-mail keyboard keeps spaces, and compares the case of A-Z only.
        { "Tutorial:2 'Little Auk'", 0, { "wall post, answer mode 2", "typed \"Little Auk\" -> compared as \"little auk\" -> MATCHES" } },
        // 2024-06-15 12:00 UTC: the code is 0615.
        { "--now 1718452800 Tutorial:3 0615 06-15", 0,
            { "0615  (today's date in UTC", "typed \"0615\" -> MATCHES", "typed \"06-15\" -> the box keeps \"0615\" -> MATCHES" } },
    };
    for (const Case& c : cases) {
        ToolRun run = tryAnswer(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.text() << run.errors;
        for (const char* line : c.lines)
            EXPECT_NE(run.text().find(line), std::string::npos) << c.arguments << ": missing " << line << "\n" << run.text();
    }
}

// The story player types through the same box: what the number keyboard drops never arrives.
TEST_F(StoryTry, ThePlayerTypesThroughTheAnswerBoxOfTheMode)
{
    std::ofstream(m_root + "/play.txt") << "name Robin\nfriend Tutorial\nrun 2\nanswer Tutorial the lamp\nrun 2\nanswer Tutorial 3,5\n";
    ToolRun run = runTool("--content '" + m_root + "/story' --width 0 --script '" + m_root + "/play.txt'");
    EXPECT_NE(run.text().find("answer to Pip: \"35\" (typed \"3,5\"; the answer box keeps \"35\") -> "), std::string::npos) << run.text();
}

TEST_F(StoryTry, RefusesWhatIsNoTypedAnswer)
{
    const std::pair<const char*, const char*> cases[] = {
        { "Tutorial:4 A", "Tutorial:4 offers reply options, not a text box" },
        { "Tutorial:9 A", "\"Tutorial\" has no message with idx 9" },
        { "nobody:0 A", "there is no character \"nobody\"" },
        { "Tutorial A", "\"Tutorial\" is not CHAR:IDX" },
    };
    for (const auto& [arguments, error] : cases) {
        ToolRun run = tryAnswer(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_NE(run.errors.find(error), std::string::npos) << arguments << "\n" << run.errors;
    }
}

} // namespace
} // namespace qh::test
