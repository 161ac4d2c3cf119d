/*
 * Tests the save inspector from writing saves to reading them back: saves are put scrambled into
 * temporary folders, then decoded to JSON, encoded again, or checked against a story. Some tests
 * call the library classes directly, others start the built tool through a shell and judge it by
 * exit status or printed text. Round trips are compared on the raw bytes of the save files,
 * backups included, so a changed order or escape shows up. One test installs a fault hook in the
 * disk layer for a single commit and takes it out again before it goes on.
 */
#include "content/StoryFixture.h"

#include "ReadableJson.h"
#include "SaveCheck.h"
#include "SaveEncoder.h"
#include "SaveFolder.h"
#include "StoryLoader.h"

#include "engine/SaveDisk.h"
#include "engine/SaveStore.h"
#include "foundation/DictionaryText.h"
#include "platform/core/Array.h"
#include "platform/core/String.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>

namespace qh::saveinspector::test {
namespace {

namespace fs = std::filesystem;

// Owns one folder for the length of a test. The destructor removes it with its contents, so it
// also goes when an ASSERT leaves the test early.
class TempDir {
public:
    TempDir()
    {
        std::random_device rd;
        // create_directories accepts a folder that already exists, so it is the two random numbers
        // in the name that keep test runs apart.
        m_path = fs::temp_directory_path() / ("qh-save-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(m_path);
    }
    ~TempDir()
    {
        // With an error_code remove_all reports a failure instead of throwing; an exception
        // leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// Reads in binary mode, so no byte is translated. A file that cannot be opened gives an empty
// string and no failure, which is why expectSameSaveFiles compares the name lists before the
// contents.
std::string bytesOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Runs the command through the shell with all its output thrown away and returns its exit code.
int run(const std::string& command)
{
    int status = std::system((command + " >/dev/null 2>&1").c_str());
    // system() returns a packed wait status. If the shell was ended by a signal there is no exit
    // code, and -1 matches none of the codes the tests expect (0, 1 and 2).
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The single quotes keep a path with spaces one word for the shell; the path must not hold a
// single quote itself. The other paths in the commands are quoted the same way.
std::string tool()
{
    return std::string("'") + QH_SAVE_EXE + "'";
}

// Writes a save file as the game does: the dictionary text, scrambled.
void writeSave(const fs::path& dir, const std::string& name, const Dictionary& data)
{
    std::string text;
    outputDictionary(data, text);
    // ASSERT_TRUE returns from this helper only: the calling test is marked as failed but carries
    // on.
    ASSERT_TRUE(SaveStore::writeScrambled((dir / name).string(), text));
}

// Builds a flat dictionary in which each value is text; numbers are passed as digits, such as "0"
// or "-1". Lists are added by the caller with setObject.
RefPtr<Dictionary> dictionary(std::initializer_list<std::pair<const char*, std::string>> members)
{
    RefPtr<Dictionary> d = Dictionary::create();
    for (const auto& [key, value] : members)
        d->setString(key, value);
    return d;
}

void expectSameSaveFiles(const fs::path& a, const fs::path& b)
{
    std::vector<std::string> names = SaveFolder::list(a, Backups::Include);
    // Two empty folders would pass the loop below without comparing anything, so an empty list
    // counts as a failure.
    ASSERT_FALSE(names.empty());
    // The loop goes by the names in a only; comparing the lists first catches a file that exists
    // just in b.
    EXPECT_EQ(SaveFolder::list(b, Backups::Include), names);
    for (const std::string& name : names)
        EXPECT_EQ(bytesOf(a / name), bytesOf(b / name)) << name << " changed in the round trip";
}

#ifdef QH_STORY_PLAYER
// The save the game writes after the whole sample story decodes and encodes back to the same bytes.
TEST(SaveInspector, GameSaveRoundTripsByteForByte)
{
    TempDir played, copy;
    std::string source = QH_SOURCE_DIR;
    // The player runs the sample walkthrough and leaves its save in the played folder; the later
    // steps mean nothing unless this ends with 0.
    ASSERT_EQ(run(std::string("'") + QH_STORY_PLAYER + "' --content '" + source + "/content' --data '" + played.path().string()
                  + "' --script '" + source + "/tests/story/sample-walkthrough.txt' --quiet"),
        0);
    ASSERT_TRUE(fs::exists(played.path() / "profile.svd"));
    fs::path json = copy.path() / "save.json";
    // expectSameSaveFiles lists backups too, so they have to go through the JSON as well; without
    // --backups the name lists could differ.
    ASSERT_EQ(run(tool() + " decode '" + played.path().string() + "' --backups --out '" + json.string() + "'"), 0);
    ASSERT_EQ(run(tool() + " encode '" + json.string() + "' '" + copy.path().string() + "'"), 0);
    expectSameSaveFiles(played.path(), copy.path());
    // The save of a whole play-through fits the story it was played on.
    EXPECT_EQ(run(tool() + " check '" + played.path().string() + "' --content '" + source + "/content' --strict"), 0);
}
#endif

TEST(SaveInspector, AwkwardTextsRoundTripAndReadWell)
{
    TempDir original, copy;
    // The zero byte is added as a string of its own, because text taken from a plain literal ends
    // at its first zero byte and the rest would be lost.
    const std::string awkward = std::string("a \"quote\", a \\ backslash,\nraw line\tand tab, \x01\x7f, nul:") + std::string(1, '\0')
        + ", not UTF-8: \xff\xfe, \xe3\x81\x82, {player_name}";
    // The text is 3 + 1 + 496 = 500 characters with the only '1' at index 3, which is why the
    // readable form below must say that flag "3" is set.
    RefPtr<Dictionary> profile = dictionary({{"lfg", std::string(3, '0') + "1" + std::string(496, '0')}, {"version", "1.0.0"}});
    RefPtr<Array> friends = Array::create();
    friends->addObject(String::create("june"));
    profile->setObject(friends, "friends");
    RefPtr<Array> wall = Array::create();
    wall->addObject(dictionary({{"aid", "june"}, {"idx", "0"}, {"dinput", awkward}, {"ipts0", awkward}}));
    profile->setObject(wall, "newsfeed");
    writeSave(original.path(), "profile.svd", *profile);
    writeSave(original.path(), "june.svd", *dictionary({{"wparam", "0"}, {"lastmsgid", "-1"}}));

    std::vector<SaveFile> files;
    for (const std::string& name : SaveFolder::list(original.path(), Backups::Skip)) {
        SaveFile file;
        std::string why;
        ASSERT_TRUE(SaveFolder::read(original.path(), name, file, why)) << name << ": " << why;
        EXPECT_TRUE(file.canonical) << name;
        files.push_back(file);
    }
    ASSERT_EQ(files.size(), 2u);
    // profile.svd is listed ahead of june.svd, so the order is not plain alphabetical.
    EXPECT_EQ(files[0].name, "profile.svd");
    std::string readable = readableJson(files);
    EXPECT_NE(readable.find("\"// flags set\": \"3\""), std::string::npos) << readable;
    EXPECT_NE(readable.find("a \\\"quote\\\", a \\\\ backslash,\\nraw line\\tand tab, \\u0001\x7f, nul:\\u0000"), std::string::npos) << readable;

    SaveEncoder::Result result = SaveEncoder::encode(readable, copy.path());
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.notes.empty());
    expectSameSaveFiles(original.path(), copy.path());
}

// Each refusal must name its reason and leave no save behind, not even for the valid part of the
// document.
TEST(SaveInspector, EncodeRefusesUnusableDocumentsAndWritesNothing)
{
    struct Case {
        const char* name;
        const char* document;
        const char* error;
    };
    // In the first document the brace after the trailing comma is character 29, the place where
    // another member name had to come. The third puts a good name beside a bad one, so june.svd
    // must stay unwritten as well.
    const Case cases[] = {
        {"syntax", "{\"profile.svd\": {\"lfg\": \"0\",}}", "not valid JSON: expected a member name at line 1, column 29"},
        {"not an object", "[1, 2]", "the document must be an object of save files"},
        {"leaves the folder", "{\"june.svd\": {}, \"../outside.svd\": {}}", "\"../outside.svd\" is not a save file name"},
        {"not a save", "{\"settings.json\": {}}", "\"settings.json\" is not a save file name"},
        {"value", "{\"june.svd\": \"x\"}", "\"june.svd\" must hold an object"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // The target is a folder inside the temporary one, so "../outside.svd" would land in dir
        // itself; the last check looks for it there.
        SaveEncoder::Result result = SaveEncoder::encode(c.document, dir.path() / "saves");
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_NE(result.error.find(c.error), std::string::npos) << c.name << ": " << result.error;
        EXPECT_FALSE(fs::exists(dir.path() / "saves" / "june.svd")) << c.name;
        EXPECT_FALSE(fs::exists(dir.path() / "outside.svd")) << c.name;
    }
    TempDir dir;
    // A JSON number where a save holds text is accepted, unlike the cases above, but it leaves one
    // note.
    SaveEncoder::Result numbers = SaveEncoder::encode("{\"june.svd\": {\"wparam\": 3}}", dir.path());
    ASSERT_TRUE(numbers.ok);
    ASSERT_EQ(numbers.notes.size(), 1u);
}

TEST(SaveInspector, DecodeLeavesOutADamagedFileAndSaysSo)
{
    TempDir dir;
    writeSave(dir.path(), "profile.svd", *dictionary({{"lfg", std::string(500, '0')}}));
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read below.
    std::ofstream(dir.path() / "june.svd", std::ios::binary) << "random bytes, not scrambled text";
    SaveFile file;
    std::string why;
    EXPECT_FALSE(SaveFolder::read(dir.path(), "june.svd", file, why));
    EXPECT_NE(why.find("does not unscramble"), std::string::npos) << why;
    fs::path json = dir.path() / "out.json";
    // The tool ends with 1 because one file was damaged, yet it still writes the JSON with the
    // readable one.
    EXPECT_EQ(run(tool() + " decode '" + dir.path().string() + "' --out '" + json.string() + "'"), 1);
    std::string text = bytesOf(json);
    EXPECT_NE(text.find("\"profile.svd\""), std::string::npos);
    EXPECT_EQ(text.find("\"june.svd\""), std::string::npos);
    EXPECT_EQ(run(tool() + " decode '" + (dir.path() / "none").string() + "'"), 1);
    // An unknown command gives 2, which sets wrong usage apart from the 1 of a decode that failed.
    EXPECT_EQ(run(tool() + " frobnicate '" + dir.path().string() + "'"), 2);
}

// A save from before a content update, checked against the updated story (the small fixture:
// Tutorial and Mira, whose messages are idx 0 to 3).
TEST(SaveInspector, CheckFindsWhatAContentUpdateBreaks)
{
    storycheck::test::StoryFixture fixture;
    fs::path content = fixture.write();
    storycheck::ProblemReport problems;
    std::optional<storycheck::Story> story = storycheck::StoryLoader(content, problems).load();
    ASSERT_TRUE(story);

    TempDir dir;
    std::string flags(500, '0');
    // Each character is one flag, found by its index. With 42 set below as well, the summary at
    // the end reads "42 109 113-117": the five neighbours join into a run, the others stand alone.
    flags[109] = flags[113] = flags[114] = flags[115] = flags[116] = flags[117] = '1';
    flags[42] = '1'; // no message sets 42 any more
    RefPtr<Dictionary> profile = dictionary({{"lfg", flags}, {"version", "1.0.0"}});
    RefPtr<Array> friends = Array::create();
    friends->addObject(String::create("mira"));
    // "mira" is still in the fixture and "otto" is not, so only the second friend earns a warning.
    friends->addObject(String::create("otto"));
    profile->setObject(friends, "friends");
    RefPtr<Array> wall = Array::create();
    wall->addObject(dictionary({{"aid", "Tutorial"}, {"idx", "3"}}));                  // fine: the wall riddle
    wall->addObject(dictionary({{"aid", "Tutorial"}, {"idx", "2"}}));                  // now a private message
    wall->addObject(dictionary({{"aid", "mira"}, {"idx", "9"}}));                      // gone
    wall->addObject(dictionary({{"aid", "otto"}, {"idx", "0"}}));                      // character gone
    profile->setObject(wall, "newsfeed");
    writeSave(dir.path(), "profile.svd", *profile);
    RefPtr<Dictionary> tutorial = dictionary({{"lastmsgid", "1"}, {"nextmsgid", "1"}, {"lastwallid", "3"}, {"nextwallid", "3"}});
    RefPtr<Array> chat = Array::create();
    chat->addObject(dictionary({{"aid", "Tutorial"}, {"idx", "1"}, {"select", "2"}})); // option 2 gone
    tutorial->setObject(chat, "newsfeed");
    writeSave(dir.path(), "Tutorial.svd", *tutorial);
    // nextmsgid 7 lies beyond mira's last message, idx 3, and nextwallid 2 names a message that is
    // now private. These give the two errors below; lastmsgid 7 gets no line of its own.
    writeSave(dir.path(), "mira.svd", *dictionary({{"lastmsgid", "7"}, {"nextmsgid", "7"}, {"lastwallid", "-1"}, {"nextwallid", "2"}}));
    writeSave(dir.path(), "otto.svd", *dictionary({{"lastmsgid", "-1"}}));

    SaveCheck check(*story, dir.path());
    std::vector<SaveProblem> found = check.run();
    std::vector<std::string> lines;
    for (const SaveProblem& p : found)
        lines.push_back(p.format());
    // The whole list is compared, so a changed order, a changed word or an extra finding fails the
    // test. Wall entries count from 0, and entry 0 is fine, so the warnings start at entry 1.
    const std::vector<std::string> expected = {
        "profile.svd: warning: friend \"otto\" is no longer a character; the friend list drops it",
        "profile.svd: warning: wall entry 1 (\"Tutorial\" idx 2): the message is now a private message but the save holds it on the wall",
        "profile.svd: warning: wall entry 2 (\"mira\" idx 9): the message no longer exists; the entry shows without its text, options or hints",
        "profile.svd: warning: wall entry 3 (\"otto\" idx 0): character \"otto\" is no longer in the scenario list",
        "profile.svd: warning: flag(s) 42 are set, but no message sets them any more: gates and characters that wait for them now open for this player only",
        "Tutorial.svd: warning: private entry 0 (\"Tutorial\" idx 1): the chosen option 2 no longer exists",
        "mira.svd: error: nextwallid 2: message 2 is now a private message, but it is armed on the wall channel",
        "mira.svd: error: nextmsgid 7: the message this channel is at no longer exists, so \"mira\" never moves on there for this player",
        "otto.svd: warning: character \"otto\" is no longer in the scenario list; the game ignores this file",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(check.summary(), "2 friends, 4 wall entries, tutorial done, flags set: 42 109 113-117");
    // Two of the findings are errors, and the tool ends with 1 for them even without --strict.
    EXPECT_EQ(run(tool() + " check '" + dir.path().string() + "' --content '" + content.string() + "'"), 1);
}

// Fails every write into the files themselves: the save stands in its journal only, as a crash
// just after the journal was flushed leaves it.
class FilesUnwritten final : public SaveDisk::Faults {
public:
    // The result is used as an errno: 0 lets the operation go ahead, EIO makes it fail. The name
    // is matched at the end of the path, so the folder in front of it does not matter.
    int before(SaveDisk::Operation operation, std::string_view path) override
    {
        return operation == SaveDisk::Operation::Write && !path.ends_with(SaveStore::kJournalName) ? EIO : 0;
    }
};

// Returns standard output and error mixed, without the exit status. If the pipe cannot be opened
// the result is empty, and the searches in it then fail.
std::string commandOutput(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, got);
        ::pclose(pipe);
    }
    return out;
}

// A folder left by a crash holds the last saves in its journal; decode and check read the save
// as the game will load it, and leave the folder as it is.
TEST(SaveInspector, DecodeAndCheckReadTheSaveCompletedFromItsJournal)
{
    storycheck::test::StoryFixture fixture;
    fs::path content = fixture.write();
    TempDir dir;
    // The profiles it builds differ in their friend list only, so the name "otto" tells the second
    // save from the first.
    auto profileWith = [](std::initializer_list<const char*> ids) {
        RefPtr<Dictionary> profile = dictionary({ { "lfg", std::string(500, '0') }, { "version", "1.0.0" } });
        RefPtr<Array> friends = Array::create();
        for (const char* id : ids)
            friends->addObject(String::create(id));
        profile->setObject(friends, "friends");
        std::string text;
        outputDictionary(*profile, text);
        return text;
    };
    {
        SaveStore store(dir.path().string() + "/");
        store.begin();
        ASSERT_TRUE(store.stageWithBackup("profile.svd", 0, profileWith({ "Tutorial", "mira" })));
        ASSERT_TRUE(store.commit());
        // The first commit above went into the files normally; only the second one meets the
        // fault.
        FilesUnwritten fault;
        SaveDisk::install(&fault);
        store.begin();
        ASSERT_TRUE(store.stageWithBackup("profile.svd", 0, profileWith({ "Tutorial", "mira", "otto" })));
        EXPECT_TRUE(store.commit()) << "the save stands in the journal";
        // The hook was given the address of a local object, so it is removed before the block ends
        // and that object is gone.
        SaveDisk::install(nullptr);
    }
    ASSERT_TRUE(fs::exists(dir.path() / SaveStore::kJournalName));
    // The file still holds the first save with two friends, as the second commit could not write
    // to it.
    const std::string before = bytesOf(dir.path() / "profile.svd");

    std::string decoded = commandOutput(tool() + " decode '" + dir.path().string() + "'");
    // "otto" was stored by the failed write only, so finding it proves that the journal was read.
    EXPECT_NE(decoded.find("\"otto\""), std::string::npos) << decoded;
    EXPECT_NE(decoded.find("completed from its journal"), std::string::npos) << decoded;
    std::string checked = commandOutput(tool() + " check '" + dir.path().string() + "' --content '" + content.string() + "'");
    EXPECT_NE(checked.find("save-check: 3 friends"), std::string::npos) << checked;
    EXPECT_EQ(bytesOf(dir.path() / "profile.svd"), before) << "the folder is not changed";
    EXPECT_TRUE(fs::exists(dir.path() / SaveStore::kJournalName));
}

// Flags 1, 2 and 3 shorten to "1-3", while the pair 7 and 8 stays written out. 499 is the last
// index of the 500 characters and covers a flag at the very end.
TEST(SaveInspector, FlagSummaryNamesRuns)
{
    std::string flags(500, '0');
    for (int f : {1, 2, 3, 5, 7, 8, 499})
        flags[static_cast<size_t>(f)] = '1';
    EXPECT_EQ(flagSummary(flags), "1-3 5 7 8 499");
    EXPECT_EQ(flagSummary(std::string(500, '0')), "none");
}

} // namespace
} // namespace qh::saveinspector::test
