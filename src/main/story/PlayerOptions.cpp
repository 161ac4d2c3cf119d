/*
 * Turns the command line into a PlayerOptions and builds the text for --help. The arguments are
 * read in one pass from left to right, each option writing its field as it is met, so a repeated
 * option keeps its last value. Rules that need the whole line, the required content folder and the
 * final mode, are settled after the loop. The first problem ends the parse with a message in
 * error. Nothing is printed here: the caller shows the error or the help text.
 */
#include "PlayerOptions.h"

#include "ScriptLanguage.h"
#include "ScriptLine.h"
#include "TimeZone.h"

namespace qh::story {

namespace {

// Written by hand next to parse(), which does not read it: an option added, renamed or given
// another default there has to be changed here too. The blank line at the end separates this part
// from the script language reference that helpText() appends.
constexpr const char* kIntroduction = R"(quietholm-story plays a Quietholm story without screens, on a virtual clock: days of story in
seconds. It prints what the player would see arrive, in full, and refuses what the game's
screens would not let a player do. See docs/STORY-PLAYER.md.

usage: quietholm-story --content DIR [options]                 a prompt on a terminal, else a script on stdin
       quietholm-story --content DIR --script FILE [options]   plays a script
       quietholm-story explore --content DIR [options]         plays every branch (explore --help)
       quietholm-story simulate --content DIR --server URL --players N   simulated players (simulate --help)

Options:
  --content DIR      the game folder, holding GameData/ (scenariolist, the .scro files)
  --lang LANG        play the story in a language: its layer DIR/lang/LANG/ laid over the folder
  --data DIR         the save folder, kept between runs: the story is saved there at the end, as
                     the game saves when it quits (default: a fresh one, removed at the end)
  --script FILE      the script to play; "-" reads standard input
  -i, --interactive  go on at a prompt after the script (or without one)
  --now EPOCH        the clock at the start, in seconds since 1970 (default: the system clock;
                     a script's first "now" sets the start too)
  --timezone ZONE    the time zone of the story's dates, e.g. Europe/Oslo (default UTC; a
                     script's "timezone" line overrides it)
  --width N          wrap texts at N columns; 0 never wraps (default: the terminal's width, or
                     no wrapping when the output is not a terminal)
  -v, --verbose      flag identifiers, message ids, notices, held-back arrivals and passed
                     expectations; engine log lines on standard error
  --log FILE         engine log lines to FILE (otherwise hidden and counted at the end)
  --quiet            no transcript: only "dump" and "calls" lines and problems
  --strict           exit with status 1 when an action is refused or does nothing
  --allow-any        perform actions the screens would not offer, with a note (engine tests)
  -h, --help         this text

Exit status: 0 played to the end; 1 an expectation failed, or with --strict an action was
refused or did nothing; 2 a bad option, or a script line the player cannot read.

)";

} // namespace

std::string PlayerOptions::helpText()
{
    return std::string(kIntroduction) + ScriptLanguage::referenceText();
}

// With --help the result is an options object that may still lack a content folder, so a caller
// has to look at help before using it. A nullopt comes with error filled in; on success error is
// left as it was.
std::optional<PlayerOptions> PlayerOptions::parse(const std::vector<std::string>& args, std::string& error, bool& help)
{
    PlayerOptions options;
    help = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& argument = args[i];
        // Steps i onto the following argument, so the loop does not read the value as an option.
        // The value is taken whatever it looks like: "--log --quiet" logs to a file named
        // "--quiet". The reference argument still names the option afterwards, which the messages
        // and the choices below rely on.
        auto value = [&]() -> const std::string* {
            if (i + 1 >= args.size()) {
                error = argument + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };
        // Returns at once, so what follows --help is not looked at, but a bad option before it has
        // already failed the parse.
        if (argument == "-h" || argument == "--help") {
            help = true;
            return options;
        }
        if (argument == "--content" || argument == "--data" || argument == "--script" || argument == "--log" || argument == "--timezone"
            || argument == "--lang") {
            const std::string* given = value();
            if (!given)
                return std::nullopt;
            // The last branch stands for --timezone without testing for it. An option added to the
            // condition above but not to this chain would have its value stored as the time zone.
            std::string& target = argument == "--content" ? options.contentDir
                : argument == "--data"                    ? options.dataDir
                : argument == "--script"                  ? options.scriptPath
                : argument == "--log"                     ? options.logFile
                : argument == "--lang"                    ? options.lang
                                                          : options.timezone;
            target = *given;
            // A zone the player cannot read would play the story's dates in another one.
            std::string zoneError;
            // The name test comes first so that TimeZone::use() runs for --timezone alone; the
            // other five values are stored unchecked.
            if (argument == "--timezone" && !TimeZone::use(*given, zoneError)) {
                error = "--timezone: " + zoneError;
                return std::nullopt;
            }
        } else if (argument == "--now" || argument == "--width") {
            const std::string* given = value();
            if (!given)
                return std::nullopt;
            // Numbers that do not fit 32 bits come back as nullopt and are refused with the same
            // message as text. A negative --now is accepted, a time before 1970. A negative
            // --width is not, which keeps -1 free to mean that no width was given.
            auto number = ScriptLine::integer(*given);
            if (!number || (argument == "--width" && *number < 0)) {
                error = argument == "--now" ? "--now needs whole seconds since the epoch" : "--width needs a number of columns (0 or more)";
                return std::nullopt;
            }
            if (argument == "--now")
                options.start = *number;
            else
                options.width = *number;
        } else if (argument == "-i" || argument == "--interactive") {
            options.mode = Mode::Interactive;
        } else if (argument == "-v" || argument == "--verbose") {
            options.verbose = true;
        } else if (argument == "--quiet") {
            options.transcript = Transcript::Hidden;
        } else if (argument == "--transcript") {
            // The transcript is shown by default; the option stays for older command lines.
            options.transcript = Transcript::Shown;
        } else if (argument == "--strict") {
            options.strict = true;
        } else if (argument == "--allow-any") {
            options.actions = Actions::Any;
        } else {
            error = "unknown option " + argument + " (see --help)";
            return std::nullopt;
        }
    }
    // Checked after the loop so that --content may stand anywhere on the line.
    if (options.contentDir.empty()) {
        error = "--content DIR is required: the game folder holding GameData/ (see --help)";
        return std::nullopt;
    }
    // Also decided late, so "-i --script FILE" and "--script FILE -i" give the same mode. A script
    // path of "-" is not empty and counts as a script here.
    if (options.mode == Mode::Interactive && !options.scriptPath.empty())
        options.mode = Mode::ScriptThenInteractive;
    return options;
}

} // namespace qh::story
