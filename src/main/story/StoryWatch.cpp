/*
 * Keeps checking, playing and exploring a story folder, starting a new round whenever a file in it
 * changes. runWatch reads the arguments, blocks the stop signals and hands a folder watch and a
 * signal descriptor to a Watcher, whose run loops over round, waitForChanges and settle. The check
 * runs inside this process, while the script player and the explorer are child processes of the
 * same program, so that a save or a signal can cut them short. Changes gather in m_pending and
 * m_changed until settle finds the folder quiet; run then clears both and passes the names to the
 * next round.
 */
#include "StoryWatch.h"

#include "FolderWatch.h"
#include "StoryChecker.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qh::story {

namespace fs = std::filesystem;

namespace {

// Saves come in bursts (a file and its backup, several files from one command): a round starts
// once the folder has been quiet this long.
constexpr int kSettleMs = 100;

// The steady clock keeps a duration right even if the system time is set during a round.
double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Options {
    fs::path contentDir;
    // Empty when no script was given; rounds then go from the check straight to the explorer.
    fs::path script;
};

const char kHelp[] = "usage: quietholm-story watch --content DIR [--script FILE]\n"
                     "\n"
                     "Checks the story in DIR, plays FILE on it and explores every branch of it, then does it\n"
                     "again each time a file in DIR is saved. A round starts with \"watch: round N\" and ends with\n"
                     "the checker's summary line; the script and the explorer wait while the check finds errors.\n"
                     "A save during a round stops it and starts the next. Ctrl-C stops watching.\n";

class Watcher {
public:
    Watcher(Options options, FolderWatch& folder, int signals)
        : m_options(std::move(options))
        , m_folder(folder)
        , m_signals(signals)
        , m_quickest(fs::temp_directory_path() / ("quietholm-watch-" + std::to_string(::getpid()) + "-quickest.txt"))
    {
    }
    // Takes the explorer's script away with the watcher. The error_code overload keeps a failed
    // removal from throwing out of the destructor.
    ~Watcher()
    {
        std::error_code ec;
        fs::remove(m_quickest, ec);
    }

    // Returns when a signal asks it to stop.
    void run()
    {
        std::printf("watch: watching %s (Ctrl-C stops)\n", m_options.contentDir.c_str());
        std::vector<std::string> changed;
        for (int number = 1;; ++number) {
            if (!round(number, changed))
                return;
            // When a save cut the round short, or came in while its last child ran, m_changed is
            // already set and waiting for another one would hold the next round back.
            if (!m_changed && !waitForChanges())
                return;
            if (!settle())
                return;
            // m_pending is a set, so a file saved several times in a burst is named once, and the
            // names come in sorted order.
            changed.assign(m_pending.begin(), m_pending.end());
            m_pending.clear();
            m_changed = false;
        }
    }

private:
    // Done says only that the child ended or could not be started, not that it succeeded: its exit
    // status is not looked at. Changed ends the round but not the watch, Stopped ends both.
    enum class Outcome { Done, Changed, Stopped };

    // False when a signal came.
    bool round(int number, const std::vector<std::string>& changed)
    {
        auto start = std::chrono::steady_clock::now();
        std::string what;
        // Names at most three files: with a, b, c, d and e changed the header reads "a, b, c and 2
        // more changed".
        for (size_t i = 0; i < changed.size() && i < 3; ++i)
            what += (i ? ", " : "") + changed[i];
        if (changed.size() > 3)
            what += " and " + std::to_string(changed.size() - 3) + " more";
        std::printf("watch: round %d%s\n", number, what.empty() ? "" : (": " + what + " changed").c_str());
        // Nothing polls while the check runs, so a save or signal during it is acted on at the
        // next poll, in runSelf or waitForChanges.
        storycheck::CheckResult result = storycheck::checkStory({m_options.contentDir, {}});
        for (const storycheck::Problem& p : result.report.sorted())
            std::printf("%s\n", p.format().c_str());
        size_t errors = result.report.errorCount();
        std::printf("watch: round %d checked in %s: %zu errors, %zu warnings%s\n", number, seconds(secondsSince(start)).c_str(), errors,
            result.report.warningCount(), errors ? "; the script and the explorer wait until the errors are fixed" : "");
        std::fflush(stdout);
        if (errors == 0) {
            // The script first: it takes a moment, the explorer a few seconds.
            std::string timing;
            Outcome outcome = Outcome::Done;
            if (!m_options.script.empty()) {
                auto replayed = std::chrono::steady_clock::now();
                std::printf("watch: playing %s\n", m_options.script.c_str());
                outcome = runSelf({"--content", m_options.contentDir.string(), "--script", m_options.script.string(), "--width", "0"});
                if (outcome != Outcome::Done)
                    return stopped(number, outcome);
                timing = "played in " + seconds(secondsSince(replayed)) + ", ";
            }
            std::printf("watch: exploring every branch\n");
            auto explored = std::chrono::steady_clock::now();
            std::error_code ec;
            // The file of an earlier round must go first, because its existence after the run is
            // taken to mean that this round's explorer wrote it.
            fs::remove(m_quickest, ec);
            outcome = runSelf({"explore", "--content", m_options.contentDir.string(), "--no-progress", "--script", m_quickest.string()});
            if (outcome != Outcome::Done)
                return stopped(number, outcome);
            timing += "explored in " + seconds(secondsSince(explored));
            if (fs::exists(m_quickest, ec))
                timing += "; the quickest way to the ending, as a script: " + m_quickest.string();
            std::printf("watch: round %d %s\n", number, timing.c_str());
        }
        // The check may leave no story to count, in which case the summary shows zeros.
        size_t characters = result.story ? result.story->characters.size() : 0;
        size_t messages = result.story ? result.story->messageCount() : 0;
        std::printf("story-check: %zu characters, %zu messages, %zu errors, %zu warnings\n", characters, messages, errors,
            result.report.warningCount());
        std::fflush(stdout);
        return true;
    }

    // Turns a cut-short child into round's result: false makes run return, true lets it go on to
    // the next round. Either way the summary line is not printed.
    bool stopped(int number, Outcome outcome)
    {
        if (outcome == Outcome::Stopped)
            return false;
        std::printf("watch: round %d stopped: a file changed\n", number);
        std::fflush(stdout);
        return true;
    }

    // Below one second it gives whole milliseconds, rounded by adding 0.5 before the cast: 0.0427
    // becomes 43.2 and prints "43 ms". From one second on it gives one decimal, so 2.34 prints
    // "2.3 s".
    static std::string seconds(double value)
    {
        char text[32];
        if (value < 1)
            std::snprintf(text, sizeof text, "%d ms", static_cast<int>(value * 1000 + 0.5));
        else
            std::snprintf(text, sizeof text, "%.1f s", value);
        return text;
    }

    // Runs this program with args (the explorer, the player) until it ends, a file changes or a
    // signal comes; the last two stop it.
    Outcome runSelf(const std::vector<std::string>& args)
    {
        // The child writes to the same stdout, so lines still in this process's buffer must go out
        // first or they could show up after the child's.
        std::fflush(stdout);
        std::vector<std::string> all = {"quietholm-story"};
        all.insert(all.end(), args.begin(), args.end());
        // These pointers lead into the strings of all, which must neither change nor go away
        // before the spawn. posix_spawn needs the closing null pointer.
        std::vector<char*> argv;
        for (std::string& arg : all)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // A child inherits the signal mask, and runWatch has blocked SIGINT and SIGTERM here. With
        // an empty mask the child can still be interrupted or terminated in the usual way.
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
        pid_t child = -1;
        // /proc/self/exe is the running program itself, wherever it is installed; the name in
        // argv[0] is not used to find it. posix_spawn returns the error number, hence
        // strerror(failed) and not errno.
        int failed = posix_spawn(&child, "/proc/self/exe", nullptr, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        if (failed != 0) {
            std::fprintf(stderr, "quietholm-story watch: cannot start %s: %s\n", all[1].c_str(), std::strerror(failed));
            return Outcome::Done;
        }
        // A process descriptor becomes readable when the child ends, so one poll can wait for the
        // folder, the signals and the child together.
        int process = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
        Outcome outcome = Outcome::Done;
        for (;;) {
            pollfd fds[3] = {{m_folder.fd(), POLLIN, 0}, {m_signals, POLLIN, 0}, {process, POLLIN, 0}};
            // Without a process descriptor (old kernels) the child is looked at every 50 ms.
            int ready = ::poll(fds, process >= 0 ? 3 : 2, process >= 0 ? -1 : 50);
            if (ready < 0 && errno != EINTR)
                break;
            // Looked at before the folder, so a stop wins over a save that arrives together with
            // it. The signal is never read from the descriptor, which therefore stays readable for
            // later polls too.
            if (fds[1].revents) {
                outcome = Outcome::Stopped;
                break;
            }
            // A wake-up that yields no changes leaves the child running.
            if (fds[0].revents && noteChanges()) {
                outcome = Outcome::Changed;
                break;
            }
            int status = 0;
            // WNOHANG makes this a mere look while the child still runs. Once it has been reaped
            // its pid may be given to another process, so child is set to -1 to keep the kill
            // below from using it.
            if (::waitpid(child, &status, WNOHANG) == child) {
                child = -1;
                break;
            }
        }
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        if (process >= 0)
            ::close(process);
        return outcome;
    }

    // Moves the waiting changes into m_pending and tells whether there were any. m_changed is kept
    // apart because m_pending can end up empty: if x.tmp is written and then moved away, its name
    // is dropped again, yet a round still follows, with no file in its header.
    bool noteChanges()
    {
        std::vector<FolderWatch::Change> changes = m_folder.readChanges();
        for (const FolderWatch::Change& change : changes) {
            // A file written and moved away within one burst is an editor's temporary copy.
            if (change.gone && m_pending.erase(change.file))
                continue;
            m_pending.insert(change.file);
        }
        m_changed = m_changed || !changes.empty();
        return !changes.empty();
    }

    // False when a signal came first.
    bool waitForChanges()
    {
        // Loops because a poll can be interrupted or a wake-up can bring no changes; the zeroed
        // revents make an interrupted poll fall through both tests.
        while (!m_changed) {
            pollfd fds[2] = {{m_folder.fd(), POLLIN, 0}, {m_signals, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                return false;
            if (fds[1].revents)
                return false;
            if (fds[0].revents)
                noteChanges();
        }
        return true;
    }

    // Each wake-up starts the wait afresh: after saves at 0, 60 and 130 ms the next round begins
    // at about 230 ms. Returns false when a signal comes or poll fails.
    bool settle()
    {
        for (;;) {
            pollfd fds[2] = {{m_folder.fd(), POLLIN, 0}, {m_signals, POLLIN, 0}};
            int ready = ::poll(fds, 2, kSettleMs);
            if (ready == 0)
                return true;
            if (ready < 0 && errno != EINTR)
                return false;
            if (fds[1].revents)
                return false;
            if (fds[0].revents)
                noteChanges();
        }
    }

    Options m_options;
    FolderWatch& m_folder;
    // Borrowed, like the folder: runWatch owns both and keeps them until the watcher is gone.
    int m_signals;
    std::set<std::string> m_pending;
    bool m_changed = false;
    fs::path m_quickest; // where the explorer writes the quickest path to the ending
};

} // namespace

// Returns 0 after the help text or a finished watch, and 2 when the arguments are unusable or
// watching cannot start. An option given last without its value ends up as an unknown argument.
int runWatch(const std::vector<std::string>& args)
{
    Options options;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--content" && i + 1 < args.size()) {
            options.contentDir = args[++i];
        } else if (args[i] == "--script" && i + 1 < args.size()) {
            options.script = args[++i];
        } else if (args[i] == "--help" || args[i] == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "quietholm-story watch: unknown argument %s\n\n%s", args[i].c_str(), kHelp);
            return 2;
        }
    }
    std::error_code ec;
    if (options.contentDir.empty() || !fs::is_directory(options.contentDir, ec)) {
        std::fprintf(stderr, "quietholm-story watch: --content DIR must name a story folder\n\n%s", kHelp);
        return 2;
    }
    if (!options.script.empty() && !fs::is_regular_file(options.script, ec)) {
        std::fprintf(stderr, "quietholm-story watch: cannot read the script %s\n", options.script.c_str());
        return 2;
    }
    options.contentDir = fs::absolute(options.contentDir).lexically_normal();
    // An empty path has to stay empty, as round takes it to mean that there is no script.
    if (!options.script.empty())
        options.script = fs::absolute(options.script).lexically_normal();

    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    // signalfd delivers only signals that are blocked; otherwise their default action would end
    // the process before the child is stopped and the temporary script removed.
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    int signals = ::signalfd(-1, &stop, SFD_CLOEXEC);
    FolderWatch folder(options.contentDir);
    if (!folder.ok() || signals < 0) {
        std::fprintf(stderr, "quietholm-story watch: cannot watch %s: %s\n", options.contentDir.c_str(), std::strerror(errno));
        return 2;
    }
    // The watcher is a temporary, so its destructor runs at the end of this statement, before the
    // signal descriptor is closed.
    Watcher(options, folder, signals).run();
    ::close(signals);
    std::printf("watch: stopped\n");
    return 0;
}

} // namespace qh::story
