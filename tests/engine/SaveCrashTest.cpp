// Kills a saving child process at random moments: every save left behind must load, and load as
// one whole state that was being saved, never as a mix of old and new files.

#include "StoryTestSupport.h"

#include <csignal>
#include <cstdio>
#include <functional>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace qh::test {
namespace {

class SaveCrash : public StoryTest { };

std::string stateKey(LmSenario& engine)
{
    std::string all;
    for (const auto& [name, text] : engine.saveTexts()) {
        all += name;
        all += '\0';
        all += text;
        all += '\0';
    }
    char key[32];
    std::snprintf(key, sizeof key, "%016zx", std::hash<std::string>()(all));
    return key;
}

// One step of the child: every file changes, and so do the sizes of the profile and a character.
void changeEverything(LmSenario& engine, int step)
{
    for (const auto& avatar : engine.avatarList()) {
        avatar->wparam += 1;
        if (!avatar->newsfeed.empty())
            avatar->newsfeed.front()->dinputText.assign(static_cast<size_t>((step * 37) % 700), 'y');
    }
    engine.srtmx += 1;
    _savedataProfile_->setString("note", std::string(static_cast<size_t>((step * 53) % 900), 'x'));
}

[[noreturn]] void saveForever(int pipe)
{
    LmSenario::deleteInstance();
    resetStoryState();
    LmSenario& engine = *LmSenario::getInstance();
    engine.initNewsFeedSetting();
    std::string line = stateKey(engine) + "\n";
    (void)!::write(pipe, line.data(), line.size());
    for (int step = ::getpid() % 97;; ++step) {
        changeEverything(engine, step);
        line = stateKey(engine) + "\n";
        (void)!::write(pipe, line.data(), line.size());
        engine.save();
    }
}

TEST_F(SaveCrash, EveryInterruptedSaveLoadsAsOneSavedState)
{
    writeList({ "mira", "tom", "ann", "lee" });
    int cidx = 100;
    for (const char* id : { "mira", "tom", "ann", "lee" })
        writeScenario(id, "\"cidx\":" + std::to_string(cidx++),
            R"([{"idx":0,"message":"hello"},{"idx":1,"wall":1,"message":"post"},{"idx":2,"message":"bye","end":1}])");
    {
        LmSenario& engine = start();
        for (const char* id : { "mira", "tom", "ann", "lee" })
            engine.addFriend(id);
        run(engine, 5);
        // Nothing is left to deliver, so a load changes nothing by itself.
        ASSERT_FALSE(engine.checkAndAdvancedScenario());
        ASSERT_EQ(_newsfeeds_.size(), 4u);
        engine.save();
    }
    LmSenario::deleteInstance();
    resetStoryState();
    std::string previous = [&] {
        LmSenario& engine = *LmSenario::getInstance();
        engine.initNewsFeedSetting();
        std::string key = stateKey(engine);
        LmSenario::deleteInstance();
        resetStoryState();
        return key;
    }();

    std::mt19937 random(20240521);
    std::uniform_int_distribution<int> delayMicros(0, 40000);
    const int trials = 300;
    int landedOnTheNewState = 0;
    int keptThePreviousState = 0;
    int completedJournals = 0;
    for (int trial = 0; trial < trials; ++trial) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            saveForever(fds[1]);
        }
        ::close(fds[1]);
        ::usleep(static_cast<useconds_t>(delayMicros(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        std::string written;
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0)
            written.append(buffer, static_cast<size_t>(got));
        ::close(fds[0]);

        // The states whose save had begun, in order; a torn last line never started its save.
        std::vector<std::string> begun = { previous };
        size_t start = 0;
        for (size_t end; (end = written.find('\n', start)) != std::string::npos; start = end + 1)
            begun.push_back(written.substr(start, end - start));

        logs.clear();
        LmSenario& loaded = *LmSenario::getInstance();
        ASSERT_FALSE(loaded.saveBroken) << "trial " << trial << ": " << loaded.brokenFile;
        loaded.initNewsFeedSetting();
        std::string key = stateKey(loaded);
        if (logged("completed an interrupted save"))
            ++completedJournals;
        LmSenario::deleteInstance();
        resetStoryState();

        // Only the save in flight (the last begun) or the one completed before it can be on disk.
        const std::string& inFlight = begun.back();
        const std::string& completed = begun.size() >= 2 ? begun[begun.size() - 2] : begun.back();
        ASSERT_TRUE(key == inFlight || key == completed)
            << "trial " << trial << ": loaded a state that was never saved whole (" << begun.size() - 1 << " states reported)";
        if (key == inFlight && key != completed)
            ++landedOnTheNewState;
        else
            ++keptThePreviousState;
        previous = key;
    }
    std::printf("[ stats    ] %d trials: %d loaded the save in flight, %d the one before it, %d completed from the journal\n", trials,
        landedOnTheNewState, keptThePreviousState, completedJournals);
    EXPECT_GT(landedOnTheNewState, 0);
    EXPECT_GT(keptThePreviousState, 0);
}

} // namespace
} // namespace qh::test
