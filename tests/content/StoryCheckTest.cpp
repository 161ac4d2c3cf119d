#include "content/StoryFixture.h"

#include "StoryChecker.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <sys/wait.h>

namespace qh::storycheck::test {
namespace {

using Change = std::function<void(StoryFixture&)>;

std::string dump(const ProblemReport& report)
{
    std::string out;
    for (const Problem& p : report.problems())
        out += "  " + p.format() + "\n";
    return out.empty() ? "  (no problems)\n" : out;
}

bool reported(const ProblemReport& report, Severity severity, const std::string& fragment)
{
    for (const Problem& p : report.problems()) {
        if (p.severity == severity && p.format().find(fragment) != std::string::npos)
            return true;
    }
    return false;
}

ProblemReport check(StoryFixture& fixture)
{
    return checkStory(CheckOptions{fixture.write(), {}}).report;
}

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

TEST(StoryCheck, MinimalStoryChecksClean)
{
    StoryFixture fixture;
    ProblemReport report = check(fixture);
    EXPECT_TRUE(report.problems().empty()) << dump(report);
}

TEST(StoryCheck, ChoicePointsMakeAnEventGateReachable)
{
    // The gate is satisfiable only through points given to another character by a choice.
    StoryFixture fixture;
    picojson::object& option = fixture.message("Tutorial", 1)["select"].get<picojson::array>()[0].get<picojson::object>();
    option["point"] = num(3);
    option["point_target"] = str("mira");
    fixture.message("mira", 3)["event"] = list({str("mparam"), str("gt"), num(3)});
    ProblemReport report = check(fixture);
    EXPECT_TRUE(report.problems().empty()) << dump(report);
}

struct FaultCase {
    const char* name;
    Change change;
    Severity severity;
    const char* expected; // fragment of the problem line, including file and message where it matters
};

class StoryCheckFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(StoryCheckFault, IsReported)
{
    StoryFixture fixture;
    GetParam().change(fixture);
    ProblemReport report = check(fixture);
    EXPECT_TRUE(reported(report, GetParam().severity, GetParam().expected))
        << "expected " << (GetParam().severity == Severity::Error ? "error" : "warning") << " containing: "
        << GetParam().expected << "\ngot:\n" << dump(report);
}

const FaultCase kFaults[] = {
    {"JumpToMissingLabel", [](StoryFixture& f) { f.message("Tutorial", 0)["nextto"] = str("nowhere"); },
        Severity::Error, "GameData/Tutorial.scro: idx 0: error: \"nextto\" names label \"nowhere\""},
    {"DuplicateLabel", [](StoryFixture& f) { f.message("mira", 2)["label"] = str("won"); },
        Severity::Error, "mira.scro: idx 3: error: label \"won\" is used twice; jumps land on body[2] only"},
    {"GateOnFlagNobodySets", [](StoryFixture& f) {
         f.message("mira", 3)["lfgcon"] = num(1);
         f.message("mira", 3)["lfg"] = list({num(42)});
     }, Severity::Error, "mira.scro: idx 3: error: label-flag gate can never open: flag(s) 42"},
    {"EventGateOutOfReach", [](StoryFixture& f) { f.message("mira", 3)["event"] = list({str("mparam"), str("gt"), num(5)}); },
        Severity::Error, "mira.scro: idx 3: error: event gate mparam >= 5 can never hold: the counter stays within 0..0"},
    {"ComparisonOtherThanGtMeansAtMost", [](StoryFixture& f) { f.message("mira", 3)["event"] = list({str("mparam"), str("ge"), num(0)}); },
        Severity::Warning, "comparison \"ge\" means \"at most\""},
    {"HintGroupOfOne", [](StoryFixture& f) { f.body("mira").erase(f.body("mira").begin() + 2); },
        Severity::Error, "mira.scro: idx 0: error: hint group \"h1\" has 1 message(s)"},
    {"HintMessageAnswersDiffer", [](StoryFixture& f) { f.message("mira", 1)["dinput"] = list({str("sun")}); },
        Severity::Error, "mira.scro: idx 1: error: answers typed after this hint"},
    {"AnswerNobodyCanType", [](StoryFixture& f) { f.message("mira", 0)["dinput"] = list({str("moon"), str("caf\xc3\xa9")}); },
        Severity::Error, "mira.scro: idx 0: error: accepted answer \"caf\xc3\xa9\" has a character the text box refuses"},
    {"PhotoNotDrawn", [](StoryFixture& f) { f.message("Tutorial", 3)["photo"] = str("gate.png"); },
        Severity::Error, "Tutorial.scro: idx 3: error: \"photo\" image \"gate.png\" is neither in the artwork manifest"},
    {"LandscapePhotoMissingFromHeightTable", [](StoryFixture& f) { f.setFile("GameData/imginfo.json", R"({"300": [], "450": []})"); },
        Severity::Error, "Tutorial.scro: idx 3: error: landscape photo \"door.png\" is missing from GameData/imginfo.json"},
    {"ChkidsWithoutLabelno", [](StoryFixture& f) { f.message("Tutorial", 6).erase("labelno"); },
        Severity::Error, "Tutorial.scro: idx 6: error: \"chkids\" run only when the message sets a flag"},
    {"FirstMessageIdNotZero", [](StoryFixture& f) {
         for (picojson::value& m : f.body("mira"))
             m.get<picojson::object>()["idx"] = num(m.get<picojson::object>()["idx"].get<double>() + 10);
     }, Severity::Error, "mira.scro: idx 10: error: the first message must have idx 0"},
    {"CharacterNeverOpens", [](StoryFixture& f) { f.profile("mira")["fg"] = list({num(77)}); },
        Severity::Error, "mira.scro: profile: error: the character never opens: fg flag(s) 77 are never set"},
    {"EndingOnlyAfterSharing", [](StoryFixture& f) { f.profile("mira")["fg"] = list({num(112)}); },
        Severity::Error, "error: flag 110 (the end of the story) is reached only after sharing"},
    {"TutorialRiddleLabelMisspelt", [](StoryFixture& f) { f.message("Tutorial", 3)["label"] = str("Tutorial2"); },
        Severity::Error, "tutorial flow: no message labelled \"Tutorial_2\""},
    {"TutorialEndStopsBeforeFlag109", [](StoryFixture& f) {
         f.message("Tutorial", 5).erase("wait");
         f.message("Tutorial", 5)["end"] = num(1);
     }, Severity::Error, "Tutorial.scro: idx 5: error: tutorial flow: \"tutorial_end\" does not lead to the labelno 109 message"},
    {"MisspeltKey", [](StoryFixture& f) { f.message("Tutorial", 0)["wiat"] = num(3); },
        Severity::Warning, "Tutorial.scro: idx 0: warning: unknown key \"wiat\" is ignored"},
    {"WrongValueType", [](StoryFixture& f) { f.message("Tutorial", 0)["wait"] = str("1"); },
        Severity::Error, "Tutorial.scro: idx 0: error: \"wait\" must be a whole number"},
    {"BrokenJson", [](StoryFixture& f) { f.setFile("GameData/mira.scro", "{ \"profile\": "); },
        Severity::Error, "GameData/mira.scro: error: is not valid JSON"},
    {"NumberBeyondDoubleRange", [](StoryFixture& f) { f.setFile("GameData/mira.scro", R"({"profile": {"rarity": 1e999}, "body": []})"); },
        Severity::Error, "GameData/mira.scro: error: is not valid JSON: a number is out of range"},
    {"CrowdCommentForMissingOption", [](StoryFixture& f) {
         f.message("Tutorial", 3)["gaya"].get<picojson::array>().push_back(list({str("Neighbour"), str("Nice pick"), num(0), num(202), num(1)}));
     }, Severity::Warning, "Tutorial.scro: idx 3 gaya 2: warning: kind 202 needs option 1"},
    {"WallPostThatAnyCommentContinues", [](StoryFixture& f) {
         picojson::object& post = f.message("Tutorial", 3);
         for (const char* key : {"dinput", "dinputnum", "dilabel", "dilabel2"})
             post.erase(key);
     }, Severity::Warning, "Tutorial.scro: idx 3: warning: any comment on this post continues the story"},
    {"DilabelWithoutAnswers", [](StoryFixture& f) { f.message("mira", 3)["dilabel"] = str("won"); },
        Severity::Warning, "mira.scro: idx 3: warning: dilabel, dilabel2 and dintime are read only when \"dinput\" is present"},
    {"BothChoiceTargetsOnOneChannel", [](StoryFixture& f) {
         f.message("Tutorial", 1)["select"].get<picojson::array>()[0].get<picojson::object>()["label2"] = str("Tprog1");
     }, Severity::Warning, "Tutorial.scro: idx 1 option 0: warning: label and label2 both continue"},
};

INSTANTIATE_TEST_SUITE_P(StoryCheck, StoryCheckFault, ::testing::ValuesIn(kFaults),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// The command-line tool on the committed broken fixture: one line per problem, exit status 1.
TEST(StoryCheckTool, ReportsBrokenFixtureAndFails)
{
    std::string command = std::string("'") + QH_STORY_CHECK_EXE + "' '" + QH_STORY_FIXTURES + "/broken' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 4096> buffer{};
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), n);
    int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << output;
    for (const char* line : {
             "GameData/Tutorial.scro: idx 3: error: tutorial flow: \"Tutorial_2\" must be a wall post with a typed riddle",
             "GameData/bo.scro: idx 1: error: \"dilabel\" names label \"rigth\", which no message of \"bo\" has",
             "GameData/bo.scro: idx 2: error: label-flag gate can never open: flag(s) 30 are never set",
             "GameData/bo.scro: profile: error: \"proficon\" image \"bo_face.png\" is neither in the artwork manifest nor drawn",
         })
        EXPECT_NE(output.find(line), std::string::npos) << "missing: " << line << "\noutput:\n" << output;
}

} // namespace
} // namespace qh::storycheck::test
