/*
 * Tries typed answers against one message of a loaded story without playing it. runTry reads the
 * arguments, sets up the story folder, time zone, bridge and clock in that order, and only then
 * asks the engine for the character and the message. It lists the accepted answers, then takes
 * each text through the steps of the answer box and lets the message's own checkSuccess decide.
 * The small helpers before it only rebuild what is printed, such as the compared form and today's
 * code; they do not decide a match.
 */
#include "TryCommand.h"

#include "EngineLog.h"
#include "LoadProblems.h"
#include "PlayerBridge.h"
#include "ScreenRules.h"
#include "StoryEnvironment.h"
#include "TimeZone.h"
#include "app/DeviceAccess.h"
#include "engine/LmSenario.h"
#include "foundation/TextUtils.h"
#include "platform/core/Clock.h"

#include <cstdio>
#include <ctime>

namespace qh::story {

namespace {

constexpr const char* kHelp = R"(usage: quietholm-story try --content DIR [--now EPOCH] [--timezone ZONE] CHAR:IDX TEXT...

Shows how each TEXT, typed as the answer to message IDX of character CHAR, is kept by the
answer box of the message's mode, trimmed, normalised and compared, and whether it matches;
then lists the accepted answers as the player must type them. Quote a TEXT with spaces.

  --content DIR     the story folder
  --now EPOCH       the clock, for the date of answer mode 3 (default: the system clock)
  --timezone ZONE   the time zone of that date (default UTC)

Exit status: 0 every TEXT matches; 1 one does not; 2 a bad argument.
)";

constexpr int kDateMode = 3;
constexpr int kNameMode = 4;

const char* modeName(int mode)
{
    switch (mode) {
    case 1:
        return "answer mode 1: words compared normalised, typed on the number keyboard (digits and one point)";
    case 2:
        return "answer mode 2: exact text but for the case of A-Z, typed on the e-mail keyboard";
    case 3:
        return "answer mode 3: today's date as MMDD, typed on the number keyboard";
    case 4:
        return "answer mode 4: words compared normalised, or the player's social name";
    default:
        return "answer mode 0: words compared normalised (case, width and kana folded, spaces around trimmed)";
    }
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Changes the bytes A to Z only. Every byte of a multi-byte UTF-8 character is 0x80 or above, so
// such characters pass through unbroken and an accented capital keeps its case.
std::string lowered(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The form a text is compared in, as LmMessage::checkSuccess compares it.
std::string compared(int mode, const std::string& text)
{
    // Mode 2 stops at lower case, so "Ab" is compared as "ab" and its spaces and symbols still
    // count; the other modes go on through convertWord.
    if (mode == 2)
        return lowered(text);
    return DeviceAccess::convertWord(lowered(text));
}

// Reads the current clock in the process's local time zone, so runTry must have set the zone and
// installed its clock first. tm_mon counts from 0, hence the + 1: 5 March gives "0305". The
// remainders hold each part to two digits, so the code fits the buffer.
std::string todaysCode()
{
    time_t now = Clock::current().now();
    struct tm local {};
    localtime_r(&now, &local);
    char code[8];
    std::snprintf(code, sizeof code, "%02d%02d", (local.tm_mon + 1) % 100, local.tm_mday % 100);
    return code;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte letter counts
// once.
size_t characters(const std::string& text)
{
    size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

// The first max characters, as the box stops taking more.
std::string limited(const std::string& text, size_t max)
{
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // n counts the characters begun so far. With max 4 and "12345", the fifth lead byte finds
        // n at 4 and the text is cut before it, giving "1234". Cutting only at a lead byte never
        // splits a character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && n++ == max)
            return text.substr(0, i);
    }
    return text;
}

int fail(const std::string& problem)
{
    std::fprintf(stderr, "quietholm-story try: %s\n", problem.c_str());
    return 2;
}

} // namespace

int runTry(const std::vector<std::string>& args)
{
    std::string content, zone(TimeZone::kDefault), target;
    std::optional<int64_t> now;
    std::vector<std::string> texts;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Help is looked for at every position, also after CHAR:IDX, and ends the run before later
        // arguments are read.
        if (a == "-h" || a == "--help") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        // Options count only until CHAR:IDX has been seen. After that an argument such as "--now"
        // is a text to try, so answers that begin with a dash can be tested.
        if ((a == "--content" || a == "--now" || a == "--timezone") && target.empty()) {
            if (i + 1 >= args.size())
                return fail(a + " needs a value");
            const std::string& v = args[++i];
            if (a == "--content")
                content = v;
            else if (a == "--timezone")
                zone = v;
            else {
                char* end = nullptr;
                long long n = std::strtoll(v.c_str(), &end, 10);
                // strtoll leaves end at the first character it could not use, so "12x" is refused.
                // An empty value needs its own test because end would then already be at the
                // terminator.
                if (v.empty() || *end)
                    return fail("--now needs seconds since 1970");
                now = n;
            }
        } else if (target.empty() && !a.empty() && a[0] == '-') {
            return fail("unknown option " + a + " (see try --help)");
        } else if (target.empty()) {
            target = a;
        } else {
            texts.push_back(a);
        }
    }
    if (content.empty() || target.empty())
        return fail("usage: quietholm-story try --content DIR CHAR:IDX TEXT... (see try --help)");
    // The last colon splits the target, so a character id may itself hold colons: "a:b:11" is
    // message 11 of "a:b".
    size_t colon = target.rfind(':');
    char* end = nullptr;
    long idx = colon == std::string::npos ? -1 : std::strtol(target.c_str() + colon + 1, &end, 10);
    // Refuses a target with no colon, no id (":11"), no number ("june:"), trailing characters
    // ("june:1x") or a negative idx ("june:-1"). end stays null when there was no colon to parse
    // after.
    if (colon == std::string::npos || colon == 0 || !end || *end || end == target.c_str() + colon + 1 || idx < 0)
        return fail("\"" + target + "\" is not CHAR:IDX (a character id and a message idx, e.g. june:11)");
    const std::string aid = target.substr(0, colon);

    std::string error;
    StoryEnvironment environment(content, "");
    if (!environment.ready(error))
        return fail(error);
    if (!TimeZone::use(zone, error))
        return fail(error);
    if (!reportLoadProblems(content, "quietholm-story try", stderr))
        return 2;
    EngineLog::install(EngineLog::Target::Hidden, "");
    PlayerBridge bridge(PlayerBridge::Platform::StoryOnly);
    // Without --now the virtual clock starts at the system time. It is installed before the engine
    // instance is fetched, so the engine and todaysCode work from the same clock.
    VirtualClock clock(now.value_or(SystemClock().now()));
    ScopedClock installed(clock);
    LmSenario* engine = LmSenario::getInstance();
    // Deletes the engine on every return from here on. Locals are destroyed in reverse order, so
    // the engine goes while the clock, the bridge and the environment it was used with still
    // exist.
    struct Cleanup {
        ~Cleanup() { LmSenario::deleteInstance(); }
    } cleanup;
    LmAvatar* avatar = engine->getAvatar(aid);
    if (!avatar)
        return fail(noCharacter(aid));
    const LmMessage* message = avatar->getMessage(static_cast<int32_t>(idx));
    if (!message)
        return fail("\"" + aid + "\" has no message with idx " + std::to_string(idx));
    if (message->hasSelect())
        return fail(target + " offers reply options, not a text box");
    const int mode = message->dinputcon();
    // Modes 3 and 4 may come without listed answers, since today's date or the player's social
    // name can still be accepted.
    if (message->dinput().empty() && mode <= 2)
        return fail(target + " takes no typed answer (no \"dinput\")");
    // The limit counts characters, not bytes: four for MMDD, forty for the other modes.
    const size_t maxLength = mode == kDateMode ? 4 : 40;

    std::printf("%s (%s, %s)\n", target.c_str(), message->wall ? "wall post" : "chat", modeName(mode));
    std::printf("Accepted answers, as the player must type them:\n");
    if (mode == kDateMode) {
        std::printf("  %s  (today's date in %s; the accepted answers are not compared)\n", todaysCode().c_str(), zone.c_str());
    } else {
        for (std::string_view value : message->dinput()) {
            std::string answer(value);
            std::string kept = ScreenRules::boxKeeps(mode, answer);
            std::string form = compared(mode, answer);
            std::string note;
            // The first reason that applies is the one shown, so the order matters: an answer with
            // nothing left to compare can never match, and the next three can match but not be
            // typed. An answer of 41 characters that the box keeps whole reaches the length test
            // and is reported there.
            if (answer.empty() || form.empty())
                note = "never matches: nothing is left of it once normalised";
            else if (isEmoji(answer))
                note = "cannot be typed: the screens refuse one of its characters (emoji, accented letters, most symbols)";
            else if (kept != answer)
                note = "cannot be typed: the box keeps " + quoted(kept);
            else if (characters(answer) > maxLength)
                note = "cannot be typed: the box takes " + std::to_string(maxLength) + " characters";
            else
                note = "compared as " + quoted(form);
            std::printf("  %-24s %s\n", quoted(answer).c_str(), note.c_str());
        }
        if (mode == kNameMode)
            std::printf("  (or the player's social name)\n");
    }
    int status = 0;
    for (const std::string& text : texts) {
        // Filter, cut and trim follow in this order, so outer spaces use up the limit: two spaces
        // and 39 letters are cut to 40 characters and trimmed to 38 letters.
        std::string kept = limited(ScreenRules::boxKeeps(mode, text), maxLength);
        std::string sent = DeviceAccess::trim(kept);
        // A refused text never reaches checkSuccess. It counts as a miss, and the remaining texts
        // are still tried.
        if (isEmoji(sent)) {
            std::printf("typed %s -> not sent: the screens refuse one of its characters (emoji, accented letters, most symbols)\n", quoted(text).c_str());
            status = 1;
            continue;
        }
        bool match = !sent.empty() && message->checkSuccess(sent);
        std::string steps = "typed " + quoted(text);
        // A step is printed only when it changed the text. The compared form is left out in date
        // mode, where the typed digits are checked against the date.
        if (kept != text)
            steps += " -> the box keeps " + quoted(kept);
        if (sent != kept)
            steps += " -> trimmed " + quoted(sent);
        if (mode != kDateMode)
            steps += " -> compared as " + quoted(compared(mode, sent));
        std::printf("%s -> %s\n", steps.c_str(), sent.empty() ? "nothing to send" : match ? "MATCHES" : "no match");
        // One miss sets the status to 1 for good, whatever matches later. With no texts at all the
        // loop is skipped and the status stays 0.
        status |= match ? 0 : 1;
    }
    return status;
}

} // namespace qh::story
