// "quietholm-story new": the story it writes checks clean (warnings included) and plays from the
// first tutorial message to the end of the story; it never writes over a folder in use.

#include "StoryRun.h"

namespace qh::test {
namespace {

// Runs the tool's "new" command and judges the folder it leaves behind. One test passes the new
// story to the checker and then to the player with a written script, each step needing the folder
// from the step before. The other shows that a folder with something in it is refused and left as
// it was.
class NewStory : public StoryRunTest {};

TEST_F(NewStory, ChecksCleanAndPlaysToTheEnd)
{
    const std::string story = m_root + "/mystory";
    ToolRun made = runTool("new '" + story + "'");
    // Everything below reads the new folder, so a failure here ends the test.
    ASSERT_EQ(made.status, 0) << made.text() << made.errors;
    for (const char* file : {"GameData/scenariolist", "GameData/Tutorial.scro", "GameData/imginfo.json", "GameData/gayainfo.json",
             "GameData/credit.txt", "art/story-art.json", "README.md", "GameImages/icon/wick_icon.png", "GameImages/scenario/harbour_sign.png"})
        EXPECT_TRUE(std::filesystem::exists(story + "/" + file)) << file;

    // The error stream is joined to the output, so the checker's lines also appear in a failure
    // message.
    CommandRun check = runCommand("'" + std::string(QH_STORY_CHECK_EXE) + "' --strict --content '" + story + "' 2>&1");
    std::string checked;
    for (const auto& line : check.lines)
        checked += line + "\n";
    EXPECT_EQ(check.status, 0) << checked;
    EXPECT_NE(checked.find("0 errors, 0 warnings"), std::string::npos) << checked;

    std::string scriptPath = m_root + "/play.txt";
    // The script starts with a fixed time, and its expect lines check flags and friends along the
    // way, ending with flag 110.
    std::ofstream(scriptPath) << "now 1718452800\nname Robin\nfriend Tutorial\n"
                                 "next\nnext\nchoose Tutorial 0\nnext\nnext\n"
                                 "wall-answer Tutorial:3 Harbour\n"
                                 "next\nchoose Tutorial 0\nnext\nnext\nnext\n"
                                 "expect flag 109\nexpect friend noor\n"
                                 "hint noor\nnext\nanswer noor the lamp\nnext\n"
                                 "expect flag 110\n";
    ToolRun played = runTool("--strict --content '" + story + "' --script '" + scriptPath + "'");
    EXPECT_EQ(played.status, 0) << played.text() << played.errors;
    EXPECT_NE(played.text().find("FLAG   110 (story cleared)"), std::string::npos) << played.text();
}

TEST_F(NewStory, RefusesAFolderThatIsNotEmpty)
{
    std::ofstream(m_root + "/notes.txt") << "mine";
    ToolRun run = runTool("new '" + m_root + "'");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("is not empty"), std::string::npos) << run.errors;
    // The refusal must come before anything is written.
    EXPECT_FALSE(std::filesystem::exists(m_root + "/GameData"));
}

} // namespace
} // namespace qh::test
