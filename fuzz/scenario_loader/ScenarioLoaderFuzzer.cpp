// Scenario files from outside: any bytes as the one character's scenario file, loaded by the engine
// and played for a while with answers, choices and hints. Nothing may crash or hang.

#include "engine/LmSenario.h"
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

// Assigned once at start-up; the content and data folders of every run lie below it.
std::string g_root;
qh::VirtualClock g_clock(1700000000);

// Writes the input unchanged, and truncation keeps no tail of a longer earlier one. Size 0 leaves
// an empty file, which is a case of its own.
void writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char pattern[] = "/dev/shm/qh-fuzz-scenario-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    g_root = made ? made : "/tmp";
    std::filesystem::create_directories(g_root + "/content/GameData");
    std::filesystem::create_directories(g_root + "/data");
    qh::FileUtils& files = qh::FileUtils::instance();
    files.setResourceRoot(g_root + "/content/");
    files.setSearchPaths({ "GameData/" });
    files.setWritablePath(g_root + "/data/");
    // The list names fz, but its file is written anew by each run; only the other character's file
    // is fixed.
    std::ofstream(g_root + "/content/GameData/scenariolist") << R"(["fz","other"])";
    std::ofstream(g_root + "/content/GameData/other.scro")
        << R"({"profile":{"scenario":"other","fg":[5]},"body":[{"idx":0,"message":"o","end":1}]})";
    qh::Clock::install(&g_clock);
    qh::setLogSink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Must come before getInstance, so that the new engine meets this input and not the last one.
    writeFile(g_root + "/content/GameData/fz.scro", data, size);
    // The folder is emptied but keeps its path, so the writable path set at start-up still holds.
    std::filesystem::remove_all(g_root + "/data");
    std::filesystem::create_directories(g_root + "/data");
    g_clock.set(1700000000);
    qh::resetStoryState();

    qh::LmSenario& engine = *qh::LmSenario::getInstance();
    engine.initNewsFeedSetting();
    // Walks the engine's own list, so the names used are those it holds after reading the input.
    for (const auto& avatar : engine.avatarList()) {
        engine.addFriend(avatar->scenario);
        engine.startScenario(avatar->scenario);
    }
    // Steps divisible by 3 advance 1 second, the others an hour: 14 short and 26 long ones, 93,614
    // seconds in all, so both close and distant events get their turn.
    for (int step = 0; step < 40; ++step) {
        g_clock.advance(step % 3 == 0 ? 1 : 3600);
        engine.checkAndAdvancedScenario();
        engine.checkOpenScenario();
        for (const auto& avatar : engine.avatarList()) {
            switch (step % 4) {
            case 0: engine.inputPesonalComment(avatar->scenario, "lantern"); break;
            // This case runs at steps 1, 5, 9 and so on, where step % 3 gives 1, 2, 0 in turn, so
            // three choice numbers are tried whether or not the scenario offers them.
            case 1: engine.selectPesonalComment(avatar->scenario, step % 3); break;
            case 2: engine.updateHintPersonal(avatar->scenario); break;
            default: break;
            }
        }
        // An empty feed would make the remainder below a division by zero. With three entries,
        // step 5 picks index 2.
        if (!qh::_newsfeeds_.empty()) {
            int index = step % static_cast<int>(qh::_newsfeeds_.size());
            engine.inputProfileFeedComment(index, "0521");
            engine.selectProfileFeedComment(index, 0);
            engine.updateHintProfile(index);
        }
    }
    // Saves what the played scenario led to, then starts a second engine over it; the last
    // deleteInstance leaves none for the next input.
    engine.save();
    qh::LmSenario::deleteInstance();
    qh::LmSenario::getInstance()->initNewsFeedSetting();
    qh::LmSenario::deleteInstance();
    return 0;
}
