// The friend list's share unlock and the settings' progress reset, played through the real game
// after the sample story's tutorial (demos/tutorial.txt), with the desktop host's own dialogs
// answering; the saves are read back with the save inspector.

#include "GameRun.h"

#include "platform/json/Document.h"
#include "tools/content-server/ServerProcess.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace qh::test {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kStart = 1700000000;

class SideScreensGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<ServerProcess>(
            std::vector<std::string> { "--port", "0", "--root", std::string(QH_SOURCE_ROOT) + "/content/server" }, root + "/server.log");
        ASSERT_GT(server->port(), 0);
        url = "http://127.0.0.1:" + std::to_string(server->port());
        tutorial = withoutFinalQuit(fileText(std::string(QH_SOURCE_ROOT) + "/demos/tutorial.txt"));
        ASSERT_NE(tutorial.find("expect tutorial 12"), std::string::npos);
    }
    void TearDown() override { server.reset(); }

    CommandRun play(const std::string& script, const std::string& name, int64_t now)
    {
        const std::string path = root + "/" + name + ".txt";
        std::ofstream(path) << script;
        return runCommand("TZ=UTC '" + std::string(QH_GAME_PATH) + "' --headless --now " + std::to_string(now) + " --data '" + root
            + "/data' --server '" + url + "' --script '" + path + "' 2>&1");
    }
    // The save folder as the save inspector reads it.
    std::string decodedSave()
    {
        CommandRun run = runCommand("'" + std::string(QH_SAVE_TOOL_PATH) + "' decode '" + root + "/data'");
        EXPECT_EQ(run.status, 0) << transcript(run);
        std::string text;
        for (const auto& line : run.lines)
            text += line + "\n";
        return text;
    }
    static std::string member(const json::Node& object, std::string_view name)
    {
        const json::Node* found = object.find(name);
        return found ? std::string(found->stringValue()) : std::string("(none)");
    }

    GameFolder folder;
    const std::string& root = folder.path;
    std::string url;
    std::string tutorial;
    std::unique_ptr<ServerProcess> server;
};

TEST_F(SideScreensGame, ASharedInvitationOpensTheLockedStory)
{
    // Wren's story waits behind a share: her row is the banner second from the bottom of the list.
    const std::string script = tutorial
        + "tap 192 915\n"
          "wait 0.5\n"
          "expect screen friends\n"
          "expect no-text Wren Alder\n"
          "drag 320 800 320 300 0.5\n"
          "wait 2\n"
          "tap 320 635\n"
          "wait 0.5\n"
          "expect text Where do you want to share?\n"
          "tap 240 560\n" // Facebook
          "wait 0.5\n"
          "expect text Posted to Facebook:\n"
          "tap 320 575\n" // the host's OK ends the share
          "wait 0.5\n"
          "expect screen friends\n"
          "expect no-text Where do you want to share?\n"
          "expect no-text Please wait\n"
          // Her first post falls due a minute and a half later, and she is listed by name.
          "wait 90\n"
          "expect text Wren Alder\n"
          "tap 64 915\n"
          "wait 1\n"
          "expect screen wall\n"
          "expect text Archive diary\n"
          "quit\n";
    CommandRun run = play(script, "share", kStart);
    ASSERT_EQ(run.status, 0) << transcript(run);
    EXPECT_NE(fileText(root + "/data/host.log").find("facebook share: \"Check out this free-to-play"), std::string::npos);

    const std::string saved = decodedSave();
    json::Document save = json::Document::parse(saved);
    ASSERT_TRUE(save.ok()) << saved;
    const json::Node* profile = save.root().find("profile.svd");
    ASSERT_NE(profile, nullptr);
    EXPECT_NE(member(*profile, "// flags set").find("112"), std::string::npos) << member(*profile, "// flags set");
    // Her story has begun: her first post is on the saved wall.
    const json::Node* wall = profile->find("newsfeed");
    ASSERT_TRUE(wall && wall->isArray());
    size_t hers = 0;
    for (const json::Node& post : wall->children())
        hers += member(post, "aid") == "wren";
    EXPECT_GE(hers, 1u);
}

TEST_F(SideScreensGame, AResetFromTheSettingsMakesTheNextStartAFirstStart)
{
    const std::string script = tutorial
        + "tap 576 915\n"
          "wait 0.5\n"
          "expect screen settings\n"
          "tap 320 596\n" // "Reset"
          "wait 0.3\n"
          "expect text Your progress will be reset.\n"
          "tap 190 575\n" // No: nothing happens
          "wait 1.5\n"
          "expect screen settings\n"
          "tap 320 596\n"
          "wait 0.3\n"
          "tap 450 575\n" // Yes
          "wait 1.5\n"
          "expect screen other\n"
          "expect text This application simulates\n"
          "quit\n";
    CommandRun run = play(script, "reset", kStart);
    ASSERT_EQ(run.status, 0) << transcript(run);
    EXPECT_TRUE(fs::exists(root + "/data/profile.svd")) << "the reset saved a story that has not begun";

    // No progress in any save: no nickname, no friend, nothing delivered, the tutorial's first step.
    const std::string saved = decodedSave();
    json::Document save = json::Document::parse(saved);
    ASSERT_TRUE(save.ok()) << saved;
    ASSERT_TRUE(save.root().isObject());
    size_t characters = 0;
    for (const json::Node& file : save.root().children()) {
        const json::Node* delivered = file.find("newsfeed");
        ASSERT_TRUE(delivered && delivered->isArray()) << file.name();
        EXPECT_EQ(delivered->size(), 0u) << file.name();
        if (file.name() == "profile.svd") {
            EXPECT_EQ(file.find("player_name"), nullptr);
            const json::Node* friends = file.find("friends");
            EXPECT_TRUE(friends && friends->size() == 0);
            EXPECT_EQ(member(file, "ttprg"), "1");
        } else {
            ++characters;
            EXPECT_EQ(member(file, "lastmsgid"), "-1") << file.name();
            EXPECT_EQ(member(file, "lastwallid"), "-1") << file.name();
        }
    }
    EXPECT_EQ(characters, 7u);
    // No scheduled notification.
    json::Document schedule = json::Document::parse(fileText(root + "/data/host_notifications.json"));
    ASSERT_TRUE(schedule.ok());
    EXPECT_TRUE(schedule.root().isArray());
    EXPECT_EQ(schedule.root().size(), 0u);

    // The next start is a first start: the disclaimer, then the nickname.
    CommandRun again = play("wait 5.5\n"
                            "expect screen other\n"
                            "expect text This application simulates\n"
                            "tap 320 480\n"
                            "wait 0.5\n"
                            "expect text Please enter a nickname\n"
                            "quit\n",
        "again", kStart + gameSeconds(script) + 60);
    EXPECT_EQ(again.status, 0) << transcript(again);
}

} // namespace
} // namespace qh::test
