// Kills saving child processes: at random moments, and at every file operation of a save after
// a failure injected at each earlier one. Every save left behind must load, and load as one whole
// state that was being saved, never as a mix of old and new files; a save that kept the old
// state must have said so.
//
// More trials: qh_engine_crash_tests --kill-trials=5000 --fault-trials=100000 (every pair of a
// failure and a later kill is a few hundred trials for each way of saving).

#include "StoryTestSupport.h"

#include "engine/SaveDisk.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qh::test {

int g_killTrials = 300;
// Kills after failures, for each way of saving: every failure is tried, with this many kills
// spread over the later operations; raise it to try every pair.
int g_faultTrials = 150;

namespace {

class SaveCrash : public StoryTest {
protected:
    void writeStory()
    {
        writeList({ "mira", "tom", "ann", "lee" });
        int cidx = 100;
        for (const char* id : { "mira", "tom", "ann", "lee" })
            writeScenario(id, "\"cidx\":" + std::to_string(cidx++),
                R"([{"idx":0,"message":"hello"},{"idx":1,"wall":1,"message":"post"},{"idx":2,"message":"bye","end":1}])");
        LmSenario& engine = start();
        for (const char* id : { "mira", "tom", "ann", "lee" })
            engine.addFriend(id);
        run(engine, 5);
        // Nothing is left to deliver, so a load changes nothing by itself.
        ASSERT_FALSE(engine.checkAndAdvancedScenario());
        ASSERT_EQ(_newsfeeds_.size(), 4u);
        engine.save();
        LmSenario::deleteInstance();
        resetStoryState();
    }
};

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

// The ways a save goes to disk: through the journal, written whole beside the files, or through
// the journal and then into the files at once (a checkpoint after each save).
// With failures injected, also through the journal with a backup that cannot be written in
// place (a named pipe where it should be), which the save replaces beside it.
enum class Way { Journal, Whole, Checkpoint, Unusable };
constexpr Way kWays[] = { Way::Journal, Way::Whole, Way::Checkpoint };
constexpr Way kFaultWays[] = { Way::Journal, Way::Whole, Way::Checkpoint, Way::Unusable };

const char* nameOf(Way way)
{
    switch (way) {
    case Way::Journal:
        return "journal";
    case Way::Whole:
        return "whole files";
    case Way::Checkpoint:
        return "checkpoint";
    case Way::Unusable:
        return "a backup to replace";
    }
    return "";
}

// Before the save under test: a named pipe in place of a backup, for the save to replace.
void prepareWay(const std::string& data, Way way)
{
    if (way != Way::Unusable)
        return;
    std::filesystem::remove(data + "mira.svd.bak");
    ::mkfifo((data + "mira.svd.bak").c_str(), 0644);
}

void saveBy(LmSenario& engine, Way way)
{
    engine.store().setLargeSave(way == Way::Whole ? 0 : SaveStore::kLargeSaveBytes);
    engine.store().setJournalLimit(way == Way::Checkpoint ? 0 : SaveStore::kJournalLimitBytes);
}

// One step of the child: every file changes, and so do the sizes of the profile and a character.
void changeEverything(LmSenario& engine, int step)
{
    for (const auto& avatar : engine.avatarList()) {
        avatar->wparam += 1;
        if (!avatar->newsfeed.empty())
            avatar->newsfeed.front()->setDinputText(std::string(static_cast<size_t>((step * 37) % 700), 'y'));
    }
    engine.srtmx += 1;
    _savedataProfile_->setString("note", std::string(static_cast<size_t>((step * 53) % 900), 'x'));
}

// Everything a child wrote to its end of the pipe.
std::string readAndClose(int fd)
{
    std::string written;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        written.append(buffer, static_cast<size_t>(got));
    ::close(fd);
    return written;
}

// A small step: one wall entry read, one character's counter, the sort number.
void changeSome(LmSenario& engine, int step)
{
    if (!_newsfeeds_.empty()) {
        LmNewsFeed& entry = *_newsfeeds_[static_cast<size_t>(step) % _newsfeeds_.size()];
        entry.setRead(step);
    }
    engine.avatarList()[static_cast<size_t>(step) % engine.avatarList().size()]->wparam += 1;
    engine.srtmx += 1;
}

[[noreturn]] void saveForever(int pipe, Way way)
{
    LmSenario::deleteInstance();
    resetStoryState();
    LmSenario& engine = *LmSenario::getInstance();
    engine.initNewsFeedSetting();
    saveBy(engine, way);
    std::string line = stateKey(engine) + "\n";
    (void)!::write(pipe, line.data(), line.size());
    for (int step = ::getpid() % 97;; ++step) {
        if (step % 3 == 0)
            changeEverything(engine, step);
        else
            changeSome(engine, step);
        line = stateKey(engine) + "\n";
        (void)!::write(pipe, line.data(), line.size());
        engine.save();
    }
}

TEST_F(SaveCrash, EveryInterruptedSaveLoadsAsOneSavedState)
{
    writeStory();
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
    const int trials = g_killTrials;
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
            saveForever(fds[1], kWays[trial % 3]);
        }
        ::close(fds[1]);
        ::usleep(static_cast<useconds_t>(delayMicros(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        std::string written = readAndClose(fds[0]);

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
        if (logged("completed the last save from the save journal"))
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

// Fails the file operation numbered failAt (none when -1) and kills the process just before the
// one numbered killAt (none when -1), counting from 0.
class FaultPlan final : public SaveDisk::Faults {
public:
    FaultPlan(int failAt, int killAt)
        : m_failAt(failAt)
        , m_killAt(killAt)
    {
    }
    int before(SaveDisk::Operation operation, std::string_view) override
    {
        int number = m_count++;
        if (number == m_killAt)
            ::raise(SIGKILL);
        if (number == m_failAt)
            return operation == SaveDisk::Operation::Write ? ENOSPC : EIO;
        return 0;
    }
    int count() const { return m_count; }

private:
    int m_failAt;
    int m_killAt;
    int m_count = 0;
};

struct Outcome {
    std::vector<std::string> states;
    bool finished = false;
    int operations = 0;
    bool reported = false;
};

class SaveFault : public SaveCrash {
protected:
    void snapshot()
    {
        std::filesystem::copy(data, root + "/snapshot", std::filesystem::copy_options::recursive);
    }
    void restoreSnapshot()
    {
        std::filesystem::remove_all(data);
        std::filesystem::copy(root + "/snapshot", data, std::filesystem::copy_options::recursive);
    }
    std::string loadedState(bool& broken)
    {
        LmSenario& engine = *LmSenario::getInstance();
        broken = engine.saveBroken;
        engine.initNewsFeedSetting();
        std::string key = stateKey(engine);
        LmSenario::deleteInstance();
        resetStoryState();
        return key;
    }

    // Saves in a child process from the saves of the snapshot: the first of every file, then two
    // of a small change each, with the plan's failure and kill counted over both: the second is
    // the next save, which tries again.
    Outcome saveInChild(Way way, int failAt, int killAt)
    {
        restoreSnapshot();
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            LmSenario& engine = *LmSenario::getInstance();
            engine.initNewsFeedSetting();
            saveBy(engine, way);
            changeEverything(engine, 1);
            engine.save();
            std::string line = stateKey(engine) + "\n";
            changeSome(engine, 2);
            line += stateKey(engine) + "\n";
            (void)!::write(fds[1], line.data(), line.size());
            prepareWay(data, way);
            FaultPlan plan(failAt, killAt);
            SaveDisk::install(&plan);
            engine.save();
            changeSome(engine, 3);
            line = stateKey(engine) + "\n";
            (void)!::write(fds[1], line.data(), line.size());
            bridge.clear();
            engine.save();
            SaveDisk::install(nullptr);
            bool reported = false;
            for (const auto& call : bridge.callsTo("sendEvent"))
                reported = reported || std::get<std::string>(call.args[1]) == "CRASH_SAVEDATA";
            line = std::to_string(plan.count()) + (reported ? " reported\n" : " silent\n");
            (void)!::write(fds[1], line.data(), line.size());
            ::_exit(0);
        }
        ::close(fds[1]);
        int status = 0;
        ::waitpid(child, &status, 0);
        std::string written = readAndClose(fds[0]);
        // The states before the saves, after the first change and after the second, then how many
        // operations ran and whether the last save reported a failure.
        Outcome outcome;
        std::vector<std::string> lines;
        for (size_t start = 0, end; (end = written.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(written.substr(start, end - start));
        for (size_t i = 0; i < std::min<size_t>(lines.size(), 3); ++i)
            outcome.states.push_back(lines[i]);
        if (lines.size() == 4) {
            outcome.finished = true;
            outcome.operations = std::atoi(lines[3].c_str());
            outcome.reported = lines[3].find(" reported") != std::string::npos;
        }
        return outcome;
    }
};

TEST_F(SaveFault, AFailedFileOperationAndThenACrashLeaveOneWholeSave)
{
    writeStory();
    snapshot();
    for (Way way : kFaultWays) {
        SCOPED_TRACE(nameOf(way));
        int newStates = 0, oldStates = 0, trials = 0;
        auto check = [&](const Outcome& outcome, int failAt, int killAt) {
            ++trials;
            std::string where = "failure at operation " + std::to_string(failAt) + ", kill at " + std::to_string(killAt);
            logs.clear();
            bool broken = false;
            std::string key = loadedState(broken);
            ASSERT_FALSE(broken) << where;
            ASSERT_GE(outcome.states.size(), 2u) << where;
            ASSERT_NE(std::find(outcome.states.begin(), outcome.states.end(), key), outcome.states.end())
                << where << ": loaded a state that was never saved whole";
            if (outcome.finished && !outcome.reported) {
                ASSERT_EQ(key, outcome.states.back()) << where << ": the last save kept an older state and reported nothing";
            }
            (key == outcome.states.front() ? oldStates : newStates) += 1;
        };

        // Every failure (and none), each first without a kill, which tells how many operations
        // follow it.
        const Outcome clean = saveInChild(way, -1, -1);
        ASSERT_TRUE(clean.finished);
        ASSERT_GT(clean.operations, 10);
        check(clean, -1, -1);
        std::vector<std::pair<int, int>> plans;
        for (int failAt = -1; failAt < clean.operations; ++failAt) {
            Outcome failed = failAt < 0 ? clean : saveInChild(way, failAt, -1);
            ASSERT_TRUE(failed.finished);
            if (failAt >= 0)
                check(failed, failAt, -1);
            if (HasFatalFailure())
                return;
            for (int killAt = failAt + 1; killAt < failed.operations; ++killAt)
                plans.emplace_back(failAt, killAt);
        }
        // Then the kills after each, spread evenly when there are more than the trials allowed.
        const size_t kills = std::min(plans.size(), static_cast<size_t>(std::max(g_faultTrials, 1)));
        for (size_t i = 0; i < kills; ++i) {
            auto [failAt, killAt] = plans[i * plans.size() / kills];
            check(saveInChild(way, failAt, killAt), failAt, killAt);
            if (HasFatalFailure())
                return;
        }
        std::printf("[ stats    ] %s: %d operations in the saves; %d trials of %zu kills after failures: %d loaded the new save, %d the old\n",
            nameOf(way), clean.operations, trials, plans.size(), newStates, oldStates);
        EXPECT_GT(newStates, 0);
        EXPECT_GT(oldStates, 0);
    }
}

// A save that fails is reported when, and only when, what it saved is lost: a failure after its
// record stands only leaves work for the journal, and the next start loads the new state.
TEST_F(SaveFault, AFailedSaveIsReportedExactlyWhenItsStateIsLost)
{
    writeStory();
    snapshot();
    for (Way way : kFaultWays) {
        SCOPED_TRACE(nameOf(way));
        int reportedCount = 0, durableCount = 0;
        for (int failAt = 0;; ++failAt) {
            restoreSnapshot();
            int fds[2];
            ASSERT_EQ(::pipe(fds), 0);
            pid_t child = ::fork();
            if (child == 0) {
                ::close(fds[0]);
                LmSenario& engine = *LmSenario::getInstance();
                engine.initNewsFeedSetting();
                saveBy(engine, way);
                changeEverything(engine, 1);
                engine.save();
                changeSome(engine, 2);
                std::string line = stateKey(engine) + "\n";
                prepareWay(data, way);
                FaultPlan plan(failAt, -1);
                SaveDisk::install(&plan);
                bridge.clear();
                engine.save();
                SaveDisk::install(nullptr);
                bool reported = false;
                for (const auto& call : bridge.callsTo("sendEvent"))
                    reported = reported || std::get<std::string>(call.args[1]) == "CRASH_SAVEDATA";
                line += std::to_string(plan.count()) + (reported ? " reported\n" : " silent\n");
                (void)!::write(fds[1], line.data(), line.size());
                ::_exit(0);
            }
            ::close(fds[1]);
            int status = 0;
            ::waitpid(child, &status, 0);
            std::string written = readAndClose(fds[0]);
            size_t newline = written.find('\n');
            ASSERT_NE(newline, std::string::npos);
            const std::string saved = written.substr(0, newline);
            const int operations = std::atoi(written.c_str() + newline + 1);
            if (failAt >= operations)
                break;
            const bool reported = written.find(" reported") != std::string::npos;
            bool broken = false;
            const bool lost = loadedState(broken) != saved;
            ASSERT_FALSE(broken);
            EXPECT_EQ(reported, lost) << "failure at operation " << failAt << " of " << operations << ": "
                                      << (lost ? "lost and not reported" : "reported, yet the save was made");
            (reported ? reportedCount : durableCount) += 1;
        }
        std::printf("[ stats    ] %s: %d failures lost the save and were reported, %d left it made\n", nameOf(way), reportedCount,
            durableCount);
        EXPECT_GT(reportedCount, 0);
        EXPECT_GT(durableCount, 0);
    }
}

} // namespace
} // namespace qh::test

// --kill-trials=N and --fault-trials=N raise the number of trials.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--kill-trials=", 14) == 0) {
            qh::test::g_killTrials = std::atoi(argv[i] + 14);
        } else if (std::strncmp(argv[i], "--fault-trials=", 15) == 0) {
            qh::test::g_faultTrials = std::atoi(argv[i] + 15);
        } else {
            std::fprintf(stderr, "unknown argument %s (use --kill-trials=N, --fault-trials=N)\n", argv[i]);
            return 2;
        }
    }
    return RUN_ALL_TESTS();
}
