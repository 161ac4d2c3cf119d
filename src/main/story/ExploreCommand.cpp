/*
 * Takes the explore command from its arguments to an exit status. parse fills Options; run then
 * prepares the content, time zone, log target and virtual clock before it fetches the engine,
 * since what follows depends on them. A BranchExplorer does the search and calls back to draw
 * progress, and an ExploreReport turns its result into text or JSON, a script and the status.
 * Input that cannot be used ends the run with 2 before any exploring.
 */
#include "ExploreCommand.h"

#include "EngineLog.h"
#include "ExploreReport.h"
#include "LoadProblems.h"
#include "PlayerBridge.h"
#include "ProgressBar.h"
#include "ScriptLine.h"
#include "StoryEnvironment.h"
#include "TimeZone.h"
#include "analytics/KPIManager.h"
#include "engine/LmSenario.h"
#include "platform/core/Clock.h"

#include <chrono>
#include <cstdio>
#include <fstream>

namespace qh::story {

namespace {

// The defaults for limit, share, ending, friend and name repeat those in BranchExplorer::Options,
// so a change there needs one here.
constexpr const char* kHelp = R"(quietholm-story explore plays every branch of a story from a fresh save, on a virtual clock:
every option, each accepted answer and a wrong one, the hints the screens offer, sharing, and
waiting for each arrival; states it has seen before are merged. It reports the messages no
branch reaches, the endings and the quickest way to them (as a script the player replays),
dead ends where nothing can ever arrive again before an ending (soft locks), and the longest
wait with nothing to do. See docs/STORY-PLAYER.md.

usage: quietholm-story explore --content DIR [options]

Options:
  --content DIR     the game folder, holding GameData/ (required)
  --lang LANG       explore the story in a language: its layer DIR/lang/LANG/
  --limit N         stop after N states (default 500000)
  --share WHEN      start: at the start the player shares, or never does (default); any:
                    also whenever nothing is open (many more states); never
  --ending N        a label flag that ends the story (default 110); repeat for several
  --friend ID       a character the login adds (default Tutorial); repeat for several
  --name NAME       the player's nickname (default Robin)
  --now EPOCH       the clock at the start (default: the system clock)
  --timezone ZONE   the time zone of the story's dates (default UTC)
  --json            the report as one JSON object
  --script FILE     write the quickest path to the ending to FILE instead of printing it
  --no-progress     no progress bar (it is drawn only on a terminal anyway)
  -v, --verbose     engine log lines on standard error
  --log FILE        engine log lines to FILE
  -h, --help        this text

Exit status: 0 every message reached and no dead end; 1 a dead end or a message no branch
reaches; 2 a bad command line; 3 stopped at --limit with neither found (the story has more
branches than the limit).
)";

// Hours are not wrapped into days and may grow past two digits: 90061 seconds gives "25:01:01".
std::string clock(long long seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

} // namespace

std::string ExploreCommand::helpText()
{
    return kHelp;
}

// Returns nullopt with the reason in error, or the options. When help is set the options are only
// what was read so far, without the check for --content, so the caller must look at help first.
std::optional<ExploreCommand::Options> ExploreCommand::parse(const std::vector<std::string>& args, std::string& error, bool& help)
{
    Options options;
    help = false;
    // The first --ending or --friend replaces the default list and later ones add to it: "--ending
    // 120 --ending 130" gives 120 and 130, without 110.
    bool endingsGiven = false, friendsGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        // Bound before value() moves i on, so error messages still name the option and not its
        // value.
        const std::string& argument = args[i];
        // Takes the next word whatever it looks like, so "--name --json" makes "--json" the name.
        // Moving i keeps the loop from reading that word as an option.
        auto value = [&]() -> const std::string* {
            if (i + 1 >= args.size()) {
                error = argument + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };
        // low is the smallest number accepted. "--limit 0" fails with "needs a whole number above
        // 0", while a low that is not positive leaves out "above 0".
        auto number = [&](const std::string& text, int low) -> std::optional<int32_t> {
            auto n = ScriptLine::integer(text);
            if (!n || *n < low) {
                error = argument + " needs a whole number" + (low > 0 ? " above 0" : "");
                return std::nullopt;
            }
            return n;
        };
        if (argument == "-h" || argument == "--help") {
            // Ends the parse at once, so nothing after --help is checked. A mistake before it has
            // already returned an error.
            help = true;
            return options;
        } else if (argument == "--json") {
            options.output = Output::Json;
        } else if (argument == "--no-progress") {
            options.progress = false;
        } else if (argument == "-v" || argument == "--verbose") {
            options.verbose = true;
        } else if (argument == "--lang") {
            const std::string* given = value();
            if (!given)
                return std::nullopt;
            options.lang = *given;
        } else if (argument == "--content" || argument == "--timezone" || argument == "--script" || argument == "--log" || argument == "--name"
            || argument == "--share" || argument == "--friend" || argument == "--ending" || argument == "--limit" || argument == "--now") {
            const std::string* given = value();
            if (!given)
                return std::nullopt;
            if (argument == "--content") {
                options.contentDir = *given;
            } else if (argument == "--timezone") {
                options.timezone = *given;
            } else if (argument == "--script") {
                options.scriptPath = *given;
            } else if (argument == "--log") {
                options.logFile = *given;
            } else if (argument == "--name") {
                options.explorer.playerName = *given;
            } else if (argument == "--friend") {
                if (!friendsGiven)
                    options.explorer.friends.clear();
                friendsGiven = true;
                options.explorer.friends.push_back(*given);
            } else if (argument == "--share") {
                if (*given == "any")
                    options.explorer.sharing = BranchExplorer::Sharing::Any;
                else if (*given == "start")
                    options.explorer.sharing = BranchExplorer::Sharing::AtStart;
                else if (*given == "never")
                    options.explorer.sharing = BranchExplorer::Sharing::Never;
                else {
                    error = "--share takes any, start or never";
                    return std::nullopt;
                }
            } else {
                // A start time may be negative, so --now takes the full int32_t range; --limit and
                // --ending start at 1.
                auto n = number(*given, argument == "--now" ? INT32_MIN : 1);
                if (!n)
                    return std::nullopt;
                if (argument == "--now") {
                    options.start = *n;
                } else if (argument == "--limit") {
                    // The value is at least 1 here, so the cast to an unsigned type cannot wrap.
                    options.explorer.stateLimit = static_cast<size_t>(*n);
                } else {
                    // Only the upper end needs a test, because number() has already refused
                    // anything below 1.
                    if (*n > 499) {
                        error = "--ending needs a label flag from 1 to 499";
                        return std::nullopt;
                    }
                    if (!endingsGiven)
                        options.explorer.endings.clear();
                    endingsGiven = true;
                    options.explorer.endings.push_back(*n);
                }
            }
        } else {
            error = "unknown option " + argument + " (see explore --help)";
            return std::nullopt;
        }
    }
    // Checked after the loop, so --content may stand anywhere on the line.
    if (options.contentDir.empty()) {
        error = "explore needs --content DIR: the game folder holding GameData/ (see explore --help)";
        return std::nullopt;
    }
    return options;
}

int ExploreCommand::run(const std::vector<std::string>& args)
{
    std::string error;
    bool help = false;
    std::optional<Options> options = parse(args, error, help);
    // Comes before the test of options, because a help request also returns options, and those may
    // lack a content folder.
    if (help) {
        std::fputs(helpText().c_str(), stdout);
        return 0;
    }
    // Prints the problem and gives back the status for a bad command line, so a caller can report
    // and leave in one statement.
    auto fail = [](const std::string& problem) {
        std::fprintf(stderr, "quietholm-story explore: %s\n", problem.c_str());
        return 2;
    };
    if (!options)
        return fail(error);
    StoryEnvironment environment(options->contentDir, "", options->lang);
    if (!environment.ready(error))
        return fail(error);
    // The files that cannot be read come first: what follows is explored without them.
    if (!reportLoadProblems(options->contentDir, "quietholm-story explore", options->output == Output::Json ? stderr : stdout))
        return 2;
    // Kept as a string because the script header repeats it, default included, so that a replay
    // works with the same dates.
    const std::string zone = options->timezone.empty() ? std::string(TimeZone::kDefault) : options->timezone;
    // Must come before exploring: the answer to a date riddle is made from local time.
    if (!TimeZone::use(zone, error))
        return fail(error);
    // A log file wins over --verbose when both are given. If the file cannot be opened, the lines
    // are hidden, and they show up in the count at the end.
    EngineLog::install(!options->logFile.empty() ? EngineLog::Target::File
            : options->verbose                   ? EngineLog::Target::StandardError
                                                 : EngineLog::Target::Hidden,
        options->logFile);
    // Each branch would otherwise log its analytics events to disk and upload them.
    KPIManager::sharedInstance().setRecording(KPIManager::Recording::Off);

    PlayerBridge bridge(PlayerBridge::Platform::StoryOnly);
    // The system clock is read once at most, for the starting time; after that, story time moves
    // only when the virtual clock is set.
    VirtualClock virtualClock(options->start.value_or(SystemClock().now()));
    // Declared after virtualClock, so it is destroyed first and the clock it was given outlives
    // it.
    ScopedClock installed(virtualClock);
    LmSenario* engine = LmSenario::getInstance();
    engine->initNewsFeedSetting();
    for (const auto& id : options->explorer.friends) {
        if (!engine->getAvatar(id)) {
            // No local object owns the engine, so each return from here on has to delete it
            // itself.
            LmSenario::deleteInstance();
            return fail("there is no character \"" + id + "\" to add as a friend (--friend ID)");
        }
    }

    // Built before the explorer moves the virtual clock, so "now" is the starting time that a
    // replay needs.
    std::vector<std::string> header { "timezone " + zone, "now " + std::to_string(virtualClock.now()), "name " + options->explorer.playerName };
    for (const auto& id : options->explorer.friends) {
        if (id != "Tutorial")
            header.push_back("# the login adds only Tutorial: play this script with --allow-any");
        header.push_back("friend " + id);
    }

    // The explorer keeps references to the engine and the clock, so both must stay alive while it
    // runs.
    BranchExplorer explorer(*engine, virtualClock, options->explorer);
    ProgressBar bar(stderr);
    // Real time for the rate of states per second. The virtual clock cannot give it, and a steady
    // clock does not jump when the system time is changed.
    const auto began = std::chrono::steady_clock::now();
    explorer.run([&](const BranchExplorer::Progress& progress) {
        // Done on each call, so it stands before the early return for --no-progress.
        bridge.forget();
        if (!options->progress)
            return;
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        // The percentage rounds down: 199 of 200 shows 99, so 100 appears only when every message
        // is reached. A story without messages shows 100 instead of dividing by zero, and the rate
        // is guarded in the same way while no time has passed.
        bar.show(static_cast<double>(progress.reached), static_cast<double>(progress.messages),
            std::to_string(progress.messages ? progress.reached * 100 / progress.messages : 100) + "% of messages reached, "
                + std::to_string(progress.states) + " states, " + std::to_string(static_cast<long long>(seconds > 0 ? progress.visited / seconds : 0))
                + " per second, story time " + clock(progress.storyTime));
    });
    // Taken before the report is built, so the time covers the exploring alone.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // The bar is removed before anything else is printed, so the two do not mix on a terminal.
    bar.clear();

    ExploreReport report(explorer, seconds, header);
    if (!options->scriptPath.empty()) {
        std::string script = report.endingScript();
        std::ofstream out(options->scriptPath);
        // The file is written even without an ending, so a script from an earlier run is not left
        // there as if it were this result.
        out << (script.empty() ? "# No ending was reached.\n" : script);
        // A failed open shows up here as well, because it leaves the stream in a failed state. It
        // only prints a note; the exit status still comes from the report.
        if (!out)
            std::fprintf(stderr, "quietholm-story explore: cannot write %s\n", options->scriptPath.c_str());
    }
    // The text report includes the quickest path only when no script file was asked for.
    std::string text = options->output == Output::Json ? report.json() : report.text(options->scriptPath.empty());
    std::fputs(text.c_str(), stdout);
    // Flushed before the note below, so the report comes first when both streams go to the same
    // place.
    std::fflush(stdout);
    if (size_t hidden = EngineLog::takeHiddenCount())
        std::fprintf(stderr, "quietholm-story explore: %zu engine log line%s hidden (see them with -v or --log FILE)\n", hidden, hidden == 1 ? "" : "s");
    // The engine is gone before the status is read, so exitStatus must not depend on it.
    LmSenario::deleteInstance();
    return report.exitStatus();
}

} // namespace qh::story
