// Strings out and in: a translation that changes nothing writes the story back byte for byte,
// and a translation with a fault is refused with the id named and nothing written.

#include "main/story/StoryStrings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace qh::test {
namespace {

namespace fs = std::filesystem;
using story::StoryString;
using story::StoryStrings;

// These tests take a story's texts out with extractStrings, change them in memory, turn them into
// a document with stringsDocument and hand that to mergeStrings, which puts a language's files
// under lang/<language> of the story folder. The results are judged by reading those files back,
// either byte for byte or through a second extractStrings on the layer itself. The fixture gives
// each test a scratch copy of the story, so merges never write into the repository. The last test
// merges the repository's own Japanese document instead of an extracted one.
std::string readAll(const fs::path& path)
{
    // Binary mode keeps line endings as they are, which the byte for byte comparisons rely on. A
    // file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class StoryStringsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep tests that run side by side in separate folders.
        // Process ids come round again, so a folder left by an earlier run is cleared first.
        m_dir = fs::temp_directory_path() / ("qh-strings-" + std::to_string(::getpid()) + "-"
            + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        // Only GameData and art are copied, not content/lang, so a lang folder in m_dir can only
        // come from a merge. The refusal test depends on that.
        fs::copy(fs::path(QH_SOURCE_DIR) / "content" / "GameData", m_dir / "GameData", fs::copy_options::recursive);
        fs::copy(fs::path(QH_SOURCE_DIR) / "content" / "art", m_dir / "art", fs::copy_options::recursive);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // The pointer leads into s.strings, so a test can edit the entry through it, but adding or
    // erasing entries may invalidate it. An id that is not there gives nullptr.
    StoryString* find(StoryStrings& s, const std::string& id)
    {
        for (StoryString& e : s.strings) {
            if (e.id == id)
                return &e;
        }
        return nullptr;
    }

    fs::path m_dir;
};

TEST_F(StoryStringsTest, AnUnchangedTranslationWritesTheStoryBackByteForByte)
{
    StoryStrings strings = story::extractStrings(m_dir.string());
    ASSERT_EQ(strings.error, "");
    // Every kind of text is there, under the ids the translators' files use.
    for (const char* id : { "Tutorial:profile:name", "Tutorial:4:message", "Tutorial:1:select:1:disprep", "Tutorial:4:gaya:0:name",
             "Tutorial:4:gaya:2:text", "Tutorial:4:photoinfo", "Tutorial:4:dinput", "gayainfo:0:name", "credit:1",
             "art:welcome_sign.png:clue:1" })
        EXPECT_NE(find(strings, id), nullptr) << id;
    // A character id as commenter is the character, not a name to translate.
    EXPECT_EQ(find(strings, "Tutorial:4:gaya:2:name"), nullptr);
    EXPECT_EQ(find(strings, "art:welcome_sign.png:clue:1")->text, "Still waters, warm hearts");
    EXPECT_EQ(find(strings, "teodor:5:dinput"), nullptr) << "a date riddle has no answers to translate";

    std::vector<std::string> written;
    std::vector<std::string> problems = story::mergeStrings(m_dir.string(), "xx", story::stringsDocument(strings), written);
    ASSERT_TRUE(problems.empty()) << problems.front();
    for (const char* file : { "Tutorial.scro", "june.scro", "bea.scro", "ledger.scro", "gayainfo.json", "credit.txt" })
        EXPECT_EQ(readAll(m_dir / "lang/xx/GameData" / file), readAll(m_dir / "GameData" / file)) << file;
    // The picture file is searched for texts rather than compared whole, because the layer's copy
    // leaves out pictures that have no texts.
    std::string art = readAll(m_dir / "lang/xx/art/story-art.json");
    EXPECT_NE(art.find("'Still waters, warm hearts'"), std::string::npos);
    EXPECT_EQ(art.find("pip_icon.png"), std::string::npos) << "only the pictures with texts are drawn anew";
}

TEST_F(StoryStringsTest, ATranslationIsWrittenWithItsOwnAnswersAndClueTexts)
{
    StoryStrings strings = story::extractStrings(m_dir.string());
    find(strings, "Tutorial:4:message")->text = "ようこそ、{player_name}さん！";
    StoryString* answers = find(strings, "june:11:dinput");
    // The order counts: the layer is later compared with this list as a whole vector.
    answers->answers = { "ひめうみすずめ", "姫海雀" };
    answers->mode = 0; // no case to fold in kana, so this language compares normalised
    find(strings, "art:welcome_sign.png:clue:1")->text = "静かな水、温かい心";
    std::vector<std::string> written;
    ASSERT_TRUE(story::mergeStrings(m_dir.string(), "ja", story::stringsDocument(strings), written).empty());

    // The layer holds the story's files but not its list, which stays the folder's own.
    EXPECT_FALSE(fs::exists(m_dir / "lang/ja/GameData/scenariolist"));
    // With the list copied in, extractStrings can read the layer as a story folder of its own.
    fs::copy_file(m_dir / "GameData/scenariolist", m_dir / "lang/ja/GameData/scenariolist");
    StoryStrings layer = story::extractStrings((m_dir / "lang/ja").string());
    ASSERT_EQ(layer.error, "");
    EXPECT_EQ(find(layer, "Tutorial:4:message")->text, "ようこそ、{player_name}さん！");
    EXPECT_EQ(find(layer, "june:11:dinput")->answers, (std::vector<std::string> { "ひめうみすずめ", "姫海雀" }));
    EXPECT_EQ(find(layer, "june:11:dinput")->mode, 0);
    EXPECT_EQ(find(layer, "june:12:dinput")->mode, 2) << "the other riddles keep their mode";
    EXPECT_EQ(find(layer, "art:welcome_sign.png:clue:1")->text, "静かな水、温かい心");
    EXPECT_EQ(find(layer, "art:welcome_sign.png:clue:2")->text, "Est. 1887");
    // The merge must leave the story it started from alone, so the scratch original is compared
    // with the repository's.
    EXPECT_EQ(readAll(m_dir / "GameData/Tutorial.scro"), readAll(fs::path(QH_SOURCE_DIR) / "content/GameData/Tutorial.scro"));
}

TEST_F(StoryStringsTest, AFaultyTranslationIsRefusedWithItsIdAndNothingIsWritten)
{
    // what names the case in failure messages, change plants one fault in a fresh extraction, and
    // id is how the reported problem must begin.
    struct Case {
        const char* what;
        std::function<void(StoryStrings&)> change;
        const char* id;
    };
    auto text = [](const char* id, std::string value) {
        // The id and value are captured by copy because the returned function runs long after
        // text() has returned.
        return [id, value](StoryStrings& s) {
            for (StoryString& e : s.strings) {
                if (e.id == id)
                    e.text = value;
            }
        };
    };
    // The first case erases by position, so it relies on extraction order: the fourth entry has to
    // be Tutorial:profile:profile. The last case relies likewise on Tutorial:profile:name coming
    // first.
    const std::vector<Case> cases = {
        { "an id left out", [](StoryStrings& s) { s.strings.erase(s.strings.begin() + 3); }, "Tutorial:profile:profile" },
        { "an id too many", [](StoryStrings& s) { s.strings.push_back(s.strings.front()); s.strings.back().id = "june:999:message"; }, "june:999:message" },
        { "a name over its limit", text("june:profile:name", "あいうえおかきくけこさしすせそたちつてとな"), "june:profile:name" },
        { "a lost placeholder", text("Tutorial:0:message", "ようこそ！"), "Tutorial:0:message" },
        { "an empty text", text("bea:0:message", ""), "bea:0:message" },
        { "a line break in a credit line", text("credit:1", "a\nb"), "credit:1" },
        { "a quote that ends a picture's text", text("art:welcome_sign.png:clue:0", "A' B"), "art:welcome_sign.png:clue:0" },
        { "no accepted answer", [](StoryStrings& s) { for (auto& e : s.strings) if (e.id == "sal:4:dinput") e.answers = { "" }; }, "sal:4:dinput" },
        { "the name riddle made a plain one", [](StoryStrings& s) { for (auto& e : s.strings) if (e.id == "bea:4:dinput") e.mode = 0; }, "bea:4:dinput" },
        { "answers in place of a text", [](StoryStrings& s) { s.strings[0].isAnswers = true; s.strings[0].answers = { "x" }; }, "Tutorial:profile:name" },
    };
    for (const Case& c : cases) {
        // Extracting anew for each case keeps one case's fault out of the next.
        StoryStrings strings = story::extractStrings(m_dir.string());
        c.change(strings);
        std::vector<std::string> written;
        std::vector<std::string> problems = story::mergeStrings(m_dir.string(), "ja", story::stringsDocument(strings), written);
        // One fault must give exactly one problem. This has to be an ASSERT, since front() below
        // needs an element.
        ASSERT_EQ(problems.size(), 1u) << c.what;
        // rfind from position 0 can only match at the start, so this is a prefix test.
        EXPECT_EQ(problems.front().rfind(c.id, 0), 0u) << c.what << ": " << problems.front();
        EXPECT_TRUE(written.empty()) << c.what;
        EXPECT_FALSE(fs::exists(m_dir / "lang")) << c.what;
    }
    std::vector<std::string> written;
    // Two refusals that concern no single id: a document cut off in the middle of its JSON, and a
    // language name that would lead out of the lang folder.
    EXPECT_FALSE(story::mergeStrings(m_dir.string(), "ja", "{\"strings\": [", written).empty());
    EXPECT_FALSE(story::mergeStrings(m_dir.string(), "../up", story::stringsDocument(story::extractStrings(m_dir.string())), written).empty());
}

// The Japanese layer in the repository is what its translation file merges into: nobody edits
// the merged files by hand and lets the two drift apart.
TEST_F(StoryStringsTest, TheJapaneseLayerIsItsTranslationMerged)
{
    const fs::path ja = fs::path(QH_SOURCE_DIR) / "content/lang/ja";
    std::vector<std::string> written;
    std::vector<std::string> problems = story::mergeStrings(m_dir.string(), "ja", readAll(ja / "strings.json"), written);
    ASSERT_TRUE(problems.empty()) << problems.front();
    // Without this, a merge that wrote nothing would pass, as the loop would compare no files.
    ASSERT_FALSE(written.empty());
    for (const std::string& file : written) {
        // The path below the scratch layer finds the repository's counterpart:
        // lang/ja/GameData/credit.txt in m_dir gives GameData/credit.txt, which is then looked up
        // under content/lang/ja.
        fs::path rel = fs::relative(file, m_dir / "lang/ja");
        EXPECT_EQ(readAll(file), readAll(ja / rel)) << rel << ": run strings merge --lang ja again";
    }
}

} // namespace
} // namespace qh::test
