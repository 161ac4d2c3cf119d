/*
 * Turns the command line into a GameOptions and holds the help text that describes it. The parser
 * walks the arguments once from left to right, and an option that takes values consumes the
 * arguments after it. The first mistake ends the walk with a message in ParseResult::error;
 * otherwise the error stays empty. Rules that join two options are checked after the walk, so the
 * order on the command line does not matter to them. When an option is repeated, the last value
 * wins.
 */
#include "GameOptions.h"

#include <charconv>
#include <cmath>

namespace qh::game {

namespace {

// Accepts the text only when all of it is one finite number. from_chars takes no leading blanks or
// plus sign, and ignores the locale, so "1.5" reads the same everywhere. It does accept "inf" and
// "nan", which is why isfinite is needed. With trailing characters, as in "1.5s", out has already
// been written when false comes back, so use it only after true.
bool parseNumber(const std::string& text, double& out)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto result = std::from_chars(begin, end, out);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(out);
}

// The integer counterpart of parseNumber: "1e3" fails because reading stops at the "e", and a
// value too large for 64 bits fails through the error code.
bool parseInteger(const std::string& text, int64_t& out)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto result = std::from_chars(begin, end, out);
    return result.ec == std::errc() && result.ptr == end;
}

} // namespace

// This text is kept by hand beside two parsers: parseGameOptions for the options and parseScript
// in ScriptRunner.cpp for the script commands. A change to either needs the matching change here.
std::string gameUsage()
{
    return "usage: quietholm [options]\n"
           "\n"
           "Plays Quietholm in a window, or headless with --headless.\n"
           "\n"
           "  --data DIR                 keep the saves and settings in DIR (default: $XDG_DATA_HOME/quietholm)\n"
           "  --content DIR              a story folder (GameData/, GameImages/ ...) played over the game's own\n"
           "                             content, which gives what the folder lacks (default: the game's own;\n"
           "                             QUIETHOLM_CONTENT names the game's own when it is installed elsewhere)\n"
           "  --lang LANG                play the story's language layer LANG (lang/LANG/ in a content folder)\n"
           "  --server URL               the content server (start file, banners, analytics, Graph answers)\n"
           "  --graph URL                the Facebook Graph endpoint (default: <server>/graph/)\n"
           "  --headless                 no window: frames are stepped at 1/60 s of game time\n"
           "  --screenshot-every S DIR   write DIR/shot-NNNN.png every S seconds of game time\n"
           "  --script FILE              play FILE: one command a line (see below)\n"
           "  --now EPOCH                headless: the story clock starts at EPOCH (seconds since 1970)\n"
           "  --speed N                  story time runs N times faster (a day of story in minutes); the story's\n"
           "                             date and time show in the top right corner, and the next start goes on\n"
           "                             from the story time this run left\n"
           "  --run-for S                headless without a script: quit after S seconds of game time\n"
           "  --until-first-screen       quit once the first screen after the start-up screen has drawn its\n"
           "                             first frame, printing \"first screen TAG, resident KB kB\" (benchmarks)\n"
           "  --no-platform              register no phone-side method: every call takes its default\n"
           "  --no-video                 the phone side has no rewarded video to show\n"
           "  --offline                  the phone side reports no network\n"
           "  --software                 draw the window with SDL's software renderer\n"
           "  --watch                    reload the story when a file of the content folder is saved, keeping the\n"
           "                             save and the screen; a story with errors is not loaded: its first\n"
           "                             problem shows over the screen until a save fixes it\n"
           "  --help                     this text\n"
           "\n"
           "Script commands (coordinates in the 640 x 960 design space, origin at the top left):\n"
           "  tap X Y                    a tap\n"
           "  drag X1 Y1 X2 Y2 SECONDS   a drag from the first point to the second\n"
           "  type TEXT                  types TEXT into the focused text box (an error when none is)\n"
           "  key NAME                   return, backspace or escape\n"
           "  wait SECONDS               lets game time pass (stepped, never slept when headless)\n"
           "  background / foreground    the game leaves and comes back (minimised window)\n"
           "  screenshot FILE            writes the frame as PNG\n"
           "  expect text TEXT           a label on screen shows TEXT (an error otherwise)\n"
           "  expect no-text TEXT        no label on screen shows TEXT\n"
           "  expect screen NAME         the screen on display: wall, friends, messages, notices, chat,\n"
           "                             settings, profile or other\n"
           "  expect tutorial N          the tutorial is at step N (12 = finished)\n"
           "  wait-reload                with --watch: waits (no game time passes) until a saved change to the\n"
           "                             story has been loaded or refused; it prints \"waiting for a reload\"\n"
           "  quit                       leaves through the background steps, so nothing is lost\n"
           "Lines starting with # are comments. A line that cannot be carried out stops the game with its\n"
           "line number and exit status 1.\n";
}

ParseResult parseGameOptions(const std::vector<std::string>& arguments)
{
    ParseResult result;
    GameOptions& o = result.options;
    // Returns a copy of the result with the options read so far still in it, so a caller must look
    // at error before using them.
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // Takes the next argument and moves i onto it, so the loop does not read it again as an
        // option. It is taken whatever it looks like: in "--now -5" the "-5" reaches the range
        // check and gets that message, not "unknown option". At the end of the line it gives
        // nullptr and leaves i alone.
        auto value = [&](const char* what) -> const std::string* {
            if (i + 1 >= arguments.size())
                return nullptr;
            (void)what;
            return &arguments[++i];
        };
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after help, so a mistake later on the line is still reported.
            o.help = true;
        } else if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--no-platform") {
            o.noPlatform = true;
        } else if (arg == "--no-video") {
            o.noVideo = true;
        } else if (arg == "--offline") {
            o.offline = true;
        } else if (arg == "--software") {
            o.software = true;
        } else if (arg == "--watch") {
            o.watch = true;
        } else if (arg == "--until-first-screen") {
            o.untilFirstScreen = true;
        } else if (arg == "--data" || arg == "--content" || arg == "--server" || arg == "--graph" || arg == "--script"
            || arg == "--lang") {
            const std::string* v = value(arg.c_str());
            // An empty value is refused because an empty string in GameOptions stands for an
            // option that was not given.
            if (!v || v->empty())
                return fail(arg + " needs a value");
            // The script path is the last branch, without a test of its own. An option added to
            // the condition above needs its own branch here, or its value would land in
            // scriptPath.
            std::string& target = arg == "--data" ? o.dataDir
                : arg == "--content"             ? o.contentDir
                : arg == "--server"              ? o.serverUrl
                : arg == "--graph"               ? o.graphUrl
                : arg == "--lang"                ? o.lang
                                                 : o.scriptPath;
            target = *v;
        } else if (arg == "--screenshot-every") {
            const std::string* seconds = value(arg.c_str());
            // The seconds must be taken before the folder, since each call consumes one argument.
            // When the first is missing, the second is not asked for.
            const std::string* dir = seconds ? value(arg.c_str()) : nullptr;
            double s = 0;
            // Zero is refused too, because a screenshotEvery of 0 means no screenshots.
            if (!seconds || !dir || !parseNumber(*seconds, s) || s <= 0 || dir->empty())
                return fail("--screenshot-every needs a positive number of seconds and a folder");
            o.screenshotEvery = float(s);
            o.screenshotDir = *dir;
        } else if (arg == "--now") {
            const std::string* v = value(arg.c_str());
            int64_t epoch = 0;
            // The upper bound matches the clock, whose now() returns a 32-bit count of seconds.
            if (!v || !parseInteger(*v, epoch) || epoch < 0 || epoch > INT32_MAX)
                return fail("--now needs seconds since 1970 (0 to 2147483647)");
            o.now = epoch;
        } else if (arg == "--speed") {
            const std::string* v = value(arg.c_str());
            double speed = 0;
            // The speed may go up to and including 1000000, where one 1/60 s frame already moves
            // the story by about 16667 seconds. Zero or less would stop the story or turn it back.
            if (!v || !parseNumber(*v, speed) || speed <= 0 || speed > 1e6)
                return fail("--speed needs a number above 0");
            o.speed = speed;
        } else if (arg == "--run-for") {
            const std::string* v = value(arg.c_str());
            double seconds = 0;
            if (!v || !parseNumber(*v, seconds) || seconds <= 0)
                return fail("--run-for needs a positive number of seconds");
            o.runFor = float(seconds);
        } else {
            return fail("unknown option " + arg);
        }
    }
    // Tested by presence, not by value, so "--now 0" counts as given. It stands after the loop so
    // that "--now 5 --headless" and "--headless --now 5" are both accepted.
    if (o.now && !o.headless)
        return fail("--now needs --headless (a window runs on the real clock; try --speed)");
    return result;
}

} // namespace qh::game
