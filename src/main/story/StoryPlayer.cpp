/*
 * Plays story commands, read from a script or typed at a prompt, against the story engine on a
 * virtual clock. Both ways in, playScript and interact, skip blank and # lines, note the place in
 * m_where and hand the line to execute, which picks a handler by the command word. Most handlers
 * act on the engine and then report through the transcript. A line that cannot be read comes back
 * as BadLine with its message in m_error, while a refused action or a failed expectation is only
 * recorded and play goes on. finish turns those records into the exit status, so it belongs after
 * the last command.
 */
#include "StoryPlayer.h"

#include "ArmedEntries.h"
#include "EngineLog.h"
#include "Expectation.h"
#include "LineEditor.h"
#include "ScreenRules.h"
#include "ScriptLanguage.h"
#include "ScriptLine.h"
#include "StateDump.h"
#include "StatusText.h"
#include "TimeZone.h"
#include "engine/LmSenario.h"
#include "engine/StoryState.h"

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace qh::story {

namespace {

// "next" looks this far ahead unless told otherwise.
constexpr int32_t kNextLimit = 24 * 60 * 60;

// A width asked for wins, 0 included; a negative one means that the terminal is asked. Output to a
// pipe or a file gets 0.
int outputWidth(int asked)
{
    if (asked >= 0)
        return asked;
    winsize size {};
    // The call can succeed and still report 0 columns, so the count is tested as well.
    if (::isatty(STDOUT_FILENO) && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 0;
}

StoryTranscript::Style styleOf(const PlayerOptions& options)
{
    return { outputWidth(options.width), options.verbose };
}

// Hours are not folded into days: 90061 seconds give "[+25:01:01] > ".
std::string promptTime(int32_t elapsed)
{
    char text[40];
    // Widened before the sign is turned, because the lowest int32_t has no positive counterpart in
    // 32 bits.
    long long e = elapsed < 0 ? -static_cast<long long>(elapsed) : elapsed;
    std::snprintf(text, sizeof text, "[%s%02lld:%02lld:%02lld] > ", elapsed < 0 ? "-" : "+", e / 3600, e / 60 % 60, e % 60);
    return text;
}

// A reply's text: the rest of the line, or a quoted text when the rest is exactly one.
std::string replyText(ScriptLine& line)
{
    std::string_view rest = line.rest();
    if (rest.starts_with('"')) {
        // The quoted reading is tried on a copy. "yes" alone gives yes without its quotes; in
        // "yes" he said, more follows the closing quote, so the whole rest is returned with the
        // quotes in it.
        ScriptLine copy(rest);
        if (auto text = copy.quoted(); text && copy.atEnd())
            return *text;
    }
    return std::string(rest);
}

} // namespace

// Members are set up in the order the header declares them, not the order written here: the clock
// has its time before the transcript asks for it, and the transcript exists before it is handed to
// the actions.
StoryPlayer::StoryPlayer(const PlayerOptions& options)
    : m_options(options)
    , m_clock(options.start.value_or(SystemClock().now()))
    , m_transcript(options.transcript == PlayerOptions::Transcript::Shown ? stdout : nullptr, m_clock.now(), styleOf(options))
    , m_actions(m_transcript, options.actions)
{
    // Must come before build, so that the engine is created with the scoped clock already in
    // place.
    m_scopedClock = std::make_unique<ScopedClock>(m_clock);
    // A log file wins over verbose: with both set, the engine's lines go to the file and not to
    // standard error.
    EngineLog::Target log = !options.logFile.empty() ? EngineLog::Target::File
        : options.verbose                              ? EngineLog::Target::StandardError
                                                       : EngineLog::Target::Hidden;
    if (!EngineLog::install(log, options.logFile))
        std::fprintf(stderr, "quietholm-story: cannot write the log file %s; engine log lines are hidden\n", options.logFile.c_str());
    std::string error;
    // A zone that cannot be used does not stop the player; it says so and falls back to the
    // default.
    if (!TimeZone::use(options.timezone.empty() ? TimeZone::kDefault : std::string_view(options.timezone), error)) {
        std::fprintf(stderr, "quietholm-story: %s; playing in UTC\n", error.c_str());
        TimeZone::use(TimeZone::kDefault, error);
    }
    build();
}

// The body runs before the members are destroyed, so the engine goes while the clock, the bridge
// and the transcript still exist.
StoryPlayer::~StoryPlayer()
{
    LmSenario::deleteInstance();
}

void StoryPlayer::build()
{
    m_engine = LmSenario::getInstance();
    m_engine->initNewsFeedSetting();
    m_transcript.sync(*m_engine);
}

// m_engine points to a deleted object until build fetches the new instance, so nothing in between
// may use it. The clock, m_started and the recorded failures are left alone: a restarted story
// goes on at the present time, not at the first one.
void StoryPlayer::restart()
{
    LmSenario::deleteInstance();
    resetStoryState();
    build();
}

void StoryPlayer::report()
{
    m_transcript.report(*m_engine);
}

// Reporting after each single second lets "next", which compares the arrival count between ticks,
// stop at the second in which something arrives.
void StoryPlayer::tick()
{
    m_clock.advance(1);
    m_engine->checkAndAdvancedScenario();
    report();
}

void StoryPlayer::print(const std::string& text) const
{
    std::fputs(text.c_str(), stdout);
}

// Hands back the outcome so that a handler can fail with "return bad(...)"; the message waits in
// m_error for playScript or interact to print it.
StoryPlayer::Outcome StoryPlayer::bad(std::string message)
{
    m_error = std::move(message);
    return Outcome::BadLine;
}

// Records the place whatever the options say; finish alone asks whether --strict is on.
void StoryPlayer::count(PlayerActions::Result result)
{
    if (result != PlayerActions::Result::Done)
        m_strictProblems.push_back(m_where);
}

// "check" and "timezone" are settled first because they take no number; the other commands share
// one reading of a number of seconds.
StoryPlayer::Outcome StoryPlayer::timeCommand(std::string_view command, ScriptLine& line)
{
    if (command == "check") {
        if (!line.atEnd())
            return bad("\"check\" takes no more arguments");
        m_engine->checkAndAdvancedScenario();
        report();
        return Outcome::Done;
    }
    if (command == "timezone") {
        std::string zone(line.word());
        std::string error;
        if (zone.empty() || !line.atEnd())
            return bad("\"timezone\" needs one zone name, such as UTC or Europe/Oslo");
        if (!TimeZone::use(zone, error))
            return bad(error);
        return Outcome::Done;
    }
    std::string_view word = line.word();
    auto value = ScriptLine::integer(word);
    // A bare "next" gets 86400 seconds. "next soon" has a word that is no number, so it still
    // fails below, as does a bare "wait".
    if (command == "next" && word.empty())
        value = kNextLimit;
    if (!value)
        return bad("\"" + std::string(command) + "\" needs a number of seconds");
    if (!line.atEnd())
        return bad("\"" + std::string(command) + "\" takes no more arguments");
    if (command == "now") {
        if (!m_started) {
            // A script that begins by setting the clock starts its times there.
            m_clock.set(*value);
            // The start moves with the clock, so elapsed times count from 0 again. "now" does not
            // itself start the story, so several in a row each move the start.
            m_transcript.setStart(*value);
            m_transcript.sync(*m_engine);
        } else if (*value < m_clock.now() && m_options.actions != PlayerOptions::Actions::Any) {
            // This is a refusal and not a bad line, so the script plays on. Setting the clock to
            // the time it already has is accepted, and Actions::Any lifts the rule.
            m_transcript.problem("REFUSED", "now " + std::to_string(*value) + ": the clock cannot go back once the story has started");
            count(PlayerActions::Result::Refused);
        } else {
            m_clock.set(*value);
            report();
        }
        return Outcome::Done;
    }
    // "now" has returned by this point, so it is the one command here that may take a number below
    // 0.
    if (*value < 0)
        return bad("\"" + std::string(command) + "\" needs a number of seconds of 0 or more");
    if (command == "wait") {
        // Jumps the whole span in one step without an engine check, where "run 60" makes sixty
        // ticks with a check in each. A "check" after "wait 60" therefore checks once, at the
        // later time.
        m_clock.advance(*value);
        report();
    } else if (command == "run") {
        for (int32_t i = 0; i < *value; ++i)
            tick();
    } else {
        // Without an entry that comes due by itself, the clock stays where it is instead of
        // running to the limit.
        if (!ArmedEntries(*m_engine).nextDue()) {
            m_transcript.line("NEXT", "nothing will arrive by itself: the story waits for you (see \"status\")");
            return Outcome::Done;
        }
        // The loop ends after the first tick that changed the count, or at the limit: an arrival
        // in the third second leaves the clock 3 seconds on.
        const size_t before = m_transcript.arrivals();
        for (int32_t i = 0; i < *value && m_transcript.arrivals() == before; ++i)
            tick();
    }
    return Outcome::Done;
}

// "name" and "share" have no target. For the others the first word is the target, a wall post or a
// character id, and it is resolved before the command's own arguments are read.
StoryPlayer::Outcome StoryPlayer::actionCommand(std::string_view command, ScriptLine& line)
{
    using Result = PlayerActions::Result;
    if (command == "name") {
        count(m_actions.name(replyText(line)));
        return Outcome::Done;
    }
    if (command == "share") {
        if (!line.atEnd())
            return bad("\"share\" takes no more arguments");
        count(m_actions.share(*m_engine));
        report();
        return Outcome::Done;
    }
    const bool wall = command.starts_with("wall-");
    PlayerActions::Target target;
    std::string_view word = line.word();
    target.written = std::string(word);
    if (word.empty())
        return bad("\"" + std::string(command) + "\" needs " + (wall ? "a wall post (a position or ID:IDX)" : "a character id"));
    // A post that is not found is remembered here instead of returned at once, so the rest of the
    // line is still read: "wall-choose" with such a post counts as refused when an option number
    // follows, and is a bad line when none does.
    Result refused = Result::Done;
    if (wall) {
        bool syntax = true;
        std::string reason;
        target.post = PlayerActions::findPost(*m_engine, word, syntax, reason);
        // Two failures are kept apart: a word that is no post reference at all is a bad line, a
        // well-formed one without a post is a refusal with its reason.
        if (!syntax)
            return bad("\"" + std::string(command) + "\" needs a wall post: its position (0 = oldest) or ID:IDX");
        if (!target.post) {
            m_transcript.problem("REFUSED", std::string(m_line) + ": " + reason);
            refused = Result::Refused;
        }
    } else {
        target.aid = std::string(word);
    }
    if (command == "friend") {
        if (!line.atEnd())
            return bad("\"friend\" takes one character id");
        count(m_actions.addFriend(*m_engine, target.aid));
    } else if (command == "answer" || command == "wall-answer") {
        // The answer takes everything up to the end of the line, so there is no test for further
        // arguments.
        std::string text = replyText(line);
        count(refused != Result::Done ? refused : m_actions.answer(*m_engine, target, text));
    } else if (command == "choose" || command == "wall-choose") {
        auto option = ScriptLine::integer(line.word());
        if (!option)
            return bad("\"" + std::string(command) + "\" needs an option number");
        if (!line.atEnd())
            return bad("\"" + std::string(command) + "\" takes no more arguments");
        count(refused != Result::Done ? refused : m_actions.choose(*m_engine, target, *option));
    } else {
        // Whatever command gets this far is played as a hint, so a new command with a target needs
        // its own branch above.
        if (!line.atEnd())
            return bad("\"" + std::string(command) + "\" takes no more arguments");
        count(refused != Result::Done ? refused : m_actions.hint(*m_engine, target));
    }
    report();
    return Outcome::Done;
}

// A command without a branch here ends as Done with no effect, so a new one without arguments must
// be added to this chain.
StoryPlayer::Outcome StoryPlayer::engineCommand(std::string_view command)
{
    if (command == "save") {
        m_engine->save();
    } else if (command == "reset") {
        // The engine instance stays the same, so the transcript is synced here; "restart" gets its
        // sync from build.
        m_engine->reset();
        m_transcript.sync(*m_engine);
    } else if (command == "restart") {
        restart();
    } else if (command == "dump") {
        std::fflush(stdout);
        print(dumpState(*m_engine) + "\n");
    } else if (command == "calls") {
        print(m_bridge.takeCallsText() + "\n");
    } else if (command == "status") {
        print(StatusText::status(*m_engine));
    } else if (command == "wall") {
        print(StatusText::wall(*m_engine));
    }
    return Outcome::Done;
}

// Only an expectation that cannot be parsed is a bad line. One that fails is counted and returns
// Done, so the rest of the script still plays and finish reports status 1.
StoryPlayer::Outcome StoryPlayer::expect(ScriptLine& line)
{
    std::string error;
    std::optional<Expectation> expectation = Expectation::parse(line, error);
    if (!expectation)
        return bad(error);
    std::string failure = expectation->failure(*m_engine, m_transcript);
    if (failure.empty()) {
        if (m_options.verbose)
            m_transcript.line("EXPECT", "ok: " + expectation->text());
        return Outcome::Done;
    }
    ++m_failedExpectations;
    m_transcript.line("EXPECT", "FAILED: " + expectation->text() + ": " + failure);
    // Flushed so that the message on standard error comes after the transcript lines that led to
    // it.
    std::fflush(stdout);
    std::fprintf(stderr, "quietholm-story: %s: expectation failed: %s: %s\n", m_where.c_str(), expectation->text().c_str(), failure.c_str());
    return Outcome::Done;
}

StoryPlayer::Outcome StoryPlayer::execute(std::string_view text)
{
    // A view into the caller's string, good only while that line is being played; refusals quote
    // it.
    m_line = text;
    ScriptLine line(text);
    std::string_view command = line.word();
    const ScriptLanguage::Command* known = ScriptLanguage::find(command);
    if (!known)
        return bad("unknown command \"" + std::string(command) + "\" (\"help\" lists the commands)");
    // These commands and "now" leave m_started alone, so a script can set its zone or state
    // expectations and still choose its start time afterwards.
    const bool looking = command == "help" || command == "status" || command == "wall" || command == "expect" || command == "dump"
        || command == "calls" || command == "timezone";
    if (command != "now" && !looking)
        m_started = true;

    if (command == "quit")
        return Outcome::Quit;
    if (command == "help") {
        std::string_view about = line.word();
        std::string usage = about.empty() ? ScriptLanguage::referenceText() : ScriptLanguage::usageOf(about);
        if (usage.empty())
            return bad("\"" + std::string(about) + "\" is not a command");
        print(usage);
        return Outcome::Done;
    }
    if (command == "expect")
        return expect(line);
    if (command == "now" || command == "wait" || command == "run" || command == "next" || command == "check" || command == "timezone")
        return timeCommand(command, line);
    // "share" takes no argument either, but it is a player's action whose result must be counted,
    // so it goes to actionCommand.
    if (known->first == ScriptLanguage::Argument::None && command != "share") {
        if (!line.atEnd())
            return bad("\"" + std::string(command) + "\" takes no more arguments");
        return engineCommand(command);
    }
    return actionCommand(command, line);
}

// Line numbers begin at 1 for each script, while failed expectations and strict problems add up
// over all scripts played. "quit" ends the script as a success.
bool StoryPlayer::playScript(std::istream& script, std::string_view name)
{
    std::string text;
    m_lineNumber = 0;
    while (std::getline(script, text)) {
        ++m_lineNumber;
        // getline removes only the line feed; a carriage return left in place would become part of
        // a reply's text.
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        std::string_view line = ScriptLine(text).rest();
        if (line.empty() || line.front() == '#')
            continue;
        m_where = std::string(name) + ":" + std::to_string(m_lineNumber);
        Outcome outcome = execute(line);
        if (outcome == Outcome::Quit)
            break;
        if (outcome == Outcome::BadLine) {
            std::fflush(stdout);
            std::fprintf(stderr, "quietholm-story: %s: %s\n", m_where.c_str(), m_error.c_str());
            return false;
        }
    }
    std::fflush(stdout);
    return true;
}

// Unlike in a script, a bad line is printed and the prompt comes back.
void StoryPlayer::interact(LineEditor& editor)
{
    // The completer holds a pointer to this player, so the editor must not ask for completions
    // once the player is gone.
    editor.setCompleter([this](std::string_view before) { return completions(before); });
    print("Type a command (\"help\" lists them, Tab completes, Ctrl-D ends).\n");
    int number = 0;
    while (true) {
        std::fflush(stdout);
        std::optional<std::string> text = editor.readLine(promptTime(m_clock.now() - m_transcript.startTime()));
        if (!text)
            break;
        std::string_view line = ScriptLine(*text).rest();
        if (line.empty() || line.front() == '#')
            continue;
        // Counts the lines that are played; blank lines and comments do not use up a number.
        m_where = "prompt line " + std::to_string(++number);
        Outcome outcome = execute(line);
        if (outcome == Outcome::Quit)
            break;
        if (outcome == Outcome::BadLine)
            print("error: " + m_error + "\n");
    }
}

// Failed expectations and strict problems are summed up separately, and either one is enough for
// status 1.
int StoryPlayer::finish()
{
    // As the game's quit: a save folder kept between runs holds the story as the run left it.
    if (!m_options.dataDir.empty())
        m_engine->save();
    std::fflush(stdout);
    if (size_t hidden = EngineLog::takeHiddenCount())
        std::fprintf(stderr, "quietholm-story: %zu engine log line%s hidden (see them with -v or --log FILE)\n", hidden, hidden == 1 ? "" : "s");
    int status = m_failedExpectations > 0 ? 1 : 0;
    if (m_failedExpectations > 0)
        std::fprintf(stderr, "quietholm-story: %d expectation%s failed\n", m_failedExpectations, m_failedExpectations == 1 ? "" : "s");
    if (m_options.strict && !m_strictProblems.empty()) {
        std::string where;
        for (const auto& place : m_strictProblems)
            where += (where.empty() ? "" : ", ") + place;
        std::fprintf(stderr, "quietholm-story: --strict: %zu action%s refused or did nothing (%s)\n", m_strictProblems.size(),
            m_strictProblems.size() == 1 ? " was" : "s were", where.c_str());
        status = 1;
    }
    return status;
}

// Finds which word of the line is being typed and returns every candidate for that place, without
// filtering by the letters already there.
std::vector<std::string> StoryPlayer::completions(std::string_view before) const
{
    ScriptLine line(before);
    std::vector<std::string_view> words;
    while (!line.atEnd())
        words.push_back(line.word());
    // The word being typed is the last one, or a new one after a space.
    const bool freshWord = before.empty() || before.back() == ' ';
    // "choose anna" has two words and the second is being typed, so the position is 1; with a
    // space after it the position is 2. Empty input counts as a fresh word, which keeps the
    // subtraction from wrapping below 0.
    const size_t position = freshWord ? words.size() : words.size() - 1;
    std::vector<std::string> out;
    auto characters = [&] {
        for (const auto& avatar : m_engine->avatarList())
            out.push_back(avatar->scenario);
    };
    if (position == 0) {
        for (const auto& command : ScriptLanguage::commands())
            out.emplace_back(command.name);
        return out;
    }
    const ScriptLanguage::Command* command = ScriptLanguage::find(words[0]);
    if (!command)
        return out;
    if (position == 1) {
        switch (command->first) {
        case ScriptLanguage::Argument::Character: characters(); break;
        case ScriptLanguage::Argument::Post:
            // Only active posts are offered, each by its position in the list and by its
            // reference.
            for (size_t i = 0; i < _newsfeeds_.size(); ++i) {
                if (ScreenRules::wallPost(*m_engine, _newsfeeds_[i].get()).active()) {
                    out.push_back(std::to_string(i));
                    out.push_back(StoryTranscript::reference(*_newsfeeds_[i]));
                }
            }
            break;
        case ScriptLanguage::Argument::Command:
            for (const auto& each : ScriptLanguage::commands())
                out.emplace_back(each.name);
            break;
        case ScriptLanguage::Argument::Expectation:
            out = { "flag", "friend", "text", "tutorial", "nothing-due", "not" };
            break;
        default: break;
        }
        return out;
    }
    if (position == 2 && (words[0] == "choose" || words[0] == "wall-choose")) {
        ScreenRules::Offer offer;
        if (words[0] == "choose") {
            offer = ScreenRules::chat(*m_engine, words[1]);
        } else {
            bool syntax = true;
            std::string reason;
            offer = ScreenRules::wallPost(*m_engine, PlayerActions::findPost(*m_engine, words[1], syntax, reason));
        }
        for (int option : offer.options)
            out.push_back(std::to_string(option));
    } else if (words[0] == "expect" && (position == 2 || (position == 3 && words[1] == "not"))) {
        // The word before the one being typed decides. After "expect not " that is "not", so the
        // kinds are listed; after "expect not friend " it is "friend", so the characters are.
        std::string_view kind = words[position - 1];
        if (kind == "friend" || kind == "text")
            characters();
        else if (kind == "not")
            out = { "flag", "friend", "text", "tutorial", "nothing-due" };
    }
    return out;
}

} // namespace qh::story
