/*
 * Plays a text script against the running game. parseScript reads the whole text first, so a
 * mistake on the last line is found before the first command runs. The runner is then driven by
 * one advance call a frame: start does the first part of a command and says whether it needs more
 * frames, and continueActive carries on until it is done. Touches and keys go to the Director,
 * while leaving, screenshots and reloads go through the ScriptHost callbacks. The first failure
 * ends the script and keeps its line number in the message.
 */
#include "ScriptRunner.h"

#include "ScreenText.h"
#include "engine/StoryState.h"
#include "platform/stage/Director.h"
#include "platform/stage/Scene.h"
#include "platform/stage/TextInputClient.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

namespace qh::game {

namespace {

constexpr float kFrame = 1.0f / 60;

// The carriage return is among the blanks so that scripts with Windows line ends parse the same.
std::string trimmed(std::string_view text)
{
    size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos)
        return {};
    size_t end = text.find_last_not_of(" \t\r");
    return std::string(text.substr(begin, end - begin + 1));
}

// The whole word must be a finite number, so "10px" is refused; out is written only on success.
bool number(const std::string& word, float& out)
{
    double value = 0;
    auto result = std::from_chars(word.data(), word.data() + word.size(), value);
    if (result.ec != std::errc() || result.ptr != word.data() + word.size() || !std::isfinite(value))
        return false;
    out = float(value);
    return true;
}

// Quotes around an argument are optional: expect text "Send" and expect text Send are the same.
std::string unquoted(std::string text)
{
    // The length test keeps a lone quote mark from counting as both the opening and the closing
    // one.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

struct ScreenName {
    const char* name;
    int tag;
    int nowscene; // -1: any
};
// Friends and settings share their tag; _nowscene_ tells them apart.
constexpr ScreenName kScreens[] = {
    { "wall", 37, -1 },
    { "friends", 41, 2 },
    { "settings", 41, 6 },
    { "messages", 40, -1 },
    { "notices", 44, -1 },
    { "chat", 39, -1 },
    { "profile", 43, -1 },
    { "other", 42, -1 },
};

} // namespace

// Scripts measure y from the top, the stage from the bottom. With a design height of 960, a script
// y of 100 becomes 860; x stays.
Vec2 scriptToDesign(Vec2 point)
{
    return Vec2(point.x, Director::instance().designResolution().height - point.y);
}

// Gives either every command or none: on an error the list is cleared, so half a script cannot be
// played.
ParsedScript parseScript(const std::string& text)
{
    ParsedScript parsed;
    std::istringstream lines(text);
    std::string raw;
    int lineNumber = 0;
    auto fail = [&](const std::string& message) {
        parsed.error = "line " + std::to_string(lineNumber) + ": " + message;
        parsed.commands.clear();
        return parsed;
    };
    while (std::getline(lines, raw)) {
        // Blank and comment lines are counted too, so that messages name the line an editor shows.
        ++lineNumber;
        std::string line = trimmed(raw);
        if (line.empty() || line.front() == '#')
            continue;
        size_t space = line.find_first_of(" \t");
        std::string word = line.substr(0, space);
        // rest keeps the spacing inside the argument, which type and screenshot need for texts and
        // file names with spaces. parts below splits it at blanks for commands with separate
        // words.
        std::string rest = space == std::string::npos ? std::string() : trimmed(std::string_view(line).substr(space));
        std::istringstream args(rest);
        std::vector<std::string> parts;
        for (std::string part; args >> part;)
            parts.push_back(part);

        ScriptCommand command;
        command.line = lineNumber;
        // The count must match exactly: "tap 1 2 3" fails as "tap 1" does.
        auto numbers = [&](size_t count, std::vector<float>& out) {
            if (parts.size() != count)
                return false;
            out.resize(count);
            for (size_t i = 0; i < count; ++i) {
                if (!number(parts[i], out[i]))
                    return false;
            }
            return true;
        };
        std::vector<float> n;
        if (word == "tap") {
            if (!numbers(2, n))
                return fail("tap needs X Y");
            command.kind = ScriptCommand::Kind::Tap;
            command.from = Vec2(n[0], n[1]);
        } else if (word == "drag") {
            // continueActive divides by the seconds, so zero must not get through.
            if (!numbers(5, n) || n[4] <= 0)
                return fail("drag needs X1 Y1 X2 Y2 SECONDS (seconds above 0)");
            command.kind = ScriptCommand::Kind::Drag;
            command.from = Vec2(n[0], n[1]);
            command.to = Vec2(n[2], n[3]);
            command.seconds = n[4];
        } else if (word == "type") {
            if (rest.empty())
                return fail("type needs the text to type");
            command.kind = ScriptCommand::Kind::Type;
            // Quotes are kept here, unlike in expect: type "Hi" types the quote marks as well.
            command.text = rest;
        } else if (word == "key") {
            if (parts.size() != 1 || (parts[0] != "return" && parts[0] != "backspace" && parts[0] != "escape"))
                return fail("key needs return, backspace or escape");
            command.kind = ScriptCommand::Kind::Key;
            command.text = parts[0];
        } else if (word == "wait") {
            if (!numbers(1, n) || n[0] < 0)
                return fail("wait needs a number of seconds");
            command.kind = ScriptCommand::Kind::Wait;
            command.seconds = n[0];
        } else if (word == "background" || word == "foreground" || word == "quit") {
            if (!parts.empty())
                return fail(word + " takes no argument");
            command.kind = word == "background" ? ScriptCommand::Kind::Background
                : word == "foreground"          ? ScriptCommand::Kind::Foreground
                                                : ScriptCommand::Kind::Quit;
        } else if (word == "wait-reload") {
            if (!parts.empty())
                return fail(word + " takes no argument");
            command.kind = ScriptCommand::Kind::WaitReload;
        } else if (word == "screenshot") {
            if (rest.empty())
                return fail("screenshot needs a file name");
            command.kind = ScriptCommand::Kind::Screenshot;
            command.text = rest;
        } else if (word == "expect") {
            size_t split = rest.find_first_of(" \t");
            command.kind = ScriptCommand::Kind::Expect;
            command.what = rest.substr(0, split);
            command.text = split == std::string::npos ? std::string() : unquoted(trimmed(std::string_view(rest).substr(split)));
            bool known = command.what == "text" || command.what == "no-text" || command.what == "screen"
                || command.what == "tutorial";
            // Quotes are already removed, so an empty pair fails here. An empty text is found in
            // any label and would prove nothing.
            if (!known || command.text.empty())
                return fail("expect needs text TEXT, no-text TEXT, screen NAME or tutorial N");
            // Checked while parsing, so a misspelt screen name does not first show up in the
            // middle of a run.
            if (command.what == "screen") {
                bool found = std::any_of(std::begin(kScreens), std::end(kScreens),
                    [&](const ScreenName& s) { return command.text == s.name; });
                if (!found)
                    return fail("unknown screen " + command.text);
            }
            float step = 0;
            if (command.what == "tutorial" && !number(command.text, step))
                return fail("expect tutorial needs a step number");
        } else {
            return fail("unknown command " + word);
        }
        parsed.commands.push_back(std::move(command));
    }
    return parsed;
}

ScriptRunner::ScriptRunner(std::vector<ScriptCommand> commands, ScriptHost host)
    : m_commands(std::move(commands))
    , m_host(std::move(host))
{
}

// Returns false so that start can end with it. A false from start therefore means either done or
// failed, and advance must look at m_error to tell them apart.
bool ScriptRunner::fail(const ScriptCommand& command, std::string message)
{
    m_error = "line " + std::to_string(command.line) + ": " + message;
    m_active.reset();
    m_next = m_commands.size();
    return false;
}

// Returns true while a command still needs frames, and false once the script is over, whether it
// ran out, failed or quit. Time that a finishing command did not use is not passed on to the next
// one.
bool ScriptRunner::advance(float dt)
{
    if (!m_error.empty() || m_quit)
        return false;
    if (m_active) {
        if (continueActive(dt))
            return true;
        m_active.reset();
        if (!m_error.empty())
            return false;
    }
    // Commands that need no time run one after another in the same call. After "tap" then
    // "expect", one call presses and the next releases and checks the expectation at once.
    while (m_next < m_commands.size()) {
        const ScriptCommand& command = m_commands[m_next++];
        m_elapsed = 0;
        m_phase = 0;
        if (start(command)) {
            m_active = command;
            return true;
        }
        if (!m_error.empty() || m_quit)
            return false;
    }
    return false;
}

// Returns true when the command must be continued on a later frame, false when it is done, has
// failed or has quit.
bool ScriptRunner::start(const ScriptCommand& command)
{
    auto& director = Director::instance();
    using Kind = ScriptCommand::Kind;
    switch (command.kind) {
    case Kind::Tap:
        // Press and release fall in separate advance calls, so a frame can pass with the finger
        // down.
        director.touchBegan(scriptToDesign(command.from));
        return true; // ends on the next frame
    case Kind::Drag:
        director.touchBegan(scriptToDesign(command.from));
        return true;
    case Kind::Type: {
        if (!director.textInputClient())
            return fail(command, "no text box has the keyboard focus; tap one first");
        director.textInput(command.text);
        return false;
    }
    case Kind::Key: {
        if (!director.textInputClient())
            return fail(command, "no text box has the keyboard focus for key " + command.text);
        Key key = command.text == "return" ? Key::Return : command.text == "backspace" ? Key::Backspace : Key::Escape;
        director.keyDown(key, KeyModifier::None);
        return false;
    }
    case Kind::Wait:
        // "wait 0" is done at once and costs no frame.
        return command.seconds > 0;
    case Kind::Background:
        // A host without this callback turns the command into a no-op; a missing screenshot or
        // reload callback is an error instead.
        if (m_host.background)
            m_host.background();
        return false;
    case Kind::Foreground:
        if (m_host.foreground)
            m_host.foreground();
        return false;
    case Kind::Screenshot:
        if (!m_host.screenshot || !m_host.screenshot(command.text))
            return fail(command, "could not write the screenshot " + command.text);
        return false;
    case Kind::Expect: {
        std::string problem;
        if (!checkExpectation(command, problem))
            return fail(command, problem);
        return false;
    }
    case Kind::WaitReload:
        if (!m_host.waitForReload || !m_host.waitForReload())
            return fail(command, "no change to the story was handled (it needs --watch, a save within two minutes and a story screen on display)");
        return true; // the rebuilt screen is on display from the next frame
    case Kind::Quit:
        // Both are set before the host is told, so the commands after quit are never started and
        // later advance calls return false.
        m_quit = true;
        m_next = m_commands.size();
        if (m_host.quit)
            m_host.quit();
        return false;
    }
    return false;
}

// Returns true while the active command needs another frame. It is first called on the advance
// after start, so the frame that started a wait does not count towards it.
bool ScriptRunner::continueActive(float dt)
{
    auto& director = Director::instance();
    const ScriptCommand& command = *m_active;
    using Kind = ScriptCommand::Kind;
    switch (command.kind) {
    case Kind::Tap:
        director.touchEnded(scriptToDesign(command.from));
        return false;
    case Kind::Drag: {
        m_elapsed += dt;
        // A drag from x 0 to 100 over 0.5 s with steps of 0.25 s is at t 0.5 and x 50, then at t
        // 1. The cap stops a long last frame from overshooting the end point.
        float t = std::min(1.0f, m_elapsed / command.seconds);
        Vec2 point = command.from + (command.to - command.from) * t;
        if (t < 1.0f) {
            director.touchMoved(scriptToDesign(point));
            return true;
        }
        // The last move goes to the exact end point, so the release happens where the finger
        // already is.
        director.touchMoved(scriptToDesign(command.to));
        director.touchEnded(scriptToDesign(command.to));
        return false;
    }
    case Kind::Wait:
        // For 0.5 s, 29 frames give about 0.483 and with the slack 0.492, so the wait goes on; the
        // 30th ends it.
        m_elapsed += dt;
        // Half a frame of slack: 0.5 s is 30 frames, not 31 because of rounding.
        return m_elapsed + kFrame / 2 < command.seconds;
    default:
        // A handled reload ends up here: its one frame has passed.
        return false;
    }
}

bool ScriptRunner::checkExpectation(const ScriptCommand& command, std::string& problem) const
{
    if (command.what == "text" || command.what == "no-text") {
        std::vector<std::string> texts = textsOnScreen();
        // Part of a label is enough: "Send" is found in "Send message", which also makes no-text
        // "Send" fail.
        bool shown = std::any_of(texts.begin(), texts.end(),
            [&](const std::string& t) { return t.find(command.text) != std::string::npos; });
        // One comparison serves both forms: text passes when the label was found, no-text when it
        // was not.
        if (shown == (command.what == "text"))
            return true;
        problem = command.what == "text" ? "no label on screen shows \"" + command.text + "\""
                                         : "a label on screen shows \"" + command.text + "\"";
        if (command.what == "text") {
            problem += "; on screen:";
            // Listing the labels that are there lets a failed run be understood from its message
            // alone.
            for (const std::string& t : texts)
                problem += " \"" + t + "\"";
        }
        return false;
    }
    if (command.what == "tutorial") {
        int wanted = std::atoi(command.text.c_str());
        if (_tutorialProgress_ == wanted)
            return true;
        problem = "the tutorial is at step " + std::to_string(_tutorialProgress_) + ", not " + command.text;
        return false;
    }
    // screen
    Scene* scene = Director::instance().runningScene();
    // Without a running scene the tag is -1, which no row of kScreens has, so the expectation
    // fails.
    int tag = scene ? scene->tag() : -1;
    for (const ScreenName& s : kScreens) {
        if (command.text != s.name)
            continue;
        // With tag 41, "friends" passes only while _nowscene_ is 2 and "settings" only while it is
        // 6; rows with -1 go by the tag alone.
        if (tag == s.tag && (s.nowscene < 0 || s.nowscene == _nowscene_))
            return true;
    }
    problem = "the screen on display is not " + command.text + " (scene tag " + std::to_string(tag) + ")";
    return false;
}

} // namespace qh::game
