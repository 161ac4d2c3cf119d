/*
 * Checks the story checker on small stories that each carry a known fault. Most tests start from
 * the fixture's valid two-character story, change it in memory and pass it to check(), which
 * writes it to disk and returns the sorted problems; find() and dump() then serve the assertions
 * and their messages. The order of the problems is part of what is tested, since several tests
 * address them by index. A second group runs the command-line tool through runTool() and looks at
 * its exit status and text, and a third holds the guide and the schema against the tables in the
 * code.
 */
#include "content/StoryFixture.h"

#include "ScenarioKeys.h"
#include "StoryChecker.h"
#include "Suggestion.h"

#include "platform/json/Document.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <sys/wait.h>

namespace qh::storycheck::test {
namespace {

using Change = std::function<void(StoryFixture&)>;

// Text for failure messages; an empty list is spelled out so that a failed expectation does not
// end in nothing.
std::string dump(const std::vector<Problem>& problems)
{
    std::string out;
    for (const Problem& p : problems)
        out += "  " + p.format() + "\n";
    return out.empty() ? "  (no problems)\n" : out;
}

// Writes the fixture as it stands now, so all changes to it have to be made before this call.
std::vector<Problem> check(StoryFixture& fixture)
{
    return checkStory(CheckOptions{fixture.write(), {}}).report.sorted();
}

// Returns the first problem with the code whose printed line contains the fragment, or null. The
// empty default fragment matches any line. The pointer leads into the vector passed in, so it may
// be kept only while that vector lives; calls on a temporary list just test it for null.
const Problem* find(const std::vector<Problem>& problems, Code code, const std::string& fragment = "")
{
    for (const Problem& p : problems) {
        if (p.code == code && p.format().find(fragment) != std::string::npos)
            return &p;
    }
    return nullptr;
}

// list({}) gives an empty JSON array, not an array holding a null.
picojson::value list(std::initializer_list<picojson::value> items)
{
    return picojson::value(picojson::array(items));
}

picojson::value num(double n)
{
    return picojson::value(n);
}

picojson::value str(const char* s)
{
    return picojson::value(std::string(s));
}

// Binary mode keeps the bytes and line ends as stored. A file that cannot be opened gives an empty
// string, which callers catch with an assertion of their own.
std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The status is the tool's exit code, or -1 if it could not be started or did not exit normally.
// The output holds standard output and standard error together.
struct ToolRun {
    int status = -1;
    std::string output;
};

// The arguments go through the shell as one string, so callers put paths in single quotes to keep
// spaces in them intact.
ToolRun runTool(const std::string& arguments)
{
    std::string command = std::string("'") + QH_STORY_CHECK_EXE + "' " + arguments + " 2>&1";
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 4096> buffer{};
    // Reads to the end before pclose(), so the tool can finish writing and nothing it prints is
    // lost.
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
        run.output.append(buffer.data(), n);
    int status = pclose(pipe);
    // pclose() returns a wait status and not the exit code: on Linux an exit with 1 arrives as
    // 256, which WEXITSTATUS turns back into 1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(StoryCheck, MinimalStoryChecksClean)
{
    // The other tests build on this: a fault can be blamed on the change a test makes only while
    // the unchanged fixture gives no problems.
    StoryFixture fixture;
    std::vector<Problem> problems = check(fixture);
    EXPECT_TRUE(problems.empty()) << dump(problems);
}

TEST(StoryCheck, ChoicePointsMakeAnEventGateReachable)
{
    // The gate is satisfiable only through points given to another character by a choice.
    StoryFixture fixture;
    // A reference into the fixture's own JSON, so the assignments below change the story that
    // check() writes.
    picojson::object& option = fixture.message("Tutorial", 1)["select"].get<picojson::array>()[0].get<picojson::object>();
    option["point"] = num(3);
    option["point_target"] = str("mira");
    // "gt" means "at least" in these gates, so the 3 points given by the choice just satisfy it.
    // Without them mira's counter would stay at 0 and the gate would be reported as out of reach.
    fixture.message("mira", 3)["event"] = list({str("mparam"), str("gt"), num(3)});
    std::vector<Problem> problems = check(fixture);
    EXPECT_TRUE(problems.empty()) << dump(problems);
}

TEST(StoryCheck, WriterNotesAreIgnored)
{
    StoryFixture fixture;
    // Both forms count as notes: a key that goes on after the slashes and the bare "//". Neither
    // may be reported as an unknown key.
    fixture.message("mira", 0)["// why"] = str("the answer is on the poster");
    fixture.profile("mira")["//"] = str("a note");
    std::vector<Problem> problems = check(fixture);
    EXPECT_TRUE(problems.empty()) << dump(problems);
}

// One fault for one test. The change is applied to a fresh fixture, and the name becomes part of
// the test's name, so it must be unique and made of letters, digits or underscores.
struct FaultCase {
    const char* name;
    Change change;
    Code code;
    const char* expected; // fragment of the problem line: file, line, column and text where it matters
};

class StoryCheckFault : public ::testing::TestWithParam<FaultCase> {};

// Asks that the expected problem is among those found, not that it is the only one, because a
// single change can have further consequences. The tests on cascades below check the exact lists.
TEST_P(StoryCheckFault, IsReported)
{
    StoryFixture fixture;
    GetParam().change(fixture);
    std::vector<Problem> problems = check(fixture);
    EXPECT_TRUE(find(problems, GetParam().code, GetParam().expected))
        << "expected [" << codeInfo(GetParam().code).name << "] containing: " << GetParam().expected << "\ngot:\n" << dump(problems);
}

const FaultCase kFaults[] = {
    {"JumpToMissingLabel", [](StoryFixture& f) { f.message("Tutorial", 0)["nextto"] = str("nowhere"); },
        Code::UnknownLabel, "error: idx 0: \"nextto\" names label \"nowhere\", which no message of \"Tutorial\" has [unknown-label]"},
    {"LabelOfAnotherCharacter", [](StoryFixture& f) { f.message("mira", 0)["dilabel"] = str("tutorial_end"); },
        Code::UnknownLabel, "(\"Tutorial\" has it, but a jump stays within its own character)"},
    {"DuplicateLabel", [](StoryFixture& f) { f.message("mira", 2)["label"] = str("won"); },
        Code::DuplicateLabel, "mira.scro:"},
    {"GateOnFlagNobodySets", [](StoryFixture& f) {
         // Flag 42 is set by no message in the fixture, so a gate waiting for it cannot open.
         f.message("mira", 3)["lfgcon"] = num(1);
         f.message("mira", 3)["lfg"] = list({num(42)});
     }, Code::GateNeverOpens, "mira.scro:"},
    {"EventGateOutOfReach", [](StoryFixture& f) { f.message("mira", 3)["event"] = list({str("mparam"), str("gt"), num(5)}); },
        Code::EventGateNeverHolds, "idx 3: event gate mparam >= 5 can never hold: the counter stays within 0..0"},
    {"ComparisonOtherThanGtMeansAtMost", [](StoryFixture& f) { f.message("mira", 3)["event"] = list({str("mparam"), str("ge"), num(0)}); },
        Code::EventGateWording, "comparison \"ge\" means \"at most\""},
    {"HintGroupOfOne", [](StoryFixture& f) { f.body("mira").erase(f.body("mira").begin() + 2); },
        Code::HintGroupTooSmall, "idx 0: hint group \"h1\" has 1 message(s)"},
    {"HintMessageAnswersDiffer", [](StoryFixture& f) { f.message("mira", 1)["dinput"] = list({str("sun")}); },
        Code::HintAnswersDiffer, "idx 1: answers typed after this hint"},
    {"AnswerNobodyCanType", [](StoryFixture& f) { f.message("mira", 0)["dinput"] = list({str("moon"), str("caf\xc3\xa9")}); },
        Code::UntypableAnswer, "idx 0: accepted answer \"caf\xc3\xa9\" has a character the text box refuses"},
    {"PhotoNotDrawn", [](StoryFixture& f) { f.message("Tutorial", 3)["photo"] = str("dor.png"); },
        Code::UnknownImage, "idx 3: \"photo\" image \"dor.png\" is neither in the artwork manifest nor drawn under GameImages; did you mean \"door.png\"?"},
    {"LandscapePhotoMissingFromHeightTable", [](StoryFixture& f) { f.setFile("GameData/imginfo.json", R"({"300": [], "450": []})"); },
        Code::PhotoHeightMissing, "idx 3: landscape photo \"door.png\" is missing from GameData/imginfo.json"},
    {"ChkidsWithoutLabelno", [](StoryFixture& f) { f.message("Tutorial", 6).erase("labelno"); },
        Code::ChkidsWithoutFlag, "idx 6: \"chkids\" run only when the message sets a flag"},
    {"FirstMessageIdNotZero", [](StoryFixture& f) {
         // Moves every idx up by 10, which keeps the order and the gaps between them, so the first
         // id is wrong while the sequence itself stays intact.
         for (picojson::value& m : f.body("mira"))
             m.get<picojson::object>()["idx"] = num(m.get<picojson::object>()["idx"].get<double>() + 10);
     }, Code::FirstIdxNotZero, "idx 10: the first message must have idx 0"},
    {"CharacterNeverOpens", [](StoryFixture& f) { f.profile("mira")["fg"] = list({num(77)}); },
        Code::NeverOpens, "profile: the character never opens: fg flag(s) 77 are never set"},
    {"EndingOnlyAfterSharing", [](StoryFixture& f) { f.profile("mira")["fg"] = list({num(112)}); },
        Code::EndingNeedsShare, "mira.scro:"},
    {"TutorialRiddleLabelMisspelt", [](StoryFixture& f) { f.message("Tutorial", 3)["label"] = str("Tutorial2"); },
        Code::TutorialFlow, "tutorial flow: no message labelled \"Tutorial_2\" (the riddle answered on the wall); did you mean \"Tutorial2\"?"},
    {"TutorialEndStopsBeforeFlag109", [](StoryFixture& f) {
         // Ending at message 5 in place of waiting cuts the path from "tutorial_end" to the
         // message that sets flag 109.
         f.message("Tutorial", 5).erase("wait");
         f.message("Tutorial", 5)["end"] = num(1);
     }, Code::TutorialFlow, "idx 5: tutorial flow: \"tutorial_end\" does not lead to the labelno 109 message"},
    {"MisspeltKeyIsAnErrorWithASuggestion", [](StoryFixture& f) { f.message("Tutorial", 0)["wiat"] = num(3); },
        Code::MisspeltKey, "error: idx 0: unknown key \"wiat\" is ignored by the game; did you mean \"wait\"?"},
    {"KeyInTheWrongCase", [](StoryFixture& f) { f.profile("mira")["messagebg"] = str("x.png"); },
        Code::MisspeltKey, "profile: unknown key \"messagebg\" is ignored by the game; did you mean \"messageBg\"?"},
    {"UnknownKeyFarFromAnyIsAWarning", [](StoryFixture& f) { f.message("Tutorial", 0)["mood"] = str("happy"); },
        Code::UnknownKey, "warning: idx 0: unknown key \"mood\" is ignored by the game [unknown-key]"},
    {"OptionKeyTypo", [](StoryFixture& f) {
         // The misspelt key is added to the first option, and the report has to name the option as
         // well as the message.
         f.message("Tutorial", 1)["select"].get<picojson::array>()[0].get<picojson::object>()["lable"] = str("ready");
     }, Code::MisspeltKey, "idx 1 option 0: unknown key \"lable\" is ignored by the game; did you mean \"label\"?"},
    {"PlaceholderTypo", [](StoryFixture& f) { f.message("Tutorial", 0)["message"] = str("Hello {player}."); },
        Code::UnknownPlaceholder, "has unknown placeholder {player}; did you mean {player_name}?"},
    {"WallFalseIsStillAWallPost", [](StoryFixture& f) { f.message("mira", 3)["wall"] = picojson::value(false); },
        Code::PresenceKey, "idx 3: \"wall\" is set: the game reads only that the key is there"},
    {"WrongValueType", [](StoryFixture& f) { f.message("Tutorial", 0)["wait"] = str("1"); },
        Code::WrongType, "idx 0: \"wait\" must be a whole number, not a string; the game reads the default"},
    {"CrowdCommentForMissingOption", [](StoryFixture& f) {
         // The new row goes behind the two comments already there, hence "gaya 2" in the expected
         // text, counting from 0.
         f.message("Tutorial", 3)["gaya"].get<picojson::array>().push_back(list({str("Neighbour"), str("Nice pick"), num(0), num(202), num(1)}));
     }, Code::CrowdKind, "idx 3 gaya 2: kind 202 needs option 1"},
    {"WallPostThatAnyCommentContinues", [](StoryFixture& f) {
         // All four keys of the typed riddle have to go: with "dinput" alone removed, the
         // remaining ones would be keys that are read only beside it.
         picojson::object& post = f.message("Tutorial", 3);
         for (const char* key : {"dinput", "dinputnum", "dilabel", "dilabel2"})
             post.erase(key);
     }, Code::OpenWallPost, "idx 3: any comment on this post continues the story"},
    {"DilabelWithoutAnswers", [](StoryFixture& f) { f.message("mira", 3)["dilabel"] = str("won"); },
        Code::IgnoredKey, "idx 3: dilabel, dilabel2 and dintime are read only when \"dinput\" is present"},
    {"BothChoiceTargetsOnOneChannel", [](StoryFixture& f) {
         // The option gets a second target while its first one stays, and both lead on within the
         // same channel.
         f.message("Tutorial", 1)["select"].get<picojson::array>()[0].get<picojson::object>()["label2"] = str("Tprog1");
     }, Code::Label2SameChannel, "idx 1 option 0: label and label2 both continue"},
    {"NumberBeyondDoubleRange", [](StoryFixture& f) { f.setFile("GameData/mira.scro", R"({"profile": {"rarity": 1e999}, "body": []})"); },
        Code::WrongType, "GameData/mira.scro:1:24: error: profile: \"rarity\" must be a whole number, not inf"},
    {"PictureListedButNeverDrawn", [](StoryFixture& f) {
         // Lists a fifth picture that has no drawn file. The line breaks inside the raw string
         // matter, because the expected position 5:14 points at that fifth entry.
         f.setFile("art/story-art.json", R"([{"file": "guide.png", "kind": "icon", "dir": "icon", "width": 180, "height": 180, "palette": ["#112233"], "subject": "a guide"},
             {"file": "mira.png", "kind": "icon", "width": 180, "height": 180, "palette": ["#112233"], "subject": "Mira"},
             {"file": "door.png", "kind": "photo", "width": 450, "height": 300, "palette": ["#aa0000"], "subject": "a red door"},
             {"file": "crowd.png", "kind": "gaya_icon", "width": 128, "height": 128, "palette": ["#112233"], "subject": "a neighbour"},
             {"file": "mira_new.png", "kind": "icon", "dir": "icon", "width": 180, "height": 180, "palette": ["#112233"], "subject": "Mira"}])");
         // The picture has to be used by the story as well; the expected problem is about one that
         // is listed and used but not drawn.
         f.profile("mira")["proficon"] = str("mira_new.png");
     }, Code::PictureNotDrawn, "art/story-art.json:5:14: error: mira_new.png: picture \"mira_new.png\" is used by the story but not drawn under GameImages/icon"},
    {"EmptyOptionListIsAnError", [](StoryFixture& f) { f.message("Tutorial", 1)["select"] = list({}); },
        Code::EmptySelect, "error: idx 1: \"select\" is empty"},
    {"AnswerOfIdeographicSpaces", [](StoryFixture& f) { f.message("mira", 0)["dinput"] = list({str("moon"), str("\xe3\x80\x80 ")}); },
        Code::AnswerNormalisesToNothing, "error: idx 0: accepted answer \"\xe3\x80\x80 \" is only spaces"},
    {"CommaInTheNumberBox", [](StoryFixture& f) {
         // Answer mode 1 brings up the number box, which keeps digits and one point, so the comma
         // in "3,5" can never be typed and the answer can never match.
         f.message("mira", 0)["dinputcon"] = num(1);
         f.message("mira", 0)["dinput"] = list({str("3,5")});
     }, Code::UntypableAnswer, "error: idx 0: accepted answer \"3,5\" cannot be typed in answer mode 1: the number box of this answer mode keeps only digits and one point"},
    {"PostHeldByAnotherCharactersFlag", [](StoryFixture& f) {
         f.message("Tutorial", 3)["lfgcon"] = num(1);
         f.message("Tutorial", 3)["lfg"] = list({num(110)});
     }, Code::GatedPostTime, "warning: idx 3: this post waits for flag 110 (set by \"mira\"): once it opens, the post shows dated at its old due time"},
    {"TutorialHiddenByItsOwnUnreadMessage", [](StoryFixture& f) { f.message("Tutorial", 5)["labelno"] = num(120); },
        Code::HiddenWithUnread, "warning: idx 5: flag 120 takes \"Tutorial\" off the lists while its chat message(s) idx 5 may still be unread"},
    {"ScenarioFileNotListed", [](StoryFixture& f) { f.setFile("GameData/old.scro", R"({"profile": {}, "body": []})"); },
        Code::UnlistedCharacter, "GameData/old.scro: warning: \"old\" is not in GameData/scenariolist, so the game never loads this file"},
};

// Names the tests after their rows, as in
// StoryCheck/StoryCheckFault.IsReported/JumpToMissingLabel, so that a single fault can be run with
// a filter.
INSTANTIATE_TEST_SUITE_P(StoryCheck, StoryCheckFault, ::testing::ValuesIn(kFaults),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// Positions come from the text as written: the key for a key's problem, the value for a value's,
// the place a comma belongs for a missing one; columns count characters, not bytes.
TEST(StoryCheckPositions, PointAtTheKeyTheValueOrTheMissingComma)
{
    // These cases give the whole file as text, since edits to the fixture's JSON values would
    // leave the layout, and so the positions, to the code that writes them out.
    struct Case {
        const char* name;
        const char* miraText;
        Code code;
        SourcePos pos;
    };
    const Case cases[] = {
        {"key typo", "{\"profile\": {\"name\": \"Mira\", \"scenario\": \"mira\", \"cidx\": 1, \"fg\": [109]},\n"
                     " \"body\": [\n"
                     "  {\"idx\": 0, \"labelno\": 110, \"message\": \"Caf\xc3\xa9!\", \"wiat\": 2, \"end\": 1}\n"
                     " ]}",
            Code::MisspeltKey, {3, 50}},
        {"label value", "{\"profile\": {\"name\": \"Mira\", \"scenario\": \"mira\", \"cidx\": 1, \"fg\": [109]},\n"
                        " \"body\": [\n"
                        "  {\"idx\": 0, \"message\": \"Hi\", \"nextto\":  \"gone\", \"wait\": 1},\n"
                        "  {\"idx\": 1, \"labelno\": 110, \"message\": \"Bye\", \"end\": 1}\n"
                        " ]}",
            Code::UnknownLabel, {3, 42}},
        {"missing comma", "{\"profile\": {\"name\": \"Mira\", \"scenario\": \"mira\"},\n"
                          " \"body\": [\n"
                          "  {\"idx\": 0, \"message\": \"Hi\", \"wait\": 1}\n"
                          "  {\"idx\": 1, \"message\": \"Bye\"}\n"
                          " ]}",
            Code::JsonSyntax, {3, 41}},
        {"trailing comma", "{\"profile\": {\"name\": \"Mira\", \"scenario\": \"mira\"},\n"
                           " \"body\": [\n"
                           "  {\"idx\": 0, \"message\": \"Hi\", \"end\": 1},\n"
                           " ]}",
            Code::JsonSyntax, {3, 40}},
        {"wrong type in an array", "{\"profile\": {\"name\": \"Mira\", \"scenario\": \"mira\", \"cidx\": 1, \"fg\": [109]},\n"
                                   " \"body\": [\n"
                                   "  {\"idx\": 0, \"labelno\": 110, \"message\": \"Bye\", \"end\": 1,\n"
                                   "   \"chkids\": [\"Tutorial\", 7]}\n"
                                   " ]}",
            Code::WrongType, {4, 14}},
    };
    for (const Case& c : cases) {
        StoryFixture fixture;
        fixture.setFile("GameData/mira.scro", c.miraText);
        std::vector<Problem> problems = check(fixture);
        const Problem* p = find(problems, c.code);
        // Has to be fatal, as the lines below dereference the pointer.
        ASSERT_NE(p, nullptr) << c.name << "\n" << dump(problems);
        EXPECT_EQ(p->file, "GameData/mira.scro") << c.name;
        EXPECT_EQ(p->pos, c.pos) << c.name << ": " << p->format();
    }
}

// A file that does not parse is one problem: its character is not reported missing, nobody's
// references to it are reported, and conclusions about the whole story wait for the fix.
TEST(StoryCheckCascades, BrokenFileIsReportedOnce)
{
    StoryFixture fixture;
    // The comma is left out after the 0 in column 11, so the report belongs to column 12.
    fixture.setFile("GameData/mira.scro", "{\"profile\": {\"name\": \"Mira\"},\n \"body\": [\n  {\"idx\": 0 \"message\": \"x\"}\n ]}");
    // Makes Tutorial refer to the broken character, which must not add a problem about an unknown
    // one.
    fixture.message("Tutorial", 1)["select"].get<picojson::array>()[0].get<picojson::object>()["point_target"] = str("mira");
    fixture.message("Tutorial", 1)["select"].get<picojson::array>()[0].get<picojson::object>()["point"] = num(1);
    std::vector<Problem> problems = check(fixture);
    // One syntax error and one note that checks were skipped; anything more would be a consequence
    // reported as a fault of its own.
    ASSERT_EQ(problems.size(), 2u) << dump(problems);
    EXPECT_EQ(problems[0].code, Code::JsonSyntax);
    EXPECT_EQ(problems[0].format(),
        "GameData/mira.scro:3:12: error: not valid JSON: expected ',' or '}' after a member (is a comma missing here?) [json-syntax]");
    EXPECT_EQ(problems[1].code, Code::ChecksSkipped);
    EXPECT_EQ(problems[1].severity, Severity::Note);
}

TEST(StoryCheckCascades, MissingFileIsReportedOnceAtItsListEntry)
{
    StoryFixture fixture;
    // "zed" is listed but has no file. Its entry starts at column 10 of the second line, which is
    // the position expected below.
    fixture.setFile("GameData/scenariolist", "[\"Tutorial\",\n \"mira\", \"zed\"]");
    // A second mention of "zed" must not lead to a second report of the same absent file.
    fixture.message("Tutorial", 6)["chkids"] = list({str("mira"), str("zed")});
    std::vector<Problem> problems = check(fixture);
    ASSERT_EQ(problems.size(), 2u) << dump(problems);
    EXPECT_EQ(problems[0].format(), "GameData/scenariolist:2:10: error: the scenario file \"zed.scro\" of listed character \"zed\" is missing;"
                                    " the game skips the character [missing-character-file]");
    EXPECT_EQ(problems[1].code, Code::ChecksSkipped);
}

// A typo in a jump, a hint group or a character id is reported where it is, and the story is
// followed as the writer meant it, so the messages behind the typo are not reported as lost.
TEST(StoryCheckCascades, TyposDoNotLoseTheMessagesBehindThem)
{
    // The count covers all problems found, and every one of them must carry the code, so a single
    // follow-up such as an unreachable message fails the case.
    struct Case {
        const char* name;
        Change change;
        Code code;
        size_t count;
        const char* fragment; // of the first problem
    };
    const Case cases[] = {
        {"jump", [](StoryFixture& f) {
             // Three messages with two misspelt targets each make the six problems expected for
             // this case.
             for (int idx : {0, 1, 2})
                 f.message("mira", idx)["dilabel"] = f.message("mira", idx)["dilabel2"] = str("wno");
         }, Code::UnknownLabel, 6, "\"dilabel\" names label \"wno\", which no message of \"mira\" has; did you mean \"won\"?"},
        {"hint group", [](StoryFixture& f) {
             // Messages 1 and 2 form the group "h_moon" and refer to it correctly. Only message 0
             // asks for "h_mon", which has no members, so exactly one problem remains.
             for (int idx : {1, 2})
                 f.message("mira", idx)["hintid"] = f.message("mira", idx)["hint"] = str("h_moon");
             f.message("mira", 0)["hint"] = str("h_mon");
         }, Code::HintGroupTooSmall, 1, "hint group \"h_mon\" has 0 message(s) with \"hintid\": \"h_mon\"; a chat hint needs at least two; did you mean \"h_moon\"?"},
        {"character", [](StoryFixture& f) { f.message("Tutorial", 6)["chkids"] = list({str("mria")}); }, Code::UnknownCharacter, 1,
            "\"chkids\" names character \"mria\", which is not in the scenario list; did you mean \"mira\"?"},
    };
    for (const Case& c : cases) {
        StoryFixture fixture;
        c.change(fixture);
        std::vector<Problem> problems = check(fixture);
        EXPECT_EQ(problems.size(), c.count) << c.name << "\n" << dump(problems);
        for (const Problem& p : problems)
            EXPECT_EQ(p.code, c.code) << c.name << "\n" << dump(problems);
        // The count above is checked without stopping the test, so an empty list can get this far
        // and must not be indexed.
        if (!problems.empty()) {
            EXPECT_NE(problems[0].format().find(c.fragment), std::string::npos) << c.name << "\n" << dump(problems);
        }
    }
}

// A gate on a flag nobody sets cuts off the ending and a character opened by it: the gate is
// printed first, what follows from it indented under it, and a problem of its own stays apart.
TEST(StoryCheckCascades, ConsequencesFollowTheirRootCause)
{
    StoryFixture fixture;
    // Ann opens on flag 110, which mira's story sets, so whatever blocks mira blocks Ann as well.
    fixture.setFile("GameData/scenariolist", R"(["Tutorial", "mira", "Ann"])");
    fixture.setFile("GameData/Ann.scro", R"({"profile": {"name": "Ann", "scenario": "Ann", "cidx": 2, "proficon": "guide.png", "chf": 1, "fg": [110]},
        "body": [{"idx": 0, "message": "You did it!", "end": 1}]})");
    // The one root cause: flag 42 is never set, so mira's story stops before its end.
    fixture.message("mira", 3)["lfgcon"] = num(1);
    fixture.message("mira", 3)["lfg"] = list({num(42)});
    // No message leads to idx 9. This fault has nothing to do with the gate and must stay a
    // problem of its own.
    fixture.body("mira").push_back(parseJson(R"({"idx": 9, "message": "Nobody jumps here.", "end": 1})"));
    std::vector<Problem> problems = check(fixture);
    // The gate, its two consequences and the unrelated message make four.
    ASSERT_EQ(problems.size(), 4u) << dump(problems);
    EXPECT_EQ(problems[0].code, Code::GateNeverOpens) << dump(problems);
    // A cause of -1 marks a problem that stands by itself; any other value is the index of its
    // cause in the sorted list, here 0 for the gate.
    EXPECT_EQ(problems[0].cause, -1);
    // "Ann" sorts before "mira", yet its never-open follows the gate that causes it.
    for (size_t i : {1u, 2u})
        EXPECT_EQ(problems[i].cause, 0) << dump(problems);
    // The two consequences may come in either order, so both places are searched.
    EXPECT_TRUE(find({problems[1], problems[2]}, Code::NeverOpens, "GameData/Ann.scro")) << dump(problems);
    EXPECT_TRUE(find({problems[1], problems[2]}, Code::NoEnding)) << dump(problems);
    EXPECT_EQ(problems[3].code, Code::UnreachableMessage) << dump(problems);
    EXPECT_EQ(problems[3].cause, -1);

    ToolRun run = runTool("'" + fixture.dir().string() + "'");
    // The tool prints a consequence on the line after its cause, indented by four spaces.
    EXPECT_NE(run.output.find("[gate-never-opens]\n    GameData/Ann.scro:1:"), std::string::npos) << run.output;
}

// A story folder is checked as the game plays it, over the game's own content: the data files it
// lacks come from there (a note each, not an error), and so do the images drawn there.
TEST(StoryCheckGameContent, WhatTheStoryFolderLacksComesFromTheGamesOwnContent)
{
    StoryFixture fixture;
    fixture.message("Tutorial", 0)["photo"] = str("lantern_poster.png"); // drawn only in the game's content
    // The files are deleted from the folder after it is written. check() is not used here, since
    // it would write the fixture once more and could bring them back.
    std::filesystem::path dir = fixture.write();
    std::filesystem::remove(dir / "GameData/credit.txt");
    std::filesystem::remove(dir / "GameData/gayainfo.json");
    CheckResult alone = checkStory(CheckOptions{dir, {}});
    // One error each for the poster image, the credits and the commenter table.
    EXPECT_EQ(alone.report.errorCount(), 3u) << dump(alone.report.sorted());

    // The third option names the game's own content folder, which fills in what the story folder
    // lacks.
    CheckResult over = checkStory(CheckOptions{dir, {}, std::filesystem::path(QH_SOURCE_DIR) / "content"});
    std::vector<Problem> problems = over.report.sorted();
    // Counts errors alone, so the notes about borrowed files, which are looked for next, do not
    // disturb it.
    EXPECT_EQ(over.report.errorCount(), 0u) << dump(problems);
    EXPECT_TRUE(find(problems, Code::FromGameContent, "GameData/credit.txt: note: the story folder has no credits file; the game's own")) << dump(problems);
    EXPECT_TRUE(find(problems, Code::FromGameContent, "GameData/gayainfo.json: note:")) << dump(problems);
    EXPECT_FALSE(find(problems, Code::MissingFile)) << dump(problems);
    EXPECT_FALSE(find(problems, Code::UnknownImage)) << dump(problems);
}

TEST(StoryCheckCascades, BrokenManifestDoesNotMakeEveryImageUnknown)
{
    StoryFixture fixture;
    // The entry is never closed, so the manifest cannot be parsed. With no list of pictures to
    // compare against, reports of unknown images or unused art would be noise.
    fixture.setFile("art/story-art.json", "[{\"file\": \"guide.png\",]");
    std::vector<Problem> problems = check(fixture);
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems[0].code, Code::JsonSyntax) << dump(problems);
    EXPECT_FALSE(find(problems, Code::UnknownImage)) << dump(problems);
    EXPECT_FALSE(find(problems, Code::UnusedArt)) << dump(problems);
}

TEST(StoryCheckOrder, RootCausesComeFirst)
{
    StoryFixture fixture;
    // This fault is real and independent, yet it must come after the syntax error, which can hide
    // more of the story.
    fixture.message("Tutorial", 0)["nextto"] = str("nowhere");
    // The comma between the icon and the text after it is left out, so the whole table is
    // unreadable.
    fixture.setFile("GameData/gayainfo.json", "[[\"Neighbour\", \"crowd.png\" \"next door\"]]");
    std::vector<Problem> problems = check(fixture);
    ASSERT_GE(problems.size(), 2u) << dump(problems);
    EXPECT_EQ(problems[0].code, Code::JsonSyntax) << dump(problems);
    EXPECT_EQ(problems[0].file, "GameData/gayainfo.json");
    // An unreadable commenter table is not reported again as commenters without icons.
    EXPECT_FALSE(find(problems, Code::CrowdCommenter)) << dump(problems);
}

TEST(StoryCheckSuggestion, NearestCandidateWithinADistanceThatGrowsWithLength)
{
    const std::vector<std::string> keys = {"wait", "label", "labelno", "dilabel", "dilabel2", "dinputcon", "messageBg"};
    struct Case {
        const char* word;
        const char* expected; // "" = no suggestion
    };
    // The allowed distance depends on the word's length. "xlabelno" is one edit away from
    // "labelno" and gets it, while "ylabel2" is two edits from both "label" and "dilabel2" and
    // gets no suggestion. "w" would need three more letters to become "wait", far too many for a
    // single one. A letter in the wrong case costs no more than any other slip, as "Wait" and
    // "messagebg" show.
    const Case cases[] = {
        {"wiat", "wait"}, {"Wait", "wait"}, {"lable", "label"}, {"dinput_con", "dinputcon"}, {"dilable2", "dilabel2"},
        {"messagebg", "messageBg"}, {"labelnumber", ""}, {"xy", ""}, {"mood", ""}, {"w", ""}, {"xlabelno", "labelno"},
        {"ylabel2", ""},
    };
    for (const Case& c : cases) {
        std::optional<std::string> got = closestMatch(c.word, keys);
        EXPECT_EQ(got.value_or(""), c.expected) << c.word;
    }
    // Swapping two neighbouring letters counts as one edit; with substitutions alone "wiat" would
    // be two away from "wait".
    EXPECT_EQ(editDistance("wiat", "wait"), 1u);
    // Two substitutions and one added letter make three.
    EXPECT_EQ(editDistance("kitten", "sitting"), 3u);
}

// The guide explains every code, and the schema offers editors exactly the keys the game reads.
TEST(StoryCheckDocs, GuideExplainsEveryCode)
{
    std::string guide = readText(std::filesystem::path(QH_SOURCE_DIR) / "docs" / "STORY-CHECK.md");
    ASSERT_FALSE(guide.empty());
    // Goes through the code's own table, so a new code without a section in the guide fails this
    // test.
    for (const CodeInfo& info : allCodes()) {
        std::string heading = "### `" + std::string(info.name) + "`";
        size_t at = guide.find(heading);
        ASSERT_NE(at, std::string::npos) << "docs/STORY-CHECK.md has no section " << heading;
        // The section reaches to the next heading of any level, or to the end of the guide for the
        // last one. Without this limit, an example or severity in a later section would count for
        // this one.
        size_t next = guide.find("\n#", at + heading.size());
        std::string section = guide.substr(at, next == std::string::npos ? std::string::npos : next - at);
        // A code fence is taken as the sign of an example.
        EXPECT_NE(section.find("```"), std::string::npos) << heading << " has no example";
        EXPECT_NE(section.find(severityName(info.severity)), std::string::npos) << heading << " does not say its severity";
    }
}

// Collects the property names under one entry of "definitions". If a level is absent the set stays
// empty, so the comparison in the test fails with a readable difference and no null pointer is
// followed.
std::set<std::string> schemaKeys(const json::Node& schema, std::string_view definition)
{
    std::set<std::string> out;
    const json::Node* defs = schema.find("definitions");
    const json::Node* def = defs ? defs->find(definition) : nullptr;
    const json::Node* properties = def ? def->find("properties") : nullptr;
    if (properties) {
        for (const json::Node& p : properties->children())
            out.emplace(p.name());
    }
    return out;
}

// Taking the array by reference lets its length be deduced. As a set, the table can be compared
// without regard to order.
template<size_t N>
std::set<std::string> keySet(const std::string_view (&keys)[N])
{
    return std::set<std::string>(std::begin(keys), std::end(keys));
}

TEST(StoryCheckDocs, SchemaListsTheKeysTheGameReads)
{
    std::string text = readText(std::filesystem::path(QH_SOURCE_DIR) / "docs" / "scenario.schema.json");
    json::Document schema = json::Document::parse(text);
    ASSERT_TRUE(schema.ok()) << schema.error()->describe();
    // Equality works both ways: a key the schema lacks and a key it offers without need both fail.
    EXPECT_EQ(schemaKeys(schema.root(), "scenario"), keySet(keys::kScenario));
    EXPECT_EQ(schemaKeys(schema.root(), "profile"), keySet(keys::kProfile));
    EXPECT_EQ(schemaKeys(schema.root(), "message"), keySet(keys::kMessage));
    EXPECT_EQ(schemaKeys(schema.root(), "option"), keySet(keys::kOption));
}

// The command-line tool on the committed broken fixture: one line per problem, exit status 1.
TEST(StoryCheckTool, ReportsBrokenFixtureAndFails)
{
    ToolRun run = runTool(std::string("'") + QH_STORY_FIXTURES + "/broken'");
    // The tool exits with 1 when it finds errors, which scripts can tell apart from 0 for a story
    // without any and 2 for a wrong call.
    EXPECT_EQ(run.status, 1) << run.output;
    // Each text may appear anywhere in the output, so the order is not checked here. The summary
    // line fixes the total at six errors, of which five are spelled out.
    for (const char* line : {
             "GameData/Tutorial.scro:8:5: error: idx 3: tutorial flow: \"Tutorial_2\" must be a wall post with a typed riddle [tutorial-flow]",
             "GameData/bo.scro:5:79: error: idx 1: \"dilabel\" names label \"rigth\", which no message of \"bo\" has [unknown-label]",
             "GameData/bo.scro:6:53: error: idx 2: label-flag gate can never open: flag(s) 30 are never set [gate-never-opens]",
             "GameData/bo.scro:2:70: error: profile: \"proficon\" image \"bo_face.png\" is neither in the artwork manifest nor drawn under GameImages [unknown-image]",
             "art/story-art.json:2:3: error: guide.png: picture \"guide.png\" is used by the story but not drawn under GameImages: run quietholm-artgen --story on the story folder [picture-not-drawn]",
             "story-check: 2 characters, 10 messages, 6 errors, 0 warnings",
         })
        EXPECT_NE(run.output.find(line), std::string::npos) << "missing: " << line << "\noutput:\n" << run.output;
}

TEST(StoryCheckTool, JsonOutputContextAndExplain)
{
    std::string fixture = std::string("'") + QH_STORY_FIXTURES + "/broken'";
    ToolRun json = runTool("--json " + fixture);
    EXPECT_EQ(json.status, 1);
    // The whole output has to parse, and runTool() merges both streams, so a stray message on
    // either would break it.
    json::Document parsed = json::Document::parse(json.output);
    ASSERT_TRUE(parsed.ok()) << json.output;
    // Six entries, matching the error count of the plain report on the same fixture. The assertion
    // is fatal because the first entry is dereferenced next.
    ASSERT_EQ(parsed.root().size(), 6u);
    const json::Node& first = *parsed.root().at(0);
    EXPECT_EQ(first.find("file")->stringValue(), "GameData/bo.scro");
    EXPECT_EQ(first.find("line")->numberValue(), 2);
    EXPECT_EQ(first.find("column")->numberValue(), 70);
    EXPECT_EQ(first.find("code")->stringValue(), "unknown-image");

    // With the colon between key and value, this text comes from the quoted source line; the
    // problem line itself reads "dilabel" names label "rigth".
    ToolRun context = runTool("--context --quiet " + fixture);
    EXPECT_NE(context.output.find("\"dilabel\": \"rigth\""), std::string::npos) << context.output;

    // Explaining a code needs no story folder.
    ToolRun explain = runTool("--explain misspelt-key");
    EXPECT_EQ(explain.status, 0);
    EXPECT_NE(explain.output.find("misspelt-key (error): "), std::string::npos) << explain.output;
    // How to fix it, with the text before and after the fix.
    EXPECT_NE(explain.output.find("How to fix it: Correct the key's spelling"), std::string::npos) << explain.output;
    EXPECT_NE(explain.output.find("Before:\n    {\"idx\": 4, \"wiat\": 30}\nAfter:\n    {\"idx\": 4, \"wait\": 30}"), std::string::npos) << explain.output;
    // An unknown code or option is a wrong call and gives 2, so it cannot be mistaken for a story
    // with faults.
    EXPECT_EQ(runTool("--explain no-such-code").status, 2);
    EXPECT_EQ(runTool("--frobnicate " + fixture).status, 2);
}

} // namespace
} // namespace qh::storycheck::test

namespace qh::storycheck::test {
namespace {

// --lang checks the story as the game plays it with the language layer: the layer's files over
// the folder's, and a problem in a layer file is named where the translator finds it.
TEST(StoryCheckTool, LanguageLayerIsCheckedOverTheFolderAndNamedAsItsOwnFile)
{
    StoryFixture fixture;
    std::filesystem::path dir = fixture.write();
    std::string mira = readText(dir / "GameData/mira.scro");
    // If the answer were not in the file, the replacement below would change nothing and the layer
    // would equal the original.
    ASSERT_NE(mira.find("\"moon\""), std::string::npos);
    // The ideographic comma is one the text box refuses.
    std::string translated = std::regex_replace(mira, std::regex("\"moon\""), "\"つき、ツキ\"");
    // The layer holds this one file; all others have to come from the folder below it.
    std::filesystem::create_directories(dir / "lang/xx/GameData");
    std::ofstream(dir / "lang/xx/GameData/mira.scro") << translated;

    // Without --lang the layer must have no effect, even though it lies inside the folder.
    EXPECT_EQ(runTool("'" + dir.string() + "'").status, 0) << "the folder's own story is still clean";
    ToolRun run = runTool("--lang xx '" + dir.string() + "'");
    EXPECT_EQ(run.status, 1) << run.output;
    // The path has to lead to the translated file and not to the original it covers.
    EXPECT_NE(run.output.find("lang/xx/GameData/mira.scro:"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("[untypable-answer]"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("error: profile"), std::string::npos) << "the rest of the story comes from the folder:\n" << run.output;

    // A language without a folder is a wrong call with status 2; quietly checking the base story
    // would hide a mistyped name.
    ToolRun missing = runTool("--lang yy '" + dir.string() + "'");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.output.find("no language layer"), std::string::npos) << missing.output;
}

} // namespace
} // namespace qh::storycheck::test
