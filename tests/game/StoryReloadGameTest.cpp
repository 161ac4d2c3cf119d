// quietholm --watch, headless: the writer saves story files of a story folder while the game runs
// on the chat and on the wall. A clean save is loaded with the player's progress and screen kept; a save that
// breaks the story is refused with the checker's first problem over the screen, and the story
// as it was plays on until a save fixes it.

#include "GameRun.h"
#include "story/ChildProcess.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace qh::test {
namespace {

namespace fs = std::filesystem;

// Up to Pip's question in the chat, as in the tutorial demo; each wait-reload is a save by the test.
constexpr const char* kScript = R"(wait 5.5
tap 320 480
wait 0.5
tap 320 254
wait 0.3
type Robin
key return
wait 9.5
expect screen chat
expect text Shall I show you around?
# 1: Pip's first message is reworded.
wait-reload
expect screen chat
expect text Hi Robin, welcome back to Quietholm!
expect text Shall I show you around?
# The reloaded story plays on: the answer, the riddle on the Wall.
tap 270 820
wait 0.3
tap 320 690
wait 0.1
tap 568 588
wait 1.2
expect tutorial 2
wait 8
expect tutorial 5
tap 64 910
wait 0.5
expect screen wall
# 2: the riddle post is reworded.
wait-reload
expect screen wall
expect text what is the VERY FIRST word of our town motto?
screenshot @ROOT@/before.png
# The same text saved again: the screen comes back as it was, pixel for pixel.
wait-reload
screenshot @ROOT@/again.png
# The riddle's photo drawn anew in the story folder.
wait-reload
screenshot @ROOT@/redrawn.png
# 3: a comma goes missing; the story stays as it was.
wait-reload
expect screen wall
expect text The story was not reloaded
expect text GameData/Tutorial.scro:
expect text [json-syntax]
expect text what is the VERY FIRST word of our town motto?
# 4: fixed.
wait-reload
expect no-text The story was not reloaded
expect screen wall
expect tutorial 6
quit
)";

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

TEST(StoryReloadGame, ASaveReloadsTheStoryOnTheSameScreenAndABrokenOneShowsTheProblem)
{
    GameFolder folder;
    // A story folder of its own, with only the story files: the pictures come from the game's
    // content, and the checker's complaints that the folder lacks them must not stop a reload.
    const fs::path story = fs::path(folder.path) / "story";
    fs::create_directories(story);
    fs::copy(fs::path(QH_SOURCE_ROOT) / "content/GameData", story / "GameData", fs::copy_options::recursive);
    fs::create_directories(story / "GameImages/scenario");
    const fs::path tutorial = story / "GameData/Tutorial.scro";
    std::string script = kScript;
    for (size_t at; (at = script.find("@ROOT@")) != std::string::npos;)
        script.replace(at, 6, folder.path);
    std::ofstream(folder.path + "/script.txt") << script;
    ::setenv("TZ", "UTC", 1);
    ChildProcess game({QH_GAME_PATH, "--headless", "--offline", "--now", "1700000000", "--data", folder.path + "/data", "--content",
                          story.string(), "--watch", "--script", folder.path + "/script.txt"},
        folder.path + "/errors.txt");
    ASSERT_TRUE(game.started());

    std::string text = fileText(tutorial.string());
    auto edit = [&](const std::string& from, const std::string& to) {
        return [&, from, to] {
            text = replaced(text, from, to);
            std::ofstream(tutorial, std::ios::trunc) << text;
        };
    };
    const std::vector<std::function<void()>> saves = {
        edit("welcome to Quietholm!", "welcome back to Quietholm!"),
        edit("what is the FIRST word", "what is the VERY FIRST word"),
        [&] { std::ofstream(tutorial, std::ios::trunc) << text; },
        [&] {
            fs::copy_file(fs::path(QH_SOURCE_ROOT) / "content/GameImages/scenario/lake_night.png", story / "GameImages/scenario/welcome_sign.png");
        },
        edit("\"wait\": 3,", "\"wait\": 3"),
        edit("\"wait\": 3", "\"wait\": 3,"),
    };
    for (const auto& save : saves) {
        std::optional<std::string> line = game.readLine();
        ASSERT_EQ(line.value_or("(the game ended)"), "waiting for a reload") << fileText(folder.path + "/errors.txt");
        save();
    }
    EXPECT_EQ(game.readLine(), std::nullopt);
    std::string errors = fileText(folder.path + "/errors.txt");
    EXPECT_EQ(game.wait(), 0) << errors;
    EXPECT_NE(errors.find("quietholm: the story was not reloaded: GameData/Tutorial.scro:"), std::string::npos) << errors;
    std::string why;
    const SDL_Rect screen{0, 0, 640, 960};
    EXPECT_TRUE(samePixels(folder.path + "/before.png", folder.path + "/again.png", screen, why)) << why;
    EXPECT_FALSE(samePixels(folder.path + "/again.png", folder.path + "/redrawn.png", screen, why)) << "the old photo is still shown";
}

} // namespace
} // namespace qh::test
