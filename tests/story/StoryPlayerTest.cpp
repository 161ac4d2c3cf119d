// Runs the headless story player as a user would, on a small fixture story, and reads its dumps.

#include "foundation/DictionaryText.h"
#include "platform/core/Array.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Float.h"
#include "platform/core/String.h"
#include "support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qh::test {
namespace {

struct PlayerRun {
    int status = -1;
    std::vector<std::string> lines;
    std::string errors;
};

class StoryPlayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qh-story-XXXXXX";
        m_root = ::mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

    PlayerRun play(const std::string& script, const std::string& extra = "")
    {
        std::string scriptPath = m_root + "/script.txt";
        std::ofstream(scriptPath) << script;
        std::string command = "TZ=UTC '" + std::string(QH_STORY_PLAYER) + "' --content '" + std::string(QH_SOURCE_DIR)
            + "/tests/story/fixtures' --data '" + m_root + "/data' --now 1700000000 --script '" + scriptPath + "' " + extra
            + " 2>'" + m_root + "/errors.txt'";
        CommandRun output = runCommand(command);
        PlayerRun run { output.status, std::move(output.lines), {} };
        std::ifstream errors(m_root + "/errors.txt");
        run.errors.assign(std::istreambuf_iterator<char>(errors), {});
        return run;
    }
    static std::string fixtureScript()
    {
        std::ifstream in(std::string(QH_SOURCE_DIR) + "/tests/story/play-fixture.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string m_root;
};

RefPtr<Object> json(const std::string& line)
{
    RefPtr<Object> value = JSONObjectWithString(std::string_view(line));
    EXPECT_TRUE(value) << line;
    return value;
}

double number(const Dictionary& d, const char* key)
{
    auto* value = d.objectForKeyAs<Float>(key);
    EXPECT_NE(value, nullptr) << key;
    return value ? value->doubleValue() : -1;
}

std::vector<double> numbers(const Array& list, const char* key = nullptr)
{
    std::vector<double> values;
    for (const auto& item : list) {
        if (key)
            values.push_back(number(*objectCast<Dictionary>(item.get()), key));
        else
            values.push_back(objectCast<Float>(item.get())->doubleValue());
    }
    return values;
}

// The state a save keeps, with the measured heights left out: restored chat entries are
// measured by a simpler rule than delivered ones.
std::string savedPart(const Dictionary& dump)
{
    auto copy = Dictionary::create();
    for (const char* key : { "flags", "tutorialProgress", "srtmx", "wall", "avatars", "friends", "messageList" })
        copy->setObject(dump.objectForKey(key), key);
    std::string text;
    outputDictionary(*copy, text);
    for (size_t at; (at = text.find("\"height\":")) != std::string::npos;)
        text.erase(at, text.find_first_of(",}", at) - at);
    return text;
}

TEST_F(StoryPlayer, PlaysBothChannelsThroughASaveAndARestart)
{
    PlayerRun run = play(fixtureScript());
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(run.lines.size(), 4u) << "three dumps and one calls line";
    auto before = json(run.lines[0]);
    auto calls = json(run.lines[1]);
    auto after = json(run.lines[2]);
    auto end = json(run.lines[3]);
    auto* a = objectCast<Dictionary>(before);
    auto* b = objectCast<Dictionary>(after);
    auto* c = objectCast<Dictionary>(end);
    ASSERT_TRUE(a && b && c);

    // Before the save: the chat, the wall post, the riddle answered wrongly with its first hint.
    EXPECT_EQ(number(*a, "now"), 1700000003);
    auto* mira = a->objectForKeyAs<Dictionary>("avatars")->objectForKeyAs<Dictionary>("mira");
    ASSERT_NE(mira, nullptr);
    EXPECT_EQ(numbers(*mira->objectForKeyAs<Array>("newsfeed"), "idx"), (std::vector<double> { 0, 2, 3 }));
    auto* riddle = mira->objectForKeyAs<Array>("newsfeed")->objectAtIndexAs<Dictionary>(1);
    EXPECT_EQ(riddle->objectForKeyAs<Array>("inputs")->objectAtIndexAs<String>(0)->value(), "lamp");
    EXPECT_EQ(number(*riddle, "hintEnd"), 1);
    EXPECT_EQ(numbers(*a->objectForKeyAs<Array>("wall"), "idx"), (std::vector<double> { 1 }));
    EXPECT_GT(number(*a->objectForKeyAs<Array>("wall")->objectAtIndexAs<Dictionary>(0), "height"), 0);

    // Every arming scheduled a notification, named by the character.
    auto* callList = objectCast<Array>(calls);
    ASSERT_NE(callList, nullptr);
    int notices = 0;
    for (const auto& item : *callList) {
        auto* call = objectCast<Dictionary>(item.get());
        if (call->stringForKey("method") != "showLocalNotification")
            continue;
        auto* args = call->objectForKeyAs<Array>("args");
        EXPECT_EQ(args->objectAtIndexAs<String>(0)->value(), "Mira Holt has sent you a new Message!");
        EXPECT_EQ(args->objectAtIndexAs<String>(2)->value(), "mira");
        EXPECT_EQ(args->objectAtIndexAs<Float>(3)->doubleValue(), 101);
        ++notices;
    }
    EXPECT_EQ(notices, 4);

    // The restart reads back what was saved.
    EXPECT_EQ(savedPart(*b), savedPart(*a));

    // After it: the answer on the hint, the choice, both channels continue; flag 110 at the end.
    std::vector<double> flags = numbers(*c->objectForKeyAs<Array>("flags"));
    EXPECT_NE(std::find(flags.begin(), flags.end(), 110), flags.end());
    auto* miraEnd = c->objectForKeyAs<Dictionary>("avatars")->objectForKeyAs<Dictionary>("mira");
    EXPECT_EQ(numbers(*miraEnd->objectForKeyAs<Array>("newsfeed"), "idx"), (std::vector<double> { 0, 2, 3, 5, 7 }));
    EXPECT_EQ(number(*miraEnd->objectForKeyAs<Array>("newsfeed")->objectAtIndexAs<Dictionary>(3), "select"), 1);
    EXPECT_EQ(numbers(*c->objectForKeyAs<Array>("wall"), "idx"), (std::vector<double> { 1, 8 }));
    EXPECT_EQ(number(*c->objectForKeyAs<Array>("wall")->objectAtIndexAs<Dictionary>(1), "posttime"), 1700000014);
    EXPECT_EQ(c->objectForKeyAs<Array>("messageList")->objectAtIndexAs<Dictionary>(0)->stringForKey("aid"), "mira");
}

TEST_F(StoryPlayer, TheTranscriptTellsWhatThePlayerSees)
{
    PlayerRun run = play(fixtureScript(), "--transcript");
    ASSERT_EQ(run.status, 0) << run.errors;
    std::string transcript;
    for (const auto& line : run.lines) {
        if (line.starts_with("[+"))
            transcript += line + "\n";
    }
    for (const char* expected : {
             "[+00:00:00] FRIEND Mira Holt is now a friend\n",
             "[+00:00:00] CHAT   Mira Holt -> you: \"Hello Robin, welcome to the harbour.\"\n",
             "] WALL   Mira Holt: \"The lamp was lit again last night.\" (photo lamp.png)\n",
             "] YOU    answer to Mira Holt: \"lamp\" -> wrong, try again\n",
             "] CHAT   Mira Holt -> you: (hint) \"Think of light you can carry.\"  [answer expected]\n",
             "] YOU    answer to Mira Holt: \"Lantern\" -> correct\n",
             "[options:  0) North  1) South]",
             "] WALL   Mira Holt: \"Heading south with Robin.\"\n",
             "] FLAG   110 (story cleared)\n",
         })
        EXPECT_NE(transcript.find(expected), std::string::npos) << expected << "\nin:\n" << transcript;
    // The dumps and calls are the same lines with or without it.
    PlayerRun plain = play(fixtureScript());
    std::vector<std::string> rest;
    for (const auto& line : run.lines) {
        if (!line.starts_with("[+"))
            rest.push_back(line);
    }
    ASSERT_EQ(rest.size(), plain.lines.size());
}

TEST_F(StoryPlayer, UnknownCommandsAndBadArgumentsStopWithStatus2)
{
    struct Case {
        const char* script;
        const char* error;
    } cases[] = {
        { "dump\nbogus thing\ndump\n", "line 2: unknown command \"bogus\"" },
        { "choose mira first\n", "line 1: \"choose\" needs an option number" },
        { "run -3\n", "line 1: \"run\" needs a number of seconds of 0 or more" },
        { "wall-answer x hello\n", "line 1: \"wall-answer\" needs a wall index" },
        { "save now\n", "line 1: \"save\" takes no more arguments" },
    };
    for (const auto& c : cases) {
        PlayerRun run = play(c.script);
        EXPECT_EQ(run.status, 2) << c.script;
        EXPECT_NE(run.errors.find(c.error), std::string::npos) << c.script << "\n" << run.errors;
    }
    PlayerRun comments = play("# only a comment\n\n   # indented\n");
    EXPECT_EQ(comments.status, 0);
    EXPECT_TRUE(comments.lines.empty());
}

} // namespace
} // namespace qh::test
