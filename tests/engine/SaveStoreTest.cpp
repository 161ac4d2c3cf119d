/*
 * Drives the story engine through small scenarios written on the spot, saves, and then either
 * inspects the bytes in the data folder or starts the engine again and compares states. A shared
 * fixture supplies the story and raw access to the files; on top of it, tests damage files, inject
 * failing disk operations, or hand the folder to a separate player run with bad permissions. Much
 * of the state lives in globals such as _newsfeeds_ and _savedataProfile_, so a restart by hand
 * takes deleteInstance, then resetStoryState, then getInstance, in that order. Engine references
 * are taken anew after each restart, and recorded bridge calls and logs are cleared just before
 * the step whose reports are counted.
 */
#include "StoryTestSupport.h"

#include "BuildConfig.h"
#include "engine/SaveDisk.h"
#include "engine/SaveStore.h"
#include "foundation/DictionaryText.h"
#include "platform/core/String.h"
#include "support/AsPlayer.h"

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace qh::test {
namespace {

class SaveFiles : public StoryTest {
protected:
    // Gives the tests a known state: mira has delivered a chat line, a wall post and a riddle that
    // waits for an answer, while tom is never added and so is saved as pending. The label numbers
    // 3 and 499 reappear as set positions in the saved flag string, 499 being its last index.
    LmSenario& startStory()
    {
        writeList({ "mira", "tom" });
        writeScenario("mira", R"("cidx":101)", R"([
            {"idx":0,"message":"hello","labelno":3},
            {"idx":1,"wall":1,"message":"a post","labelno":499},
            {"idx":2,"message":"riddle","dinput":["x"]}])");
        writeScenario("tom", R"("cidx":102)", R"([{"idx":0,"message":"tom","end":1}])");
        LmSenario& engine = start();
        engine.addFriend("mira");
        run(engine, 3);
        return engine;
    }
    // Scrambling is an XOR with a repeating key, so applying it a second time gives the text back.
    // It works in place, here on a local copy, and the file on disk stays as it was.
    std::string plain(const std::string& name) const
    {
        std::string bytes = fileBytes(name);
        SaveStore::scramble(bytes);
        return bytes;
    }
    // Writes the bytes as given, without scrambling, and replaces what was there. The name is
    // simply appended to data, which ends in a slash, so a name starting with "../" lands in the
    // parent folder.
    void writeRaw(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(data + name, std::ios::binary | std::ios::trunc) << bytes;
    }
    // The file's inode and modification time: the same pair means it was not written.
    static std::pair<ino_t, long long> writtenAt(const std::string& path)
    {
        struct stat info {};
        // A missing file gives the pair 0, 0. Two lookups of a missing file therefore compare
        // equal, so a caller has to know by other means that the file exists.
        if (::stat(path.c_str(), &info) != 0)
            return { 0, 0 };
        // The inode changes when a new file is renamed over the old one, the time when the file is
        // written in place; together they notice both. Seconds and nanoseconds are joined into one
        // number: 2 s and 5 ns become 2000000005.
        return { info.st_ino, static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec };
    }
};

TEST_F(SaveFiles, ASaveWritesScrambledDictionaryTextWithBackups)
{
    LmSenario& engine = startStory();
    engine.save();
    for (const char* name : { "profile.svd", "mira.svd", "tom.svd" }) {
        ASSERT_TRUE(dataFileExists(name)) << name;
        // The backup is a copy of the state just saved, not of the save before it.
        EXPECT_EQ(fileBytes(std::string(name) + ".bak"), fileBytes(name)) << name;
        EXPECT_NE(fileBytes(name).front(), '{') << "scrambled";
        EXPECT_EQ(plain(name).front(), '{');
    }
    // Byte i is XORed with key byte (i mod 28).
    std::string bytes = fileBytes("tom.svd");
    // XOR also gives the key back to the text: stored byte 0 combined with key byte 0 must be the
    // opening brace. Byte 28 uses key byte 0 again, because 28 mod 28 is 0, which shows that the
    // key repeats at that length.
    EXPECT_EQ(static_cast<char>(bytes[0] ^ build::kScrambleKey[0]), '{');
    EXPECT_EQ(static_cast<char>(bytes[28] ^ build::kScrambleKey[0]), plain("tom.svd")[28]);
    // The order of the keys is part of the format checked here. tom was never added as a friend,
    // hence pending and new at 1.
    EXPECT_TRUE(plain("tom.svd").starts_with(R"({"pending":"1","new":"1","wparam":"0")"));

    auto profile = engine.readEncryption(data + "profile.svd");
    ASSERT_TRUE(profile);
    std::vector<std::string> keys;
    for (const auto& entry : *profile)
        keys.push_back(entry.key);
    // Every save stores these keys again, which moves each to the end in this order.
    EXPECT_EQ(keys, (std::vector<std::string> { "newsfeed", "friends", "lfg", "ttprg", "srtmx", "version" }));
    std::string lfg = profile->stringForKey("lfg");
    // One character for each label number, with the number as the index, so 500 characters cover 0
    // to 499.
    ASSERT_EQ(lfg.size(), 500u);
    EXPECT_EQ(lfg[3], '1');
    EXPECT_EQ(lfg[499], '1');
    EXPECT_EQ(std::count(lfg.begin(), lfg.end(), '1'), 2 + 5) << "3, 499 and the held flags 113 to 117";
    EXPECT_EQ(profile->stringForKey("ttprg"), "1");
    EXPECT_EQ(profile->stringForKey("srtmx"), "1");
    EXPECT_EQ(profile->stringForKey("version"), "1.0.0");
    auto* friends = profile->objectForKeyAs<Array>("friends");
    ASSERT_EQ(friends->count(), 1u);
    EXPECT_EQ(objectCast<String>(friends->objectAtIndex(0))->value(), "mira");
}

// The wall in memory is made to run ahead of the one on disk, and then the profile alone is saved.
// The stored wall must stay the one of the full save, while other profile keys take their new
// values.
TEST_F(SaveFiles, AProfileOnlySaveCarriesTheWallOfTheLastFullSave)
{
    LmSenario& engine = startStory();
    _savedataProfile_->setString("player_name", "Ana");
    engine.save();
    std::string savedWall;
    outputArray(*engine.readEncryption(data + "profile.svd")->objectForKeyAs<Array>("newsfeed"), savedWall);
    LmSenario& again = restart();
    again.applyNextScenario("mira", 1);
    // Two posts in memory against one in the saved profile: without this difference the comparison
    // of the two wall texts below would prove nothing.
    ASSERT_EQ(_newsfeeds_.size(), 2u);
    _savedataProfile_->setString("player_name", "Bea");
    ASSERT_TRUE(again.saveProfile());
    auto profile = again.readEncryption(data + "profile.svd");
    std::string wall;
    outputArray(*profile->objectForKeyAs<Array>("newsfeed"), wall);
    EXPECT_EQ(wall, savedWall);
    EXPECT_EQ(profile->stringForKey("player_name"), "Bea");
    std::vector<std::string> keys;
    for (const auto& entry : *profile)
        keys.push_back(entry.key);
    // The order tells which keys were stored again. Setting player_name moved it to the end, then
    // friends to version were stored behind it; newsfeed was left alone and so stays in front.
    EXPECT_EQ(keys, (std::vector<std::string> { "newsfeed", "player_name", "friends", "lfg", "ttprg", "srtmx", "version" }));
}

TEST_F(SaveFiles, SaveTextsAreTheDictionaryTextOfTheSaveDictionaries)
{
    LmSenario& engine = startStory();
    // Quotes, a backslash and a line break all need escaping in the text, so both ways of building
    // the save must escape them alike.
    engine.inputPesonalComment("mira", "a \"quoted\" \\ answer\nover two lines");
    _savedataProfile_->setString("player_name", "Ana \"the\" Keeper");
    // Taken before the comparison is built, so that the loop below walks the profile's keys in the
    // order they have after this call.
    auto texts = engine.saveTexts();
    // The same save built the slow way: dictionaries first, then their text.
    auto profile = Dictionary::create();
    for (const auto& entry : *_savedataProfile_) {
        // The wall is built from the live posts rather than from the value stored under the key,
        // but it is inserted at the key's own position. Moving it elsewhere would change the order
        // of the text and fail the comparison.
        if (entry.key != "newsfeed") {
            profile->setObject(entry.value, entry.key);
            continue;
        }
        auto wall = Array::create();
        for (const auto& post : _newsfeeds_) {
            auto saved = Dictionary::create();
            post->makeSaveData(*saved);
            wall->addObject(saved);
        }
        profile->setObject(wall, "newsfeed");
    }
    std::string expected;
    outputDictionary(*profile, expected);
    ASSERT_EQ(texts[0].first, "profile.svd");
    EXPECT_EQ(texts[0].second, expected);
    // Index 0 is the profile, so text i belongs to character i - 1: texts[1] is compared with
    // avatarList()[0].
    for (size_t i = 1; i < texts.size(); ++i) {
        auto saved = Dictionary::create();
        engine.avatarList()[i - 1]->makeSaveData(*saved);
        std::string character;
        outputDictionary(*saved, character);
        EXPECT_EQ(texts[i].second, character) << texts[i].first;
    }
}

TEST_F(SaveFiles, TutorialProgressAndResetKeys)
{
    LmSenario& engine = startStory();
    // A finished tutorial is saved by leaving the key out. Progress 1 is written as "1", as the
    // first test shows, but 12 writes no ttprg, and a load without the key yields 12 again.
    _tutorialProgress_ = 12;
    _reset_ = 1;
    engine.save();
    auto profile = engine.readEncryption(data + "profile.svd");
    EXPECT_FALSE(profile->contains("ttprg"));
    EXPECT_EQ(profile->stringForKey("reset"), "1");
    restart();
    EXPECT_EQ(_tutorialProgress_, 12) << "a profile without ttprg has finished the tutorial";
    EXPECT_EQ(_reset_, 1);
}

TEST_F(SaveFiles, LoadingRestoresTheStoryAndItsBadges)
{
    LmSenario& engine = startStory();
    // Transcript and message count are taken before the save, so the loaded state is compared with
    // what was played and not with something the save may have altered.
    std::string before = transcript(engine);
    int msgNum = _msgNum_;
    engine.save();
    LmSenario& again = restart();
    EXPECT_EQ(transcript(again), before);
    EXPECT_EQ(_msgNum_, msgNum);
    EXPECT_EQ(_feedNum_, 1);
    EXPECT_TRUE(again.getAvatar("mira")->isFriend);
    // The list in memory has both characters with the friend in front, although the saved friends
    // array names mira alone.
    ASSERT_EQ(_friends_.size(), 2u);
    EXPECT_EQ(_friends_[0]->scenario, "mira");
    ASSERT_EQ(again.messageList().size(), 1u);
    EXPECT_EQ(again.messageList()[0]->idx, 2);
    // The riddle waits for an answer and is the newest entry: its notice is rebuilt.
    size_t privateNotices = std::count_if(_notifications_.begin(), _notifications_.end(),
        [](const RefPtr<LmNotification>& n) { return n->type == LmNotification::TypeMessage; });
    EXPECT_EQ(privateNotices, 2u);
    const LmNewsFeed& restored = *again.getAvatar("mira")->newsfeed[0];
    EXPECT_EQ(restored.cellSize().width, 640);
    EXPECT_GT(restored.cellSize().height, 82);
}

// One way of spoiling a file and the result expected at the next start. The same damage is applied
// to the backup when backupGood is false.
struct DamageCase {
    // Becomes the suffix of the test's name, where GoogleTest accepts letters, digits and
    // underscores; it must also be unique within the suite.
    const char* name;
    const char* file;
    // Selects the branch in the test's switch: 0 cuts the file in half, 1 replaces it with noise,
    // 2 scrambles it with another key, and 3 falls to the default, an empty file.
    int damage;
    bool backupGood;
    bool broken;
};

// Adds the parameter to the fixture, so that TEST_P bodies can call GetParam and still use the
// story and file helpers.
class Damage : public SaveFiles, public testing::WithParamInterface<DamageCase> { };

// Saves a good state, spoils one file and perhaps its backup, and loads again. With an intact
// backup the story must come back unchanged; with both spoiled the engine must say so and name the
// file.
TEST_P(Damage, ABadFileFallsBackToItsBackupOrMarksTheSaveBroken)
{
    const DamageCase& c = GetParam();
    LmSenario& engine = startStory();
    engine.save();
    std::string before = transcript(engine);
    std::string good = fileBytes(c.file);
    // Computes the spoiled bytes from the good ones without touching the disk, so the same result
    // can go to the file and to its backup.
    auto damaged = [&](const std::string& bytes) -> std::string {
        switch (c.damage) {
        case 0:
            // Integer division rounds down, so 101 bytes leave 50. What remains is still scrambled
            // with the right key but ends in the middle of the text.
            return bytes.substr(0, bytes.size() / 2);
        case 1: {
            std::string noise(bytes.size(), '\0');
            // Noise of the same length as the original, computed from the index so that each run
            // uses the same bytes: index 0 gives 13, index 1 gives 7932 & 0xff = 252.
            for (size_t i = 0; i < noise.size(); ++i)
                noise[i] = static_cast<char>((i * 7919 + 13) & 0xff);
            return noise;
        }
        case 2: {
            // The real scrambling is undone first and the other key is applied to the plain text.
            // Without that step the bytes would carry both keys. The index stays within the 28
            // characters of the replacement key.
            std::string text = bytes;
            SaveStore::scramble(text);
            for (size_t i = 0; i < text.size(); ++i)
                text[i] = static_cast<char>(text[i] ^ "another key of 28 characters"[i % 28]);
            return text;
        }
        default:
            return "";
        }
    };
    writeRaw(c.file, damaged(good));
    if (!c.backupGood)
        writeRaw(std::string(c.file) + ".bak", damaged(good));
    // Messages from the first start and the save are dropped, so that the log checks below see the
    // load of the damaged files.
    logs.clear();
    LmSenario::deleteInstance();
    resetStoryState();
    LmSenario& again = *LmSenario::getInstance();
    EXPECT_EQ(again.saveBroken, c.broken);
    if (c.broken) {
        // The name reported is that of the main file, even though its backup is just as damaged.
        EXPECT_EQ(again.brokenFile, c.file);
        EXPECT_TRUE(logged("the save is broken"));
    } else {
        EXPECT_EQ(again.brokenFile, "");
        // This start goes through getInstance directly, so the wall is set up by hand before the
        // transcript is read. The broken branch does without it and looks at the flag, the file
        // name and the log.
        again.initNewsFeedSetting();
        EXPECT_EQ(transcript(again), before);
        EXPECT_TRUE(logged("its backup was loaded"));
    }
}

// In these cases the save is broken exactly when the backup is damaged too. Both the profile and
// character files are covered on each side, since a character file that cannot be loaded also
// makes the whole save count as broken.
INSTANTIATE_TEST_SUITE_P(SaveFiles, Damage,
    testing::Values(DamageCase { "truncated_profile", "profile.svd", 0, true, false },
        DamageCase { "noise_profile", "profile.svd", 1, true, false },
        DamageCase { "other_key_character", "mira.svd", 2, true, false },
        DamageCase { "empty_character", "tom.svd", 3, true, false },
        DamageCase { "truncated_profile_and_backup", "profile.svd", 0, false, true },
        DamageCase { "noise_character_and_backup", "mira.svd", 1, false, true },
        DamageCase { "other_key_character_and_backup", "tom.svd", 2, false, true }),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// Spoils one character's file and its backup, then checks that deleting the saves clears the
// intact files as well. A profile left behind would still name a friend whose progress is gone.
TEST_F(SaveFiles, ABrokenStartIsRecoveredByDeletingTheSaves)
{
    LmSenario& engine = startStory();
    engine.save();
    writeRaw("mira.svd", "garbage");
    writeRaw("mira.svd.bak", "garbage");
    LmSenario::deleteInstance();
    resetStoryState();
    LmSenario* broken = LmSenario::getInstance();
    ASSERT_TRUE(broken->saveBroken);
    broken->deleteSaveData();
    for (const char* name : { "profile.svd", "profile.svd.bak", "mira.svd", "mira.svd.bak", "tom.svd", "tom.svd.bak" })
        EXPECT_FALSE(dataFileExists(name)) << name;
    LmSenario& fresh = restart();
    EXPECT_FALSE(fresh.saveBroken);
    // mira was a friend in the deleted save; pending again shows that nothing of it was loaded.
    EXPECT_TRUE(fresh.getAvatar("mira")->pending);
    EXPECT_TRUE(_newsfeeds_.empty());
}

// Fails the first operation of one kind on a path that holds part.
class FailOnce final : public SaveDisk::Faults {
public:
    // The part is matched anywhere in the path, so "mira.svd" also fits "mira.svd.bak" and
    // "mira.svd.new". Choose a longer part when just one of them should fail.
    FailOnce(SaveDisk::Operation operation, std::string part)
        : m_operation(operation)
        , m_part(std::move(part))
    {
    }
    // Returning 0 lets the operation go ahead; another value is the errno it should fail with. All
    // three conditions must hold before a fault is raised: not raised yet, the right kind of
    // operation, and a matching path.
    int before(SaveDisk::Operation operation, std::string_view path) override
    {
        if (m_done || operation != m_operation || path.find(m_part) == std::string_view::npos)
            return 0;
        // Set before the error is returned, so that later operations on the same path succeed. The
        // flag is never cleared, which means each fault needs a new object.
        m_done = true;
        // A write fails as on a full disk, the other operations with a general input/output error.
        return operation == SaveDisk::Operation::Write ? ENOSPC : EIO;
    }
    // Lets a test make sure that the fault was really reached; a part that matches no path would
    // otherwise go unnoticed.
    bool done() const { return m_done; }

private:
    SaveDisk::Operation m_operation;
    std::string m_part;
    bool m_done = false;
};

// A save covers several files, and a failure in one must hold back all of them. Otherwise a new
// profile could stand beside an old character file.
TEST_F(SaveFiles, AFailedWriteLeavesTheLastCompleteSave)
{
    LmSenario& engine = startStory();
    engine.save();
    std::map<std::string, std::string> before;
    for (const char* name : { "profile.svd", "profile.svd.bak", "mira.svd", "mira.svd.bak", "tom.svd.bak" })
        before[name] = fileBytes(name);
    // tom's file cannot be written.
    engine.addFriend("tom");
    run(engine, 5);
    // Clears the calls recorded so far, so the single event expected below comes from the failing
    // save.
    bridge.clear();
    FailOnce fault(SaveDisk::Operation::Open, "tom.svd");
    // The disk layer is given the address of a local object, so the fault must be uninstalled
    // before it goes out of scope, and before the next save that is meant to succeed.
    SaveDisk::install(&fault);
    engine.save();
    SaveDisk::install(nullptr);
    auto events = bridge.callsTo("sendEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<std::string>(events[0].args[1]), "CRASH_SAVEDATA");
    EXPECT_EQ(std::get<std::string>(events[0].args[2]), "tom.svd");
    // Neither the profile nor mira's file was the one that failed, yet both must keep their old
    // bytes, backups included.
    for (const auto& [name, bytes] : before)
        EXPECT_EQ(fileBytes(name), bytes) << name << " keeps the previous save";

    // With the fault gone, a plain second save must write everything the failed one held back,
    // without any further change to the story.
    engine.save();
    EXPECT_NE(fileBytes("profile.svd.bak"), before["profile.svd.bak"]);
    EXPECT_EQ(fileBytes("tom.svd.bak"), fileBytes("tom.svd"));
    std::string state = transcript(engine);
    EXPECT_EQ(transcript(restart()), state);
}

TEST_F(SaveFiles, ASaveThatCannotCommitKeepsThePreviousSaveAndReportsIt)
{
    using Op = SaveDisk::Operation;
    enum class Save { Small, Large };
    // Each case fails one operation at one stage of a save. The part selects the path that fails
    // and reported is the name the event must carry. They can differ: a failure on "mira.svd.new"
    // is reported as "mira.svd", and one on the folder as "save.journal".
    const struct {
        Save save;
        Op operation;
        const char* part;
        const char* reported;
        const char* what;
    } cases[] = {
        { Save::Small, Op::Open, "save.journal", "save.journal", "the journal cannot be created" },
        { Save::Small, Op::Write, "save.journal", "save.journal", "the disk fills up while the journal is written" },
        { Save::Small, Op::Flush, "save.journal", "save.journal", "the journal cannot be flushed" },
        { Save::Small, Op::Close, "save.journal", "save.journal", "closing the journal fails" },
        { Save::Small, Op::Resize, "mira.svd", "mira.svd", "there is no room for the file to grow" },
        { Save::Large, Op::Flush, "mira.svd.new", "mira.svd", "a file written whole cannot be flushed" },
        { Save::Large, Op::Flush, "/data/", "save.journal", "the folder's new names cannot be flushed" },
        { Save::Large, Op::Flush, "save.journal", "save.journal", "the journal that replaces the files cannot be flushed" },
    };
    // A pointer, because each case ends with a restart and the next case goes on with the new
    // engine. For that reason the size limit is also set again at the top of each round: at 0
    // every save takes the large path.
    LmSenario* engine = &startStory();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every save a large one: the files written whole beside their targets.
        engine->store().setLargeSave(c.save == Save::Large ? 0 : SaveStore::kLargeSaveBytes);
        // The first save of a process also clears away what earlier ones left.
        engine->save();
        std::map<std::string, std::string> before;
        for (const char* name : { "profile.svd", "profile.svd.bak", "mira.svd", "mira.svd.bak" })
            before[name] = fileBytes(name);
        // A change to one saved field of mira, so her file has something new to write and the
        // chosen operation is reached.
        engine->getAvatar("mira")->wparam += 1;
        // Taken before the failing save: this is the state that the later, successful save must
        // bring to disk.
        std::string state = transcript(*engine);
        bridge.clear();
        FailOnce fault(c.operation, c.part);
        SaveDisk::install(&fault);
        engine->save();
        SaveDisk::install(nullptr);
        // Without this check a case whose operation no longer occurs would be reported as a
        // missing event, which hides the real cause.
        ASSERT_TRUE(fault.done());
        auto events = bridge.callsTo("sendEvent");
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(std::get<std::string>(events[0].args[1]), "CRASH_SAVEDATA");
        EXPECT_EQ(std::get<std::string>(events[0].args[2]), c.reported);
        for (const auto& [name, bytes] : before)
            EXPECT_EQ(fileBytes(name), bytes) << name << " keeps the previous save";
        // A failed save must also clean up after itself: no staged file may remain beside its
        // target.
        for (const auto& file : std::filesystem::directory_iterator(data))
            EXPECT_EQ(file.path().filename().string().find(".new"), std::string::npos) << file.path();

        // Nothing is lost: the next save writes the state that failed to be saved.
        bridge.clear();
        // Nothing in the story changes between the two saves. The engine must therefore still
        // regard the data as unsaved after the failure, or this save would skip it.
        engine->save();
        EXPECT_TRUE(bridge.callsTo("sendEvent").empty());
        engine = &restart();
        EXPECT_EQ(transcript(*engine), state);
    }
}

// Saves write from the first changed byte on; after every kind of change the files must hold
// exactly what a save of everything would write, and a restart must find that state.
TEST_F(SaveFiles, ASaveAfterEachKindOfChangeWritesWhatAFullSaveWould)
{
    // A wall of 30 posts, a riddle at its end, and two more to come.
    writeList({ "mira", "tom" });
    std::string body = "[";
    // Each post ends with a comma because the riddle, idx 30, always follows. Posts 0 to 30 make
    // the 31 entries delivered below, and 31 and 32 stay behind for the later steps.
    for (int idx = 0; idx < 30; ++idx)
        body += R"({"idx":)" + std::to_string(idx) + R"(,"wall":1,"message":"post"},)";
    body += R"({"idx":30,"wall":1,"message":"riddle","dinput":["lamp"],"dinputnum":3},{"idx":31,"wall":1,"message":"four"},
        {"idx":32,"wall":1,"message":"five","end":1}])";
    writeScenario("mira", R"("cidx":101)", body);
    writeScenario("tom", R"("cidx":102)", R"([{"idx":0,"message":"hi"},{"idx":1,"message":"bye","end":1}])");
    LmSenario* engine = &start();
    engine->addFriend("mira");
    engine->addFriend("tom");
    run(*engine, 31);
    ASSERT_EQ(_newsfeeds_.size(), 31u);
    engine->save();
    // Looks the post up by its current position at the moment a change runs. Positions no longer
    // equal idx once the riddle has moved or a post was added, and at() throws if the index is out
    // of range.
    auto entry = [](size_t i) { return _newsfeeds_.at(i); };
    // Changes at the wall's end write a little of the profile.
    enum class Written { Little, Any };
    // The changes pile up on one engine, so their order matters. The post pushed a second time is
    // the same object: reading it changes the text at position 3 as well as at the end, which is
    // why that step may write a lot. A change that sets a field directly has to call markChanged
    // itself, as the liked step does.
    const struct {
        const char* what;
        Written written;
        std::function<void(LmSenario&)> change;
    } changes[] = {
        { "nothing", Written::Little, [](LmSenario&) {} },
        { "the last post read", Written::Little, [&](LmSenario&) { entry(30)->setRead(kStart + 9); } },
        { "the first post liked", Written::Any, [&](LmSenario&) { entry(0)->liked = true, entry(0)->markChanged(); } },
        { "a post delivered", Written::Little, [&](LmSenario& e) { run(e, 1); } },
        { "a wrong answer moves the riddle to the top", Written::Little, [&](LmSenario& e) { e.inputComment(*entry(30), "no", 0); } },
        { "an answer to an old post", Written::Any, [&](LmSenario& e) { e.inputComment(*entry(2), "yes", 0); } },
        { "a post shown twice", Written::Little, [&](LmSenario&) { _newsfeeds_.push_back(entry(3)); } },
        { "the post shown twice read", Written::Any, [&](LmSenario&) { entry(3)->setRead(kStart + 11); } },
        { "a flag, after the wall", Written::Little, [](LmSenario& e) { e.setLabelFlag(77); } },
        { "a key before the wall", Written::Any, [](LmSenario&) { _savedataProfile_->setString("player", "Ann"); } },
        { "a chat message delivered", Written::Any, [&](LmSenario& e) { run(e, 2); } },
        { "the wall loses its last post", Written::Little, [](LmSenario&) { _newsfeeds_.pop_back(); } },
        { "the wall loses every post", Written::Any, [](LmSenario&) { _newsfeeds_.clear(); } },
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        c.change(*engine);
        // Measured before the save, because what counts is how much this one save adds to the
        // journal.
        const size_t journal = fileBytes("save.journal").size();
        engine->save();
        // The reference is the full text built from memory. A save that starts too late in the
        // file, or leaves an old tail behind, differs from it here.
        for (const auto& [name, text] : engine->saveTexts()) {
            EXPECT_EQ(plain(name), text) << name;
            EXPECT_EQ(fileBytes(name + ".bak"), fileBytes(name)) << name;
        }
        if (c.written == Written::Little) {
            // The growth must stay below half of the profile: with a profile of 6000 bytes, under
            // 3000. The subtraction is unsigned, so a journal that became shorter would wrap to a
            // huge number and fail the check too.
            EXPECT_LT(fileBytes("save.journal").size() - journal, plain("profile.svd").size() / 2);
        }
    }
    // What is left to deliver arrives first: a restart must not find anything due.
    run(*engine, 40);
    engine->save();
    std::string state = transcript(*engine);
    EXPECT_EQ(transcript(restart()), state);
}

// A save writes only the entries marked as changed: every operation that changes a saved field
// of an entry saved before must mark it, or the save keeps the old text and the change is lost.
TEST_F(SaveFiles, EachChangeToASavedEntryIsSavedAndSurvivesARestart)
{
    writeList({ "mira", "tom" });
    // The entries are laid out so that the steps below can reach each kind of saved field: a wall
    // riddle with hints, a chat choice, and a chat riddle whose hint "g" names the two entries
    // carrying that hintid.
    writeScenario("mira", R"("cidx":101)", R"([
        {"idx":0,"wall":1,"message":"riddle post","dinput":["lantern"],"dinputnum":2,"gaya":[["c","h1",0,101],["c","plain",0,0]]},
        {"idx":1,"message":"hi there","wait":30},
        {"idx":2,"message":"pick one","select":[{"reply":"a"},{"reply":"b"}]},
        {"idx":3,"message":"chat riddle","hint":"g","dinput":["x"]},
        {"idx":4,"message":"bye","end":1},
        {"idx":10,"message":"hint A","hintid":"g","end":1},
        {"idx":11,"message":"hint B","hintid":"g","end":1}])");
    writeScenario("tom", R"("cidx":102)", R"([{"idx":0,"wall":1,"message":"poll","select":[{"reply":"yes"},{"reply":"no"}],"end":1}])");
    LmSenario* engine = &start();
    engine->addFriend("mira");
    engine->addFriend("tom");
    run(*engine, 3);
    // Entries are found again after each restart by their character and id.
    auto find = [&](const char* aid, int idx, bool wall) -> LmNewsFeed& {
        // The wall mixes posts of several characters, so both aid and idx must match. Chat entries
        // are taken from the character's own list, through the engine pointer as it stands at the
        // time of the call.
        const NewsFeedList& list = wall ? _newsfeeds_ : engine->getAvatar(aid)->newsfeed;
        for (const auto& entry : list) {
            if (entry->aid == aid && entry->idx == idx)
                return *entry;
        }
        // A reference has to be returned even when nothing is found. The failure is recorded
        // without stopping the test, and the static object outlives the call, so the step that
        // follows has something valid to act on.
        ADD_FAILURE() << aid << ":" << idx << " not delivered";
        static LmNewsFeed none(0);
        return none;
    };
    // The steps run in order on one continuing story, so a wrong answer comes before the right one
    // and the chat steps come after the run that delivers their entries. The lambdas capture the
    // engine pointer by reference and so see the new engine after each restart.
    const struct {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        { "a wall post read (isRead, readTime)", [&] { find("mira", 0, true).setRead(kStart + 50); } },
        { "a hint on the wall (hintNum, hintTimes, srt)", [&] { engine->updateHintFeed(find("mira", 0, true)); } },
        { "a wrong answer on the wall (inputs, inputTimes, selecttime)", [&] { engine->inputComment(find("mira", 0, true), "no", 0); } },
        { "a right answer on the wall (isAnswered, isCorrect)", [&] { engine->inputComment(find("mira", 0, true), "lantern", 0); } },
        { "a choice on the wall (selectIndex)", [&] { engine->selectComment(find("tom", 0, true), 1, 0); } },
        { "the next chat entry takes the newest mark (isLatest)", [&] { run(*engine, 40); } },
        { "a chat entry read", [&] { find("mira", 2, false).setRead(kStart + 90); } },
        { "a choice in the chat", [&] { engine->selectPesonalComment("mira", 1); } },
        { "a hint in the chat (isHintEnd)", [&] { engine->updateHint(find("mira", 3, false)); } },
        { "an answer in the chat", [&] { engine->inputComment(find("mira", 3, false), "x", 0); } },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // Saved whole once, as the first save of a process is; the change then goes by a small save
        // that must write what a full save would.
        engine->save();
        // Compared after the step to prove that it touched saved data. A step without effect would
        // let the checks on the files pass for no reason.
        auto before = engine->saveTexts();
        step.change();
        auto texts = engine->saveTexts();
        EXPECT_NE(texts, before) << "the step changes nothing that is saved";
        engine->save();
        // The expected texts were taken before this save, so an entry that changed without being
        // marked shows up as old text in the file.
        for (const auto& [name, text] : texts)
            EXPECT_EQ(plain(name), text) << name;
        // What the change set going is delivered before the restart, which must find it all.
        run(*engine, 5);
        engine->save();
        // Taken again after the run, which may have delivered more. The restarted engine must
        // produce the same texts from what it loaded, so a field that is saved but not read back
        // fails here.
        texts = engine->saveTexts();
        engine = &restart();
        EXPECT_EQ(engine->saveTexts(), texts);
    }
}

// Checks both sides of skipping unchanged files: tom's files must not be touched while mira's
// change, and yet the folder must hold what a full save would have written.
TEST_F(SaveFiles, UnchangedFilesAreNotRewrittenAndTheResultEqualsAFullSave)
{
    LmSenario& engine = startStory();
    engine.save();
    // Taken after the first save, so the pairs compared below span the second save alone.
    auto tom = writtenAt(data + "tom.svd");
    auto tomBackup = writtenAt(data + "tom.svd.bak");
    std::string mira = fileBytes("mira.svd");
    engine.inputPesonalComment("mira", "wrong");
    engine.save();
    EXPECT_EQ(writtenAt(data + "tom.svd"), tom);
    EXPECT_EQ(writtenAt(data + "tom.svd.bak"), tomBackup);
    EXPECT_NE(fileBytes("mira.svd"), mira);
    for (const auto& [name, text] : engine.saveTexts()) {
        EXPECT_EQ(plain(name), text) << name;
        EXPECT_EQ(fileBytes(name + ".bak"), fileBytes(name)) << name;
    }
    // A file changed behind the engine's back is written again.
    writeRaw("tom.svd", "junk");
    engine.save();
    // Index 2 is tom: the profile comes first, then the characters in list order. tom did not
    // change in memory, so the engine has to notice the difference on disk.
    EXPECT_EQ(plain("tom.svd"), engine.saveTexts()[2].second);
    for (const auto& file : std::filesystem::directory_iterator(data))
        EXPECT_EQ(file.path().filename().string().find(".new"), std::string::npos) << file.path();
}

// Builds by hand what a save cut off at different moments leaves behind. The journal decides:
// without a whole one the old files stand, with one the staged files take their places at the next
// start.
TEST_F(SaveFiles, AnInterruptedSaveIsCompletedOrDroppedAtTheNextStart)
{
    LmSenario& engine = startStory();
    engine.save();
    std::string oldMira = fileBytes("mira.svd");
    engine.inputPesonalComment("mira", "x");
    std::string newText;
    // Takes the text mira's file would get, without saving, so the folder still holds the state
    // before the answer.
    for (const auto& [name, text] : engine.saveTexts()) {
        if (name == "mira.svd")
            newText = text;
    }
    // Staged files carry scrambled bytes, so the plain text is scrambled on a copy before it is
    // written out.
    std::string newBytes = newText;
    SaveStore::scramble(newBytes);
    LmSenario::deleteInstance();
    resetStoryState();

    // Staged but never committed: the old save stays.
    const uint64_t generation = 0x1234abcd;
    writeRaw(SaveStore::stagedName("mira.svd", generation), newBytes);
    writeRaw("mira.svd.tmp.99.1", "half");
    LmSenario* uncommitted = LmSenario::getInstance();
    EXPECT_EQ(fileBytes("mira.svd"), oldMira);
    // The answer exists in the staged file alone, so the riddle must still be open after this
    // start.
    EXPECT_FALSE(uncommitted->getAvatar("mira")->newsfeed.back()->isAnswered);
    // Leftovers are never read; the next save clears them away.
    uncommitted->save();
    EXPECT_FALSE(dataFileExists(SaveStore::stagedName("mira.svd", generation)));
    EXPECT_FALSE(dataFileExists("mira.svd.tmp.99.1"));
    LmSenario::deleteInstance();
    resetStoryState();
    // Read again because a save has run since oldMira was taken.
    std::string current = fileBytes("mira.svd");

    // A journal cut short names nothing: its staged files are dropped.
    writeRaw(SaveStore::stagedName("mira.svd", generation), newBytes);
    // Only the first 30 characters are written, so the journal is incomplete. It must count as no
    // commit at all, even though a matching staged file lies beside it.
    writeRaw("save.journal", SaveStore::journalText(generation, { "mira.svd" }).substr(0, 30));
    LmSenario::getInstance();
    EXPECT_EQ(fileBytes("mira.svd"), current);
    EXPECT_FALSE(dataFileExists("save.journal"));
    // Starting already removed the journal; the staged file goes with the next save, as in the
    // uncommitted case.
    LmSenario::getInstance()->save();
    EXPECT_EQ(plain("mira.svd"), plain("mira.svd.bak"));
    EXPECT_FALSE(dataFileExists(SaveStore::stagedName("mira.svd", generation)));
    LmSenario::deleteInstance();
    resetStoryState();

    // Committed (a whole journal names it) but cut short before the rename: completed. Staged
    // files of another save are not touched.
    writeRaw(SaveStore::stagedName("mira.svd", generation), newBytes);
    writeRaw(SaveStore::stagedName("mira.svd.bak", generation), newBytes);
    // The journal below names tom.svd, but this staged file belongs to generation + 1. No file
    // matches for tom, so his save must keep its bytes.
    writeRaw(SaveStore::stagedName("tom.svd", generation + 1), "other save");
    writeRaw("save.journal", SaveStore::journalText(generation, { "mira.svd", "mira.svd.bak", "tom.svd", "../escape.svd" }));
    // Placed in the parent folder under the very name that the journal's "../escape.svd" line
    // would lead to, so that following the line would move this file.
    writeRaw("../" + SaveStore::stagedName("escape.svd", generation), "x");
    std::string tom = fileBytes("tom.svd");
    LmSenario& again = *LmSenario::getInstance();
    EXPECT_EQ(fileBytes("mira.svd"), newBytes);
    EXPECT_EQ(fileBytes("mira.svd.bak"), newBytes);
    EXPECT_EQ(fileBytes("tom.svd"), tom);
    EXPECT_FALSE(dataFileExists(SaveStore::stagedName("mira.svd", generation)));
    EXPECT_TRUE(std::filesystem::exists(root + "/" + SaveStore::stagedName("escape.svd", generation)))
        << "journal lines outside the directory are ignored";
    // The riddle accepts "x", so the completed save is recognised by a correct answer in the
    // loaded story.
    EXPECT_TRUE(again.getAvatar("mira")->newsfeed.back()->isCorrect);
}

// Puts repeated posts into a saved wall and checks which of them the next start removes, and that
// each removal is reported.
TEST_F(SaveFiles, DuplicateWallEntriesAreRemovedAtStart)
{
    LmSenario& engine = startStory();
    engine.save();
    auto profile = engine.readEncryption(data + "profile.svd");
    auto* wall = profile->objectForKeyAs<Array>("newsfeed");
    ASSERT_EQ(wall->count(), 1u);
    RefPtr<Object> post = wall->objectAtIndex(0);
    auto banner = Dictionary::create();
    banner->setString("aid", "mira");
    banner->setString("idx", "900003");
    auto other = Dictionary::create();
    other->setString("aid", "tom");
    other->setString("idx", "0");
    // The wall becomes mira:1, tom:0, mira:1, mira:900003, mira:900003, mira:1. The first mira:1
    // stays and the two later ones go, which gives two events; the repeated 900003 entries are
    // both kept.
    for (RefPtr<Object> extra : { RefPtr<Object>(other), post, RefPtr<Object>(banner), RefPtr<Object>(banner), post })
        wall->addObject(extra);
    ASSERT_TRUE(engine.saveEncryption(profile.get(), data + "profile.svd"));
    bridge.clear();
    LmSenario& again = restart();
    EXPECT_EQ(wallIds(), (std::vector<std::string> { "mira:1", "tom:0", "mira:900003", "mira:900003" }));
    auto events = bridge.callsTo("sendEvent");
    ASSERT_EQ(events.size(), 2u);
    for (const auto& event : events) {
        EXPECT_EQ(std::get<std::string>(event.args[1]), "DUPLICATE_DELETE");
        EXPECT_EQ(std::get<std::string>(event.args[2]), "mira");
        EXPECT_EQ(std::get<std::string>(event.args[3]), "1");
    }
    // A second pass finds nothing more to remove, so the clean-up at the start was complete.
    EXPECT_EQ(again.restoreOverlap(), 0);
}

// Turns a current save into one without version and srtmx, with a friend whose own file is
// missing, and checks what the start fills in.
TEST_F(SaveFiles, OldSavesGetSortNumbersAndFriendsWithoutProgressRestart)
{
    LmSenario& engine = startStory();
    engine.save();
    auto profile = engine.readEncryption(data + "profile.svd");
    profile->removeObjectForKey("version");
    profile->removeObjectForKey("srtmx");
    auto* wall = profile->objectForKeyAs<Array>("newsfeed");
    auto second = Dictionary::create();
    second->setString("aid", "tom");
    second->setString("idx", "0");
    wall->addObject(second);
    // Both posts get the same sort number, so it cannot order them. The start must number them by
    // position, 0 and 1, and leave srtmx at 2, the next free number.
    for (const auto& post : *wall)
        objectCast<Dictionary>(post.get())->setString("srt", "40");
    auto friends = Array::create();
    friends->addObject(String::create("mira"));
    friends->addObject(String::create("tom"));
    profile->setObject(friends, "friends");
    ASSERT_TRUE(engine.saveEncryption(profile.get(), data + "profile.svd"));
    // tom has no save: as a friend without any progress it starts again.
    std::filesystem::remove(data + "tom.svd");
    // The backup has to go as well, or the start would fall back to it and tom would have progress
    // after all.
    std::filesystem::remove(data + "tom.svd.bak");
    LmSenario& again = restart();
    ASSERT_EQ(_newsfeeds_.size(), 2u);
    EXPECT_EQ(_newsfeeds_[0]->srt, 0);
    EXPECT_EQ(_newsfeeds_[1]->srt, 1);
    EXPECT_EQ(again.srtmx, 2);
    EXPECT_EQ(_savedataProfile_->stringForKey("version"), "1.0.0");
    EXPECT_EQ(again.getAvatar("tom")->nextmsgid, 0);
    EXPECT_TRUE(again.getAvatar("tom")->isFriend);
}

// Compares the state after a reset with what may survive it: srtmx, the reset mark, flag 112 set
// by sharing, and the held flags 113 to 117.
TEST_F(SaveFiles, ResetStartsAnewKeepingOnlyTheShareFlag)
{
    bridge.answer(kBridge, "onFacebookLogout", "()V");
    bridge.answer(kBridge, "onTwitterLogout", "()V");
    LmSenario& engine = startStory();
    engine.share();
    EXPECT_TRUE(engine.checkLabelFlag(112));
    engine.srtmx = 9;
    engine.reset();
    EXPECT_EQ(_reset_, 1);
    EXPECT_EQ(engine.srtmx, 9);
    EXPECT_TRUE(_newsfeeds_.empty());
    EXPECT_EQ(_msgNum_ + _feedNum_ + _pendingNum_ + _notificationNum_, 0);
    EXPECT_EQ(_tutorialProgress_, 1);
    EXPECT_TRUE(engine.getAvatar("mira")->pending);
    EXPECT_EQ(_friends_.size(), 2u);
    // Goes through flags 1 to 499, so the story's own flags 3 and 499 are checked as cleared along
    // with the rest.
    for (int flag = 1; flag < 500; ++flag)
        EXPECT_EQ(engine.checkLabelFlag(flag), flag == 112 || (flag >= 113 && flag <= 117)) << flag;
    EXPECT_EQ(bridge.countOf("onFacebookLogout"), 1u);
    EXPECT_EQ(bridge.countOf("onTwitterLogout"), 1u);
    EXPECT_FALSE(engine.saveBroken);
    // The result of the reset must also be what a new start finds on disk, not merely the state in
    // memory.
    LmSenario& again = restart();
    EXPECT_EQ(_reset_, 1);
    EXPECT_TRUE(again.getAvatar("mira")->pending);
    EXPECT_TRUE(again.checkLabelFlag(112));
}

TEST_F(SaveFiles, SaveEncryptionAndReadEncryptionRefuseNothingAndGarbage)
{
    LmSenario& engine = startStory();
    // Neither a null dictionary nor a folder that does not exist may be reported as saved; the
    // missing folder is a failure and not something to create.
    EXPECT_FALSE(engine.saveEncryption(nullptr, data + "x.svd"));
    EXPECT_FALSE(engine.saveEncryption(Dictionary::create().get(), data + "missing-folder/x.svd"));
    // The text is well formed and scrambled with the real key, so it is refused because its top
    // level is an array and not because it cannot be read.
    writeRaw("array.svd", [] {
        std::string text = "[1,2]";
        SaveStore::scramble(text);
        return text;
    }());
    EXPECT_FALSE(engine.readEncryption(data + "array.svd")) << "only a dictionary is a save";
    EXPECT_FALSE(engine.readEncryption(data + "none.svd"));
}

// What players' folders really hold: a file left by a run as another user, a directory or a pipe
// where a file should be. The game loads what it can, and every later save must go on working.
enum class Harm { OthersReadable, OthersUnreadable, Directory, Pipe, DeviceLink };

// Makes name (below data) into the damage; runs as the test's user, before the player's part.
void makeDamage(const std::string& data, const std::string& name, Harm damage)
{
    const std::string path = data + name;
    switch (damage) {
    case Harm::OthersReadable:
    case Harm::OthersUnreadable: {
        // The journal may not exist at this point, so a file is created to have something whose
        // owner or mode can be changed.
        if (!std::filesystem::exists(path))
            std::ofstream(path) << "left by another run";
        // Root's own file, as after a run with sudo; as another user, the same bits for oneself.
        const bool readable = damage == Harm::OthersReadable;
        // As root the file is given to root, and the player, another user, is left with the bits
        // for others. Without root the owner cannot be changed, so the owner's own bits are taken
        // away: 0444 blocks writing, 0 blocks reading as well.
        if (runningAsRoot()) {
            ASSERT_EQ(::chown(path.c_str(), 0, 0), 0);
            ::chmod(path.c_str(), readable ? 0644 : 0600);
        } else {
            ::chmod(path.c_str(), readable ? 0444 : 0);
        }
        break;
    }
    case Harm::Directory:
        std::filesystem::remove(path);
        // The folder is given contents on purpose: a directory that is not empty cannot be removed
        // by a plain remove, and its note later shows whether it was kept.
        std::filesystem::create_directories(path + "/inside");
        std::ofstream(path + "/inside/note") << "kept";
        break;
    case Harm::Pipe:
        std::filesystem::remove(path);
        // The mode passed to mkfifo is reduced by the umask, so it is set once more afterwards.
        // Opening a pipe normally waits for the other end, so a game that opens it like a file
        // would hang.
        ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
        ::chmod(path.c_str(), 0666); // one the player may open
        break;
    case Harm::DeviceLink:
        std::filesystem::remove(path);
        // Opening the name follows the link: reads find nothing and writes vanish without an
        // error, so a save could seem to succeed and yet be lost.
        std::filesystem::create_symlink("/dev/null", path);
        break;
    }
}

// For each kind of damage the story must still load, saves must go through without an event or a
// dialog, and a restart must find the state just saved.
TEST_F(SaveFiles, AFileTheGameCannotUseStopsNoLaterSave)
{
    const struct {
        const char* file;
        Harm damage;
        const char* what;
    } cases[] = {
        { "profile.svd.bak", Harm::OthersReadable, "the profile's backup is another user's" },
        { "mira.svd", Harm::OthersUnreadable, "a character file cannot be read" },
        { "profile.svd", Harm::OthersReadable, "the profile is another user's" },
        { "tom.svd.bak", Harm::Directory, "a directory stands for a backup" },
        { "profile.svd", Harm::Pipe, "a named pipe stands for the profile" },
        { "mira.svd.bak", Harm::DeviceLink, "a backup is a link to a device" },
        { "save.journal", Harm::Pipe, "a named pipe stands for the journal" },
        { "save.journal", Harm::OthersUnreadable, "the journal cannot be read" },
        { "save.journal", Harm::Directory, "a directory stands for the journal" },
    };
    bridge.answer(kBridge, "showDialogOK", "(Ljava/lang/String;I)V");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder, so the damage of one case does not reach the
        // next.
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(data);
        {
            // The good save is made as the test's own user. The instance is dropped before the
            // player's part, which must load from the damaged folder.
            LmSenario& engine = startStory();
            engine.save();
            LmSenario::deleteInstance();
            resetStoryState();
        }
        bool passed = runAsPlayer(
            root, [&] { makeDamage(data, c.file, c.damage); },
            [&] {
                LmSenario* engine = &start();
                ASSERT_FALSE(engine->saveBroken) << engine->brokenFile;
                // Two rounds: the first save replaces the file, the second writes over it.
                for (int round = 0; round < 2; ++round) {
                    // The character's wparam and the profile's srtmx both change, so each round
                    // has something new for a character file and for the profile.
                    engine->getAvatar("mira")->wparam += 1;
                    engine->srtmx += 1;
                    run(*engine, 3);
                    std::string state = transcript(*engine);
                    bridge.clear();
                    logs.clear();
                    engine->save();
                    EXPECT_TRUE(bridge.callsTo("sendEvent").empty()) << bridge.toText();
                    EXPECT_TRUE(bridge.callsTo("showDialogOK").empty());
                    engine = &restart();
                    EXPECT_EQ(transcript(*engine), state) << "round " << round;
                }
                // The journal is left out of this check; for the other files the name must end up
                // as an ordinary file that the player can read and write.
                if (std::string(c.file) != "save.journal") {
                    struct stat info {};
                    // lstat looks at the entry itself. With stat, a link left in place would be
                    // followed to the device, and the check would not see the link.
                    EXPECT_EQ(::lstat((data + c.file).c_str(), &info), 0);
                    EXPECT_TRUE(S_ISREG(info.st_mode) && ::access((data + c.file).c_str(), R_OK | W_OK) == 0) << "the file is replaced";
                }
                if (c.damage == Harm::Directory) {
                    // What stood in the way is renamed with ".damaged" and not deleted, contents
                    // included.
                    EXPECT_TRUE(std::filesystem::exists(data + c.file + ".damaged/inside/note")) << "the directory is kept aside";
                }
            });
        EXPECT_TRUE(passed);
    }
}

// When the folder itself refuses changes no save can succeed. Every attempt must still be reported
// through the bridge, but the player sees one dialog.
TEST_F(SaveFiles, ASaveTheFolderRefusesIsReportedAndToldToThePlayerOnce)
{
    bridge.answer(kBridge, "showDialogOK", "(Ljava/lang/String;I)V");
    {
        LmSenario& engine = startStory();
        engine.save();
        LmSenario::deleteInstance();
        resetStoryState();
    }
    // Drops the trailing slash, since the message to the player is searched for the folder's name
    // in this form.
    const std::string folder = data.substr(0, data.size() - 1);
    bool passed = runAsPlayer(
        root,
        [&] {
            // Files and folder another user's: nothing can be written or created.
            for (const auto& file : std::filesystem::directory_iterator(data))
                makeDamage(data, file.path().filename().string(), Harm::OthersReadable);
            // Mode 0555 lets the folder be listed and entered, but no entry can be created,
            // renamed or removed in it. That also rules out replacing a file that cannot be
            // written.
            if (runningAsRoot()) {
                ASSERT_EQ(::chown(folder.c_str(), 0, 0), 0);
            }
            ::chmod(folder.c_str(), 0555);
        },
        [&] {
            LmSenario& engine = start();
            ASSERT_FALSE(engine.saveBroken);
            for (int save = 0; save < 3; ++save) {
                // A new change before each save, so that each of the three attempts has something
                // to write and fails.
                engine.getAvatar("mira")->wparam += 1;
                engine.save();
            }
            auto events = bridge.callsTo("sendEvent");
            ASSERT_EQ(events.size(), 3u);
            EXPECT_EQ(std::get<std::string>(events[0].args[1]), "CRASH_SAVEDATA");
            auto dialogs = bridge.callsTo("showDialogOK");
            ASSERT_EQ(dialogs.size(), 1u) << "told once, not at every save";
            const std::string& message = std::get<std::string>(dialogs[0].args[0]);
            EXPECT_NE(message.find(folder), std::string::npos) << message;
            // The dialog must carry the system's reason as well as the place, so that the player
            // can act on it.
            EXPECT_NE(message.find("Permission denied"), std::string::npos) << message;
            EXPECT_TRUE(logged("Permission denied"));
        });
    // A failed expectation does not end the test, so the folder gets its write permission back in
    // either case; at 0555 its owner could not delete what is inside.
    EXPECT_TRUE(passed);
    ::chmod(folder.c_str(), 0755);
}

} // namespace
} // namespace qh::test
