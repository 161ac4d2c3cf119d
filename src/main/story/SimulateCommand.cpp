/*
 * Plays a number of simulated players through the story and reports what they did and how many
 * events were sent. run() reads the options, prepares the environment, collects the story's riddle
 * answers once, and then plays the players in this process or shares them among forked ones. Each
 * child sends its SimulationCounts back through a pipe as JSON, and the parent adds them up. The
 * engine is one instance per process, so the players of a process run one after another.
 */
#include "SimulateCommand.h"

#include "EngineLog.h"
#include "PlayerBridge.h"
#include "ScriptLine.h"
#include "SimulatedPlayer.h"
#include "StoryEnvironment.h"
#include "TimeZone.h"
#include "engine/LmSenario.h"
#include "engine/StoryState.h"
#include "platform/core/Clock.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace qh::story {

namespace {

// The defaults named in this text are plain words, not read from Options, so a changed default has
// to be changed here as well.
constexpr const char* kHelp = R"(quietholm-story simulate plays many players through the story, each on a virtual clock of
their own, and posts their analytics to a collector through the game's own event log and HTTP
client, batch by batch, as real devices do. Players choose at random, type right answers and
plausible wrong ones (typos, near misses, other riddles' answers, empty tries), sometimes take
a hint, and some give up along the way. The same seed plays the same players.

usage: quietholm-story simulate --content DIR --server URL --players N [options]

Options:
  --content DIR     the game folder, holding GameData/ (required)
  --server URL      the collector's address, such as http://127.0.0.1:8765 (required); repeat
                    for several collectors, which the players take in turn
  --players N       how many players (required)
  --seed S          the seed of every draw (default 1)
  --jobs J          play in J processes at once (default 1); the players are the same
  --now EPOCH       the story clock at each player's start (default 1718452800)
  --counts FILE     write what the players did, as counted by themselves, as JSON
  -h, --help        this text

The last line says "sent E events from N players". Exit status 1 when a batch could not be
delivered, 2 for a bad command line.
)";

std::string withSlash(std::string url)
{
    if (url.empty() || url.back() != '/')
        url += '/';
    return url;
}

// The accepted answers of every riddle, which players sometimes type for another one.
std::vector<std::string> storyAnswers()
{
    // The set drops duplicates and sorts the answers, so the list does not depend on the order of
    // characters and messages. It also holds its own copies, which outlive the engine deleted
    // below.
    std::set<std::string> answers;
    LmSenario* engine = LmSenario::getInstance();
    engine->initNewsFeedSetting();
    for (const auto& avatar : engine->avatarList()) {
        for (const auto& message : avatar->messages) {
            for (std::string_view text : message->dinput()) {
                if (!text.empty())
                    answers.emplace(text);
            }
        }
    }
    // The engine was loaded only to read the messages. It is deleted and the story state reset
    // before a player starts in this process or in a child forked from it.
    LmSenario::deleteInstance();
    resetStoryState();
    return { answers.begin(), answers.end() };
}

// The players first, first + step, ... below options.players.
SimulationCounts playSome(const SimulateCommand::Options& options, const std::string& root, const std::vector<std::string>& answers,
    long long first, long long step)
{
    // Striding by step splits the players without overlap: with 10 players and 3 jobs, the job
    // starting at 1 plays 1, 4 and 7. Seed and index go into each Setup unchanged by the split, so
    // the number of jobs does not alter who is played.
    SimulationCounts counts;
    for (long long i = first; i < options.players; i += step) {
        SimulatedPlayer::Setup setup;
        setup.index = static_cast<int>(i);
        setup.seed = options.seed;
        setup.start = options.start;
        // Chosen by the player's index, not by process, so a player keeps the same collector
        // whatever --jobs is. With two servers, player 5 gets the second.
        setup.server = withSlash(options.servers[static_cast<size_t>(i) % options.servers.size()]);
        // The index makes the folder name unique, which lets several processes work under the same
        // root.
        setup.dataDir = root + "p" + std::to_string(i) + "/";
        setup.otherAnswers = &answers;
        std::error_code ignored;
        std::filesystem::create_directories(setup.dataDir, ignored);
        // The player is a temporary, destroyed at the end of this statement and so before its
        // folder is removed.
        SimulatedPlayer(setup).play(counts);
        std::filesystem::remove_all(setup.dataDir, ignored);
    }
    return counts;
}

} // namespace

std::string SimulateCommand::helpText()
{
    return kHelp;
}

// Apart from help, each option takes a value, and that value is fetched before the option's name
// is looked at. --server adds to a list; the other options overwrite.
std::optional<SimulateCommand::Options> SimulateCommand::parse(const std::vector<std::string>& args, std::string& error, bool& help)
{
    Options options;
    help = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& argument = args[i];
        if (argument == "-h" || argument == "--help") {
            help = true;
            return options;
        }
        if (i + 1 >= args.size()) {
            error = argument + (argument.rfind("--", 0) == 0 ? " needs a value" : ": unknown option (see simulate --help)");
            return std::nullopt;
        }
        const std::string& value = args[++i];
        // errno is cleared first because strtoll() sets it on overflow but does not reset it on
        // success. *end refuses trailing text such as "12x". The empty value needs its own test,
        // since strtoll() then stops at the terminator and returns 0.
        auto number = [&](long long low, long long high) -> std::optional<long long> {
            errno = 0;
            char* end = nullptr;
            long long n = std::strtoll(value.c_str(), &end, 10);
            if (value.empty() || *end || errno || n < low || n > high) {
                error = argument + " needs a whole number from " + std::to_string(low) + " to " + std::to_string(high);
                return std::nullopt;
            }
            return n;
        };
        if (argument == "--content") {
            options.contentDir = value;
        } else if (argument == "--server") {
            if (value.rfind("http://", 0) != 0) {
                error = "--server needs an http:// address";
                return std::nullopt;
            }
            options.servers.push_back(value);
        } else if (argument == "--counts") {
            options.countsPath = value;
        } else if (argument == "--players" || argument == "--seed" || argument == "--jobs" || argument == "--now") {
            // The bounds make the later casts fit: a player index fits an int, and the start fits
            // 32 bits. The seed stops at INT64_MAX because it is read as a signed number.
            auto n = argument == "--players" ? number(1, 10000000)
                : argument == "--seed"       ? number(0, INT64_MAX)
                : argument == "--jobs"       ? number(1, 256)
                                             : number(INT32_MIN, INT32_MAX);
            if (!n)
                return std::nullopt;
            if (argument == "--players")
                options.players = *n;
            else if (argument == "--seed")
                options.seed = static_cast<uint64_t>(*n);
            else if (argument == "--jobs")
                options.jobs = static_cast<int>(*n);
            else
                options.start = static_cast<int32_t>(*n);
        } else {
            error = "unknown option " + argument + " (see simulate --help)";
            return std::nullopt;
        }
    }
    // number() refuses "--players 0", so a zero here means the option was not given.
    if (options.contentDir.empty() || options.servers.empty() || options.players == 0) {
        error = "simulate needs --content DIR, --server URL and --players N (see simulate --help)";
        return std::nullopt;
    }
    return options;
}

// Returns the exit status: 2 for bad options or a failed setup, 1 when a batch was not delivered
// or players are missing from the total, else 0.
int SimulateCommand::run(const std::vector<std::string>& args)
{
    std::string error;
    bool help = false;
    std::optional<Options> options = parse(args, error, help);
    // Tested before options, because parse() returns a value for --help too, without the required
    // fields.
    if (help) {
        std::fputs(helpText().c_str(), stdout);
        return 0;
    }
    auto fail = [](const std::string& problem) {
        std::fprintf(stderr, "quietholm-story simulate: %s\n", problem.c_str());
        return 2;
    };
    if (!options)
        return fail(error);
    StoryEnvironment environment(options->contentDir, "");
    if (!environment.ready(error))
        return fail(error);
    if (!TimeZone::use(TimeZone::kDefault, error))
        return fail(error);
    EngineLog::install(EngineLog::Target::Hidden);
    // Created before storyAnswers() first starts the engine, since the story relies on the bridge
    // for word conversion and trim.
    PlayerBridge bridge(PlayerBridge::Platform::StoryOnly);
    // Collected before the fork, so each child inherits the finished list instead of loading the
    // story again for it.
    const std::vector<std::string> answers = storyAnswers();
    // Text still buffered at the fork would be copied into each child and printed again by the
    // child's own flush.
    std::fflush(stdout);

    SimulationCounts total;
    // Keeps a process from starting with nobody to play: 3 players with --jobs 8 use 3 processes.
    const int jobs = static_cast<int>(std::min<long long>(options->jobs, options->players));
    if (jobs <= 1) {
        total = playSome(*options, environment.dataDir(), answers, 0, 1);
    } else {
        // Processes, not threads: the story engine and the event log are one per process. They
        // are forked before anything starts the HTTP client's thread.
        struct Child {
            pid_t pid;
            int output;
        };
        std::vector<Child> children;
        for (int j = 0; j < jobs; ++j) {
            int pipeEnds[2];
            if (::pipe(pipeEnds) != 0)
                return fail("cannot make a pipe");
            pid_t pid = ::fork();
            if (pid < 0)
                return fail("cannot start a process");
            if (pid == 0) {
                ::close(pipeEnds[0]);
                // Child j plays j, j + jobs, j + 2 * jobs and so on, and writes once, after its
                // last player.
                std::string text = playSome(*options, environment.dataDir(), answers, j, jobs).json();
                bool written = ::write(pipeEnds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
                ::close(pipeEnds[1]);
                // _exit() skips the stdio flush, hence this call. It also skips destructors, so a
                // child does not tear down its copies of the environment and the bridge, which
                // belong to the parent.
                std::fflush(nullptr);
                ::_exit(written ? 0 : 1);
            }
            ::close(pipeEnds[1]);
            children.push_back({ pid, pipeEnds[0] });
        }
        bool allWell = true;
        for (const Child& child : children) {
            std::string text;
            char buffer[1 << 16];
            ssize_t got;
            // The read ends when no process holds the write end any more. That is why the parent
            // closes its copy right after each fork, before a later child could inherit it.
            // Children are drained in order; one whose pipe is full simply waits for its turn.
            while ((got = ::read(child.output, buffer, sizeof buffer)) > 0)
                text.append(buffer, static_cast<size_t>(got));
            ::close(child.output);
            // Waiting comes after reading: a child blocked on a full pipe would not exit, and the
            // parent would wait for ever.
            int status = 0;
            ::waitpid(child.pid, &status, 0);
            SimulationCounts counts;
            // With a bad exit status parseJson() is not called, so empty counts are added and the
            // total falls short by that child's players.
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !SimulationCounts::parseJson(text, counts))
                allWell = false;
            total.add(counts);
        }
        if (!allWell)
            std::fprintf(stderr, "quietholm-story simulate: a process playing players failed; its players are not counted\n");
    }

    // Failing to write this file is reported on standard error but does not change the exit
    // status.
    if (!options->countsPath.empty()) {
        std::ofstream out(options->countsPath);
        out << total.json() << "\n";
        if (!out)
            std::fprintf(stderr, "quietholm-story simulate: cannot write %s\n", options->countsPath.c_str());
    }
    long long riddleAttempts = 0;
    for (const auto& [name, riddle] : total.riddles)
        riddleAttempts += riddle.attempts;
    std::printf("%lld players finished the story; %lld answers to %zu riddles; %lld shares\n", total.finished, riddleAttempts,
        total.riddles.size(), total.shares);
    if (total.undelivered > 0)
        std::fprintf(stderr, "quietholm-story simulate: %lld batch files could not be delivered\n", total.undelivered);
    // Has to remain the last line on standard output, as the help text promises.
    std::printf("sent %lld events from %lld players\n", total.events, total.players);
    // The comparison catches a failed child even when no batch was undelivered: with 10 players in
    // 2 jobs, losing one leaves 5, and the status is 1.
    return total.undelivered > 0 || total.players != options->players ? 1 : 0;
}

} // namespace qh::story
