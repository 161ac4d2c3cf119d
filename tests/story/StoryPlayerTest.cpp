// Runs the headless story player as a writer would, on small fixture stories, and reads its
// transcript, its dumps and its exit status.

#include "StoryRun.h"
#include "foundation/DictionaryText.h"
#include "foundation/TextUtils.h"
#include "platform/core/Array.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Float.h"
#include "platform/core/String.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace qh::test {
namespace {

// Runs the story player as a separate process and checks what comes out: transcript, JSON dumps,
// refusals, error text and exit status. A test usually hands a script to one of the two helpers
// here, which add a starting clock and call player() of the base class; that writes the script to
// the test's temporary folder, runs the tool to its end and returns a ToolRun. Free functions turn
// dump lines into dictionaries and number lists to compare. Scripted runs in one test overwrite
// the same script.txt and errors.txt, but a ToolRun holds its own copy of the output, so earlier
// results stay usable.
class StoryPlayer : public StoryRunTest {
protected:
    ToolRun playFixture(const std::string& script, const std::string& extra = "")
    {
        return player("tests/story/fixtures", script, "--now 1700000000 " + extra);
    }
    // Three lines go in front of the caller's script, so its first line is reported as
    // script.txt:4. Tests that check line numbers count from there; adding or removing a line here
    // shifts them all.
    ToolRun playRules(const std::string& script, const std::string& extra = "")
    {
        return player("tests/story/rules", "now 1718452800\nname Robin\nfriend Tutorial\n" + script, extra);
    }
};

// A line that does not parse is recorded as a failure but still returned as null, so the caller
// must test the result, or its cast, before reading from it.
RefPtr<Object> json(const std::string& line)
{
    RefPtr<Object> value = JSONObjectWithString(std::string_view(line));
    EXPECT_TRUE(value) << line;
    return value;
}

// Yields -1 after recording a failure for a missing key, so the caller's own comparison normally
// fails too instead of crashing. Reading as double matters for clock values: near 1700000003 a
// 32-bit float can only step by 128.
double number(const Dictionary& d, const char* key)
{
    auto* value = d.objectForKeyAs<Float>(key);
    EXPECT_NE(value, nullptr) << key;
    return value ? value->doubleValue() : -1;
}

// Takes two list shapes: with a key the items must be dictionaries holding that number, without
// one they must be Floats themselves. The result keeps the list's order, so comparing it with { 0,
// 2, 3 } checks order and length as well as content.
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
    // Only the keys copied here are compared. Others, such as "now", may differ between two dumps
    // without failing the restart check; a new piece of saved state has to be added to this list
    // to be covered.
    auto copy = Dictionary::create();
    for (const char* key : { "flags", "tutorialProgress", "srtmx", "wall", "avatars", "friends", "messageList" })
        copy->setObject(dump.objectForKey(key), key);
    std::string text;
    outputDictionary(*copy, text);
    // Each pass cuts one height from its key up to, but not including, the next comma or brace:
    // {"height":12.5,"idx":1} becomes {,"idx":1}. That is no longer JSON, which is fine because
    // the text is only compared. The loop ends because every pass removes the key it found, and it
    // relies on the value being a plain number.
    for (size_t at; (at = text.find("\"height\":")) != std::string::npos;)
        text.erase(at, text.find_first_of(",}", at) - at);
    return text;
}

// Transcript lines begin with "[" as well, as in "[+00:00:01] CHAT", so this picks out JSON only
// from a run made with --quiet.
std::vector<std::string> jsonLines(const ToolRun& run)
{
    std::vector<std::string> lines;
    for (const auto& line : run.lines) {
        if (line.starts_with("{") || line.starts_with("["))
            lines.push_back(line);
    }
    return lines;
}

TEST_F(StoryPlayer, PlaysBothChannelsThroughASaveAndARestart)
{
    ToolRun run = playFixture(fixtureText("tests/story/play-fixture.txt"), "--quiet --allow-any");
    ASSERT_EQ(run.status, 0) << run.errors;
    std::vector<std::string> lines = jsonLines(run);
    // An ASSERT, because the fixed indices below would read past the end of a shorter list. The
    // order is that of the script's commands: dump, calls, dump, dump.
    ASSERT_EQ(lines.size(), 4u) << "three dumps and one calls line";
    auto before = json(lines[0]);
    auto calls = json(lines[1]);
    auto after = json(lines[2]);
    auto end = json(lines[3]);
    auto* a = objectCast<Dictionary>(before);
    auto* b = objectCast<Dictionary>(after);
    auto* c = objectCast<Dictionary>(end);
    ASSERT_TRUE(a && b && c);

    // Before the save: the chat, the wall post, the riddle answered wrongly with its first hint.
    EXPECT_EQ(number(*a, "now"), 1700000003);
    auto* mira = a->objectForKeyAs<Dictionary>("avatars")->objectForKeyAs<Dictionary>("mira");
    ASSERT_NE(mira, nullptr);
    EXPECT_EQ(numbers(*mira->objectForKeyAs<Array>("newsfeed"), "idx"), (std::vector<double> { 0, 2, 3 }));
    // Index 1 is a position in the newsfeed, not an idx: it picks the entry whose idx is 2, since
    // idx 1 went to the wall.
    auto* riddle = mira->objectForKeyAs<Array>("newsfeed")->objectAtIndexAs<Dictionary>(1);
    EXPECT_EQ(riddle->objectForKeyAs<Array>("inputs")->objectAtIndexAs<String>(0)->value(), "lamp");
    EXPECT_EQ(number(*riddle, "hintEnd"), 1);
    EXPECT_EQ(numbers(*a->objectForKeyAs<Array>("wall"), "idx"), (std::vector<double> { 1 }));
    EXPECT_GT(number(*a->objectForKeyAs<Array>("wall")->objectAtIndexAs<Dictionary>(0), "height"), 0);

    // Every arming scheduled a notification, named by the character.
    auto* callList = objectCast<Array>(calls);
    ASSERT_NE(callList, nullptr);
    // The loop skips calls of other methods and would pass without checking anything if there were
    // no notifications, so the count is what proves they were made.
    int notices = 0;
    for (const auto& item : *callList) {
        auto* call = objectCast<Dictionary>(item.get());
        if (call->stringForKey("method") != "showLocalNotification")
            continue;
        auto* args = call->objectForKeyAs<Array>("args");
        const std::string text = args->objectAtIndexAs<String>(0)->value();
        EXPECT_TRUE(text == "Mira Holt has sent you a new Message!" || text == "Mira Holt has a new post on the wall!") << text;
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
    // Position 3 holds the entry with idx 5. Its select value 1 is the number of the chosen
    // option, the one the transcript test shows as 1) "South".
    EXPECT_EQ(number(*miraEnd->objectForKeyAs<Array>("newsfeed")->objectAtIndexAs<Dictionary>(3), "select"), 1);
    EXPECT_EQ(numbers(*c->objectForKeyAs<Array>("wall"), "idx"), (std::vector<double> { 1, 8 }));
    // Position 1 on the wall is the post with idx 8, stamped 14 seconds after the 1700000000 that
    // playFixture starts from.
    EXPECT_EQ(number(*c->objectForKeyAs<Array>("wall")->objectAtIndexAs<Dictionary>(1), "posttime"), 1700000014);
    EXPECT_EQ(c->objectForKeyAs<Array>("messageList")->objectAtIndexAs<Dictionary>(0)->stringForKey("aid"), "mira");
}

TEST_F(StoryPlayer, TheTranscriptTellsWhatThePlayerSeesInFullWithTimesThatOnlyMoveForward)
{
    // The same script as the restart test, but without --quiet, so the transcript itself is
    // printed. Expected pieces that start with "] " leave the time open; only the first two pin
    // it. Pieces with several lines also check the indent of 19 columns: 12 for the stamp and its
    // blank, 7 for the padded tag.
    ToolRun run = playFixture(fixtureText("tests/story/play-fixture.txt"), "--allow-any");
    ASSERT_EQ(run.status, 0) << run.errors;
    std::string transcript = run.text();
    for (const char* expected : {
             "[+00:00:00] FRIEND Mira Holt is now a friend\n",
             "[+00:00:01] CHAT   Mira Holt -> you: \"Hello Robin, welcome to the harbour.\"\n",
             "] WALL   Mira Holt [wall 0, mira:1]: \"The lamp was lit again last night.\"\n                   (photo lamp.png)\n",
             "] CHAT   Mira Holt -> you: \"What lights the harbour at night?\"\n"
             "                   answer expected: answer mira TEXT (2 tries)\n                   hints: hint mira\n",
             "] YOU    answer to Mira Holt: \"lamp\" -> wrong, 1 try left\n",
             "] HINT   Mira Holt -> you: \"Think of light you can carry.\"\n",
             "] YOU    answer to Mira Holt: \"Lantern\" -> correct\n",
             "options (choose mira N):\n                     0) North\n                     1) South\n",
             "] YOU    chose 1) \"South\" for Mira Holt\n",
             "] WALL   Mira Holt [wall 1, mira:8]: \"Heading south with Robin.\"\n",
             "] FLAG   110 (story cleared)\n",
         })
        EXPECT_NE(transcript.find(expected), std::string::npos) << expected << "\nin:\n" << transcript;
    EXPECT_EQ(transcript.find("FLAG_ID_"), std::string::npos) << "flag identifiers only with -v";
    EXPECT_EQ(transcript.find("NOTICE"), std::string::npos) << "notices only with -v";

    // Lines carry the moment something became visible, never an earlier scheduled time.
    std::vector<std::string> stamps;
    // Indented continuation lines carry no stamp and are skipped. What is kept, such as
    // "[+00:00:01", has zero-padded fields of fixed width, so sorting as text equals sorting by
    // time while the hours have two digits. Equal neighbours are allowed, as several things may
    // appear in the same second.
    for (const auto& line : run.lines) {
        if (line.starts_with("[+"))
            stamps.push_back(line.substr(0, line.find(']')));
    }
    EXPECT_TRUE(std::is_sorted(stamps.begin(), stamps.end())) << transcript;

    ToolRun verbose = playFixture(fixtureText("tests/story/play-fixture.txt"), "--allow-any -v");
    EXPECT_NE(verbose.text().find("FLAG   110 (story cleared, FLAG_ID_CONGRATULATION)"), std::string::npos) << verbose.text();
    EXPECT_NE(verbose.text().find("NOTICE Mira Holt: new message"), std::string::npos);
    EXPECT_NE(verbose.errors.find("LmScenario::LmScenario friends add end"), std::string::npos) << "engine log lines on stderr with -v";
}

TEST_F(StoryPlayer, EngineLogLinesAreHiddenCountedOrWrittenToAFile)
{
    ToolRun hidden = playFixture("check\n");
    EXPECT_EQ(hidden.text().find("LmScenario"), std::string::npos);
    EXPECT_NE(hidden.errors.find("engine log lines hidden (see them with -v or --log FILE)"), std::string::npos) << hidden.errors;

    // The path is quoted because the arguments become part of a shell command. The log lies in the
    // test's own folder, so TearDown removes it with the rest.
    ToolRun logged = playFixture("check\n", "--log '" + m_root + "/engine.log'");
    std::ifstream file(m_root + "/engine.log");
    std::string log((std::istreambuf_iterator<char>(file)), {});
    EXPECT_NE(log.find("LmScenario::LmScenario friends add end"), std::string::npos) << log;
    EXPECT_EQ(logged.errors.find("hidden"), std::string::npos) << logged.errors;
}

TEST_F(StoryPlayer, ActionsTheScreensWouldNotOfferAreRefusedWithTheReason)
{
    // One walk through the rules fixture that tries every kind of action a screen refuses.
    const std::string script = "friend gus\n"                                    // 4
                               "run 2\n"
                               "answer Tutorial hello\n"                         // 6
                               "choose Tutorial 1\n"                             // 7
                               "choose Tutorial 3\n"                             // 8
                               "choose Tutorial 7\n"                             // 9
                               "choose Tutorial 0\n"
                               "run 1\n"
                               "answer Tutorial hi\n"                            // 12
                               "run 40\n"
                               "wall-choose 0 0\n"                               // 14
                               "wall-hint 0\n"
                               "wall-hint Tutorial:2\n"
                               "wall-hint 0\n"                                   // 17
                               "wall-answer 5 owl\n"                             // 18
                               "wall-answer 0 \xF0\x9F\x98\x80\n"                // 19
                               "wall-answer 0 owl\n"
                               "run 2\n"
                               "answer Tutorial 06150\n"                         // 22
                               "answer Tutorial\n"                               // 23
                               "answer Tutorial 0615\n";
    // The order of the script matters. The four refused actions before "choose Tutorial 0" must
    // leave the question open for it, "answer Tutorial hi" has to fall while the next step is
    // still waiting, and "run 40" brings the wall post that the wall commands need. Both "0" and
    // "Tutorial:2" name that one post, so the third wall-hint is the one too many.
    ToolRun run = playRules(script);
    // Without --strict a refused action is only reported in the transcript, and the run still ends
    // with status 0.
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string text = run.text();
    struct Case {
        const char* refusal;
    } cases[] = {
        { "REFUSED friend gus: only the login adds a friend, and only \"Tutorial\"" },
        { "REFUSED answer Tutorial hello: it offers reply options, not a text box" },
        { "REFUSED choose Tutorial 1: option 1 has no reply text, so the panel leaves its place empty" },
        { "REFUSED choose Tutorial 3: the option panel shows only the first three options" },
        { "REFUSED choose Tutorial 7: option 7 does not exist (it has 4 options)" },
        { "REFUSED answer Tutorial hi: the chat bar is inactive: the newest message goes on by itself after its wait" },
        { "REFUSED wall-choose 0 0: it takes a typed answer, it has no options" },
        { "REFUSED wall-hint 0: the post offers 2 hints and all were taken: the screens show no hint chooser" },
        { "REFUSED wall-answer 5 owl: there is no wall post 5 (the wall has 1 post, numbered from 0)" },
        { "REFUSED wall-answer 0 \xF0\x9F\x98\x80: the text box refuses one of its characters" },
        { "REFUSED answer Tutorial 06150: the text box takes at most 4 characters here" },
        { "REFUSED answer Tutorial : the Send button needs some text" },
    };
    for (const auto& c : cases)
        EXPECT_NE(text.find(c.refusal), std::string::npos) << c.refusal << "\nin:\n" << text;
    // What the screens do offer still happens.
    EXPECT_NE(text.find("YOU    asked for hint 2 of 2 on Pip's post [wall 0, Tutorial:2]"), std::string::npos);
    EXPECT_NE(text.find("HINT   Hilda on Pip's post [wall 0, Tutorial:2]: \"It has big eyes.\""), std::string::npos);
    EXPECT_NE(text.find("YOU    answer to Pip: \"0615\" -> correct"), std::string::npos);

    // --strict turns every refusal into a failed run and names the lines.
    ToolRun strict = playRules(script, "--strict");
    EXPECT_EQ(strict.status, 1);
    EXPECT_NE(strict.errors.find("--strict: 12 actions were refused or did nothing ("), std::string::npos) << strict.errors;
    for (int line : { 4, 6, 7, 8, 9, 12, 14, 17, 18, 19, 22, 23 })
        EXPECT_NE(strict.errors.find("script.txt:" + std::to_string(line) + (line == 23 ? ")" : ", ")), std::string::npos) << line;

    // --allow-any performs what the screens would refuse: the third hint on a two-hint post closes it.
    ToolRun any = playRules("run 2\nchoose Tutorial 0\nrun 40\nwall-hint 0\nwall-hint 0\nwall-hint 0\nwall-answer 0 owl\n", "--allow-any");
    EXPECT_NE(any.text().find("ANYWAY wall-hint 0: the screens would not offer it: the post offers 2 hints and all were taken"), std::string::npos)
        << any.text();
    EXPECT_NE(any.text().find("asked for hint 3 of 2 on Pip's post [wall 0, Tutorial:2] -> the post is closed for good"), std::string::npos);
    EXPECT_NE(any.text().find("answer on Pip's post [wall 0, Tutorial:2]: \"owl\" -> ignored"), std::string::npos);
}

// The nickname box's own rule: accented and other scripts' names are taken, blank ones and
// emoji are not, as on the nickname screen.
TEST_F(StoryPlayer, NamesAreTakenAsTheNicknameScreenTakesThem)
{
    struct Case {
        const char* line;
        const char* expected;
    } cases[] = {
        { "name Zo\xC3\xAB", "my name is \"Zo\xC3\xAB\"" },
        { "name Jos\xC3\xA9", "my name is \"Jos\xC3\xA9\"" },
        { "name \xE3\x81\xB2\xE3\x81\xAA\xE3\x81\x9F", "my name is \"\xE3\x81\xB2\xE3\x81\xAA\xE3\x81\x9F\"" },
        { "name Mika\xF0\x9F\x98\x80", "the nickname box refuses one of its characters" },
        { "name \"   \"", "the nickname box needs a name" },
    };
    for (const auto& c : cases) {
        // Calls player() directly because playRules would already have set the name Robin. The
        // bytes are UTF-8: \xC3\xA9 is one accented letter, while the four bytes after "Mika" are
        // a single emoji.
        ToolRun run = player("tests/story/rules", std::string("now 1718452800\n") + c.line + "\n", "");
        EXPECT_NE(run.text().find(c.expected), std::string::npos) << c.line << "\n" << run.text() << run.errors;
    }
}

TEST_F(StoryPlayer, ExpectationsFailTheRunAndSayWhatWasFoundInstead)
{
    // Each line is tried in a run of its own at the same point of the story: the option chosen and
    // "Hold on a moment." newly arrived. A part of that text is enough for "expect text", but the
    // older "Pick one, Robin." no longer matches, as the newest arrival is what counts. The wall
    // post's wait is 30 s and began 1 s into the last "run 2", which leaves the 29 s in the
    // message.
    struct Case {
        const char* line;
        const char* failure; // nullptr: the expectation holds
    } cases[] = {
        { "expect flag 113", nullptr },
        { "expect not flag 110", nullptr },
        { "expect flag 30", "expect flag 30: flag 30 is not set" },
        { "expect friend Tutorial", nullptr },
        { "expect friend gus", "expect friend gus: gus is not a friend" },
        { "expect friend nobody", "there is no character \"nobody\"" },
        { "expect text \"Hold on\"", nullptr },
        { "expect text Tutorial \"Pick one, Robin.\"", "the newest arrival of Tutorial is Tutorial:1: \"Hold on a moment.\"" },
        { "expect text gus \"Gossip\"", "nothing has arrived from gus yet" },
        { "expect tutorial 1", nullptr },
        { "expect tutorial 12", "the tutorial step is 1" },
        { "expect nothing-due", "armed: Pip's wall post Tutorial:2 (due in 29 s)" },
        { "expect not nothing-due", nullptr },
    };
    for (const auto& c : cases) {
        ToolRun run = playRules(std::string("run 2\nchoose Tutorial 0\nrun 2\n") + c.line + "\n");
        // Status 1 means the script played and an expectation failed; a script that cannot be
        // understood, like the unterminated text below, gives 2.
        EXPECT_EQ(run.status, c.failure ? 1 : 0) << c.line << "\n" << run.errors;
        if (c.failure) {
            EXPECT_NE(run.errors.find(std::string("script.txt:7: expectation failed: ") + c.line + ": "), std::string::npos) << run.errors;
            EXPECT_NE(run.errors.find(c.failure), std::string::npos) << c.line << "\n" << run.errors;
            EXPECT_NE(run.text().find("EXPECT FAILED: "), std::string::npos);
        }
    }
    ToolRun bad = playRules("expect text \"unterminated\n");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.errors.find("script.txt:4: \"expect text\" needs a text in double quotes"), std::string::npos) << bad.errors;
}

TEST_F(StoryPlayer, ScriptsPlayInUtcOrInTheirOwnTimeZoneWhateverTheMachineSays)
{
    // At 12:00 UTC on 15 June it is already 16 June on Kiritimati (UTC+14).
    const std::string toTheDateRiddle = "run 2\nchoose Tutorial 0\nrun 40\nwall-answer 0 owl\nrun 2\n";
    // The environment prefix sets the machine's zone for this one process. Its trailing blank is
    // needed, since runTool joins it straight to the command. That 0615 is still correct shows the
    // variable does not decide the date.
    ToolRun utc = player("tests/story/rules", "now 1718452800\nfriend Tutorial\n" + toTheDateRiddle + "answer Tutorial 0615\n", "",
        "TZ=Pacific/Kiritimati ");
    EXPECT_NE(utc.text().find("\"0615\" -> correct"), std::string::npos) << utc.text();
    ToolRun local = player("tests/story/rules", "timezone Pacific/Kiritimati\nnow 1718452800\nfriend Tutorial\n" + toTheDateRiddle + "answer Tutorial 0616\n");
    EXPECT_NE(local.text().find("\"0616\" -> correct"), std::string::npos) << local.text();
    ToolRun unknown = playRules("timezone Mars/Olympus_Mons\n");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.errors.find("unknown time zone \"Mars/Olympus_Mons\""), std::string::npos) << unknown.errors;
    // A zone given as an option that the player cannot read is refused, not played as UTC.
    ToolRun option = playRules("dump\n", "--timezone JST-9");
    EXPECT_EQ(option.status, 2);
    EXPECT_NE(option.errors.find("--timezone: unknown time zone \"JST-9\""), std::string::npos) << option.errors;
    // No output at all, not even from the "dump" line, shows that the bad option stops the run
    // before the script starts.
    EXPECT_TRUE(option.lines.empty()) << option.text();
}

// A save folder given with --data holds the story as the run left it, without a "save" line,
// as the game saves when it quits; the next run goes on from there.
TEST_F(StoryPlayer, ASaveFolderKeepsTheStoryAtTheEndOfTheRun)
{
    const std::string data = m_root + "/data";
    std::filesystem::create_directories(data);
    ToolRun first = playRules("run 2\nchoose Tutorial 0\n", "--data '" + data + "'");
    ASSERT_EQ(first.status, 0) << first.errors;
    EXPECT_TRUE(std::filesystem::exists(data + "/Tutorial.svd"));
    // This script neither sets a clock nor adds the friend, so the friendship and the armed post
    // it finds can only come from the folder the first run left. It calls player() for that
    // reason, as playRules would add the friend again.
    ToolRun second = player("tests/story/rules", "expect friend Tutorial\nstatus\n", "--data '" + data + "'");
    EXPECT_EQ(second.status, 0) << second.text() << second.errors;
    // The choice was kept: the wall post it arms is on its way.
    EXPECT_NE(second.text().find("Armed to arrive by itself:\n  Pip's wall post Tutorial:2"), std::string::npos) << second.text();
}

TEST_F(StoryPlayer, StatusWallAndNextTellWhatWaitsAndWhatComes)
{
    // The first "next" brings the question, the second the reply to the choice, the third the wall
    // post. The second status shows 30 seconds to wait and the post arrives at +00:00:32, so the
    // second "next" stopped at +2. The options are listed as 0 and 2 because they keep their own
    // numbers, the ones "choose" takes, when others are left out.
    ToolRun run = playRules("next\nstatus\nchoose Tutorial 0\nnext\nstatus\nnext\nwall\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string text = run.text();
    EXPECT_NE(text.find("Waiting for your reply:\n  chat with Pip:\n    options (choose Tutorial N):\n      0) A\n      2) C\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Armed to arrive by itself:\n  Pip's wall post Tutorial:2: in 00:00:30\n"), std::string::npos) << text;
    // "next" stops at the first arrival.
    EXPECT_NE(text.find("[+00:00:32] WALL   Pip [wall 0, Tutorial:2]"), std::string::npos) << text;
    EXPECT_NE(text.find("  wall 0  Tutorial:2  Pip: \"Which bird hoots at night?\"  (open)\n"), std::string::npos) << text;
}

TEST_F(StoryPlayer, WidthWrapsLongTextsAndTheSampleWalkthroughPlaysClean)
{
    // With --strict, status 0 also proves that no action in the sample walkthrough was refused.
    ToolRun run = player("content", fixtureText("tests/story/sample-walkthrough.txt"), "--strict --width 60");
    ASSERT_EQ(run.status, 0) << run.errors;
    size_t longest = 0;
    for (const auto& line : run.lines)
        longest = std::max(longest, static_cast<size_t>(utf8_strlen(line)));
    EXPECT_LE(longest, 60u);
    // The break falls where the width demands it: stamp and tag take 19 columns, "Pip [wall 0,
    // Tutorial:4]: " 26 and the opening quote with "Welcome," 9, which makes 54. Adding " Robin!"
    // would reach 61, one over the limit.
    EXPECT_NE(run.text().find("[+00:00:23] WALL   Pip [wall 0, Tutorial:4]: \"Welcome,\n                   Robin! Here is your first riddle.\n"), std::string::npos) << run.text();
}

TEST_F(StoryPlayer, UnknownCommandsAndBadArgumentsStopWithStatus2)
{
    // These scripts go through playFixture, which adds no lines, so the reported numbers are those
    // of the script as written here. The first case has a good command on either side of the bad
    // one, to show that the right line is named.
    struct Case {
        const char* script;
        const char* error;
    } cases[] = {
        { "dump\nbogus thing\ndump\n", "script.txt:2: unknown command \"bogus\"" },
        { "choose mira first\n", "script.txt:1: \"choose\" needs an option number" },
        { "run -3\n", "script.txt:1: \"run\" needs a number of seconds of 0 or more" },
        { "wall-answer x hello\n", "script.txt:1: \"wall-answer\" needs a wall post: its position (0 = oldest) or ID:IDX" },
        { "save now\n", "script.txt:1: \"save\" takes no more arguments" },
        { "expect colour blue\n", "script.txt:1: \"expect colour\" is not an expectation" },
    };
    for (const auto& c : cases) {
        ToolRun run = playFixture(c.script, "--quiet");
        EXPECT_EQ(run.status, 2) << c.script;
        EXPECT_NE(run.errors.find(c.error), std::string::npos) << c.script << "\n" << run.errors;
    }
    // Comments, an empty line and a comment after leading blanks are all accepted, and none of
    // them prints anything.
    ToolRun comments = playFixture("# only a comment\n\n   # indented\n", "--quiet");
    EXPECT_EQ(comments.status, 0);
    EXPECT_TRUE(comments.lines.empty());

    // Goes through runTool directly, since --help has to work without a content folder or a
    // script.
    ToolRun help = runTool("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* word : { "--width", "--strict", "--allow-any", "--log", "--timezone", "wall-answer POST TEXT", "expect nothing-due",
             "expect text [ID] \"TEXT\"", "expect tutorial N", "expect friend ID", "expect flag N", "explore --content DIR" })
        EXPECT_NE(help.text().find(word), std::string::npos) << word;
}

TEST_F(StoryPlayer, ATerminalGetsAPromptWithTabCompletion)
{
    // All keys are sent at once after the first prompt. "run 2" has to come before "cho", because
    // the question must have arrived for its options to be completed. The last key, Ctrl-D on an
    // empty line, ends the session; without it the player would wait for more input and the read
    // loop in interactive() would not finish. That helper also checks for exit status 0.
    std::string out = interactive("tests/story/rules", { "fri\t", "Tu\t", "\r", "run 2\r", "cho\tTu\t\t\t", "2\r", "help hint\r", "\x04" });
    EXPECT_NE(out.find("> friend Tutorial "), std::string::npos) << out;
    EXPECT_NE(out.find("YOU    added Pip as a friend (the login)"), std::string::npos) << out;
    // Two tabs after the character list the options the panel shows.
    EXPECT_NE(out.find("0  2  "), std::string::npos) << out;
    EXPECT_NE(out.find("YOU    chose 2) \"C\" for Pip"), std::string::npos) << out;
    EXPECT_NE(out.find("hint ID"), std::string::npos) << out;
}

} // namespace
} // namespace qh::test
