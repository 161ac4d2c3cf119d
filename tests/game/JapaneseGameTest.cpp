// The game in Japanese (--lang ja): the tutorial demo a newcomer runs (demos/tutorial-ja.txt)
// plays to its end with answers typed in kanji and kana, also when the riddle is typed in
// half-width katakana through the real text box.

#include "GameRun.h"

#include <gtest/gtest.h>

namespace qh::test {
namespace {

CommandRun playJapanese(const GameFolder& folder, const std::string& script, const std::string& name)
{
    const std::string path = folder.path + "/" + name + ".txt";
    std::ofstream(path) << script;
    std::filesystem::remove_all(folder.path + "/data");
    std::filesystem::create_directories(folder.path + "/data");
    return runCommand("TZ=UTC '" + std::string(QH_GAME_PATH) + "' --headless --lang ja --now 1700000000 --data '" + folder.path
        + "/data' --server http://127.0.0.1:9 --script '" + path + "' 2>&1");
}

TEST(JapaneseGame, TheTutorialDemoPlaysToItsEndWithTypedJapaneseAnswers)
{
    GameFolder folder;
    const std::string demo = fileText(std::string(QH_SOURCE_ROOT) + "/demos/tutorial-ja.txt");
    ASSERT_NE(demo.find("type 静かな水"), std::string::npos);
    ASSERT_NE(demo.find("expect tutorial 12"), std::string::npos);
    CommandRun played = playJapanese(folder, demo, "demo");
    EXPECT_EQ(played.status, 0) << transcript(played);

    // The same riddle typed in half-width katakana: folded, it is the accepted answer.
    std::string halfWidth = withoutFinalQuit(demo);
    halfWidth.replace(halfWidth.find("type 静かな水"), std::string("type 静かな水").size(), "type ｼｽﾞｶﾅﾐｽﾞ");
    halfWidth.replace(halfWidth.find("expect text 静かな水"), std::string("expect text 静かな水").size(), "expect text ｼｽﾞｶﾅﾐｽﾞ");
    halfWidth += "tap 64 910\nwait 0.5\nexpect screen wall\ndrag 320 700 320 200 0.5\nwait 6\nexpect text 大正解！才能あるね。\nquit\n";
    CommandRun typed = playJapanese(folder, halfWidth, "half-width");
    EXPECT_EQ(typed.status, 0) << transcript(typed);
}

// The interface's own notices in Japanese: the story clock of a faster story, the offline
// notice of a social login, the text box's refusal of an emoji and the nickname's refusal.
TEST(JapaneseGame, TheClockAndTheLoginNoticesSpeakJapanese)
{
    GameFolder folder;
    const std::string script = "wait 5.5\n"
                               "expect text 11/14(火) 22:1\n" // Tuesday 14 November 2023, 22:13 UTC and on
                               "tap 320 480\nwait 0.5\n"
                               "tap 320 515\nwait 1.5\n" // Twitter, offline
                               "expect text ネットワークに接続されていません。\n"
                               "tap 320 575\nwait 0.3\n"
                               "expect no-text ネットワークに接続されていません。\n"
                               "tap 320 254\nwait 0.3\n"
                               "type 😀\nwait 0.1\n"
                               "expect text 絵文字は入力できません\n"
                               "type ひなた™\nkey return\nwait 0.5\n"
                               "expect text 絵文字や記号は使えません。\n"
                               "quit\n";
    const std::string path = folder.path + "/notices.txt";
    std::ofstream(path) << script;
    std::filesystem::create_directories(folder.path + "/data");
    CommandRun run = runCommand("TZ=UTC '" + std::string(QH_GAME_PATH) + "' --headless --lang ja --speed 60 --offline --now 1700000000 --data '"
        + folder.path + "/data' --server http://127.0.0.1:9 --script '" + path + "' 2>&1");
    EXPECT_EQ(run.status, 0) << transcript(run);
}

} // namespace
} // namespace qh::test
