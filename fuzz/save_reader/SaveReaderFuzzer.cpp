// Save files from disk: any text, scrambled with the build key so the fuzzer controls what the
// reader sees, as the profile and as a character's save and backup. The engine must load it or
// report the save broken, play on, save and load again without crashing.

#include "engine/LmSenario.h"
#include "engine/SaveStore.h"
#include "engine/StoryState.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/storage/FileUtils.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Set once in LLVMFuzzerInitialize and shared by all runs. It has no trailing slash, so each use
// adds its own.
std::string g_root;
qh::VirtualClock g_clock(1700000000);

// Takes the bytes by value because scramble works on them in place; the caller's text stays as it
// was.
void writeScrambled(const std::string& path, std::string bytes)
{
    qh::SaveStore::scramble(bytes);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the engine is created.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/dev/shm/qh-fuzz-save-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    g_root = made ? made : "/tmp";
    std::filesystem::create_directories(g_root + "/content/GameData");
    qh::FileUtils& files = qh::FileUtils::instance();
    files.setResourceRoot(g_root + "/content/");
    files.setSearchPaths({ "GameData/" });
    std::ofstream(g_root + "/content/GameData/scenariolist") << R"(["mira","tom"])";
    // The pieces refer to each other: the choice's label w matches entry 2, whose hint h matches
    // the hintid of entries 3 and 4. A script without such pairs would give the choice and hint
    // calls below less to work on.
    std::ofstream(g_root + "/content/GameData/mira.scro") << R"({"profile":{"scenario":"mira","cidx":101},"body":[
        {"idx":0,"message":"hi {player_name}","select":[{"reply":"a","label":"w"}]},
        {"idx":1,"wall":1,"message":"post","dinput":["x"],"gaya":[["c","g",0,0],["c","h",0,101],["c","k",0,2]]},
        {"idx":2,"label":"w","message":"riddle","hint":"h","dinput":["x"],"dinputnum":2},
        {"idx":3,"hintid":"h","message":"hint 1","end":1},{"idx":4,"hintid":"h","message":"hint 2","end":1}]})";
    std::ofstream(g_root + "/content/GameData/tom.scro")
        << R"({"profile":{"scenario":"tom","cidx":102},"body":[{"idx":0,"wall":1,"message":"t"},{"idx":1,"message":"u","end":1}]})";
    qh::Clock::install(&g_clock);
    qh::setLogSink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string dir = g_root + "/data/";
    // Clears whatever the previous input saved; otherwise a crash could depend on earlier inputs
    // and not repeat from its own file.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    qh::FileUtils::instance().setWritablePath(dir);
    // The input is the profile, mira's save and tom's backup in turn, by its first byte.
    switch (size ? data[0] % 3 : 0) {
    // The picking byte stays part of the text. A plain object starts with '{', 123, and 123 % 3 =
    // 0 makes it the profile; a leading newline, 10, gives 1 for mira's save, and a leading space,
    // 32, gives 2 for tom's backup.
    case 0: writeScrambled(dir + "profile.svd", text); break;
    case 1: writeScrambled(dir + "mira.svd", text); break;
    default:
        // A lone brace is unfinished JSON, so the main save cannot be parsed and only the backup
        // can hold usable text.
        writeScrambled(dir + "tom.svd", "{");
        writeScrambled(dir + "tom.svd.bak", text);
        break;
    }
    // Time and story state go back to the same start before the engine is created, so an input
    // replays alike.
    g_clock.set(1700000000);
    qh::resetStoryState();

    qh::LmSenario* engine = qh::LmSenario::getInstance();
    // deleteInstance ends the old engine's life, so the pointer must be fetched again before play
    // goes on.
    if (engine->saveBroken) {
        engine->deleteSaveData();
        qh::LmSenario::deleteInstance();
        engine = qh::LmSenario::getInstance();
    }
    engine->initNewsFeedSetting();
    engine->addFriend("mira");
    // Twelve steps of 60 make 720 seconds of story time, with no real waiting because the clock is
    // virtual.
    for (int step = 0; step < 12; ++step) {
        g_clock.advance(60);
        engine->checkAndAdvancedScenario();
        engine->inputPesonalComment("mira", "x");
        engine->selectPesonalComment("mira", 0);
        engine->updateHintPersonal("mira");
        // The size is read again on each pass, as the calls inside may change the feed; the limit
        // of 4 bounds the work per step.
        for (int index = 0; index < static_cast<int>(qh::_newsfeeds_.size()) && index < 4; ++index) {
            engine->updateHintProfile(index);
            engine->inputProfileFeedComment(index, "y");
        }
    }
    engine->save();
    // Dropping the engine after the save makes the next getInstance build a new one over the files
    // just written.
    qh::LmSenario::deleteInstance();
    qh::LmSenario::getInstance()->initNewsFeedSetting();
    qh::LmSenario::deleteInstance();
    return 0;
}
