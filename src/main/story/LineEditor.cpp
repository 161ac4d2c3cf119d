/*
 * Reads lines from a terminal with editing, or from a pipe or file without it; the constructor
 * decides once which, and readLine follows that choice. On the edited path each byte changes
 * m_line and m_cursor, and the whole line is then drawn again. m_cursor is a byte offset into
 * UTF-8 text, so the movement helpers step over whole characters. The terminal modes are changed
 * in the constructor and put back by the destructor or by a signal handler, whichever comes first.
 */
#include "LineEditor.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <unistd.h>
#include <utility>

namespace qh::story {

namespace {

constexpr unsigned char kCtrlA = 0x01, kCtrlD = 0x04, kCtrlE = 0x05, kBackspace = 0x08, kTab = 0x09, kLineFeed = 0x0a,
                        kCtrlL = 0x0c, kReturn = 0x0d, kCtrlU = 0x15, kCtrlW = 0x17, kEscape = 0x1b, kDelete = 0x7f;

// UTF-8 bytes after the first of a character have the form 10xxxxxx. In "é", 0xc3 0xa9, only 0xa9
// is one.
bool isContinuation(unsigned char byte)
{
    return (byte & 0xc0) == 0x80;
}

size_t characterCount(std::string_view text)
{
    // Counts first bytes only, so "né" is three bytes but two characters.
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !isContinuation(static_cast<unsigned char>(c)); }));
}

size_t previousCharacter(const std::string& line, size_t at)
{
    // The decrement inside the condition takes at least one step back, then goes on until a first
    // byte is reached; at 0 it stays at 0.
    while (at > 0 && isContinuation(static_cast<unsigned char>(line[--at]))) {
    }
    return at;
}

size_t nextCharacter(const std::string& line, size_t at)
{
    // Leaves the first byte, then skips the rest of that character. At the end of the line it
    // returns the same offset, so deleting there erases nothing.
    if (at < line.size())
        ++at;
    while (at < line.size() && isContinuation(static_cast<unsigned char>(line[at])))
        ++at;
    return at;
}

} // namespace

// The terminal stays in character mode for the whole session, so keys typed ahead while a
// command runs are neither echoed twice nor lost. Signals still work; a signal that ends the
// process gives the terminal its modes back first.
struct LineEditor::Raw {
    // Static because a signal handler receives nothing but the signal number and has to find the
    // descriptor and modes by itself.
    static inline int fd = -1;
    static inline termios saved {};

    static void restore(int signal)
    {
        ::tcsetattr(fd, TCSADRAIN, &saved);
        // The default action is put back before raising again, so the process really ends by that
        // signal and its parent sees the true cause.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    static void enter(int input, const termios& modes)
    {
        fd = input;
        saved = modes;
        termios raw = modes;
        // ISIG is left on, which is why Ctrl-C still raises a signal. Without ICANON and ECHO,
        // bytes arrive at once and the editor alone draws them.
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
        // Without ICRNL the Return key arrives as 0x0d and is not turned into a line feed; without
        // IXON Ctrl-S and Ctrl-Q no longer stop and start the output.
        raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
        // A read blocks until one byte is there, with no timeout.
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        ::tcsetattr(fd, TCSADRAIN, &raw);
        for (int signal : { SIGINT, SIGTERM, SIGHUP, SIGQUIT })
            std::signal(signal, restore);
    }
    static void leave()
    {
        for (int signal : { SIGINT, SIGTERM, SIGHUP, SIGQUIT })
            std::signal(signal, SIG_DFL);
        ::tcsetattr(fd, TCSADRAIN, &saved);
    }
};

LineEditor::LineEditor(int input, int output)
    : m_input(input)
    , m_output(output)
{
    // Both ends must be terminals, since keys come from one and the drawing goes to the other.
    // tcgetattr comes last and fills m_saved, which is handed on only when it succeeded.
    m_terminal = ::isatty(input) && ::isatty(output) && ::tcgetattr(input, &m_saved) == 0;
    if (m_terminal)
        Raw::enter(input, m_saved);
}

LineEditor::~LineEditor()
{
    if (m_terminal)
        Raw::leave();
}

void LineEditor::write(std::string_view text) const
{
    // A write may take only part of the text, so the rest is sent again until nothing is left. An
    // error other than an interruption drops the remainder silently.
    while (!text.empty()) {
        ssize_t written = ::write(m_output, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text.remove_prefix(static_cast<size_t>(written));
    }
}

// False means end of input or a read error; callers treat both as the end.
bool LineEditor::readByte(unsigned char& byte) const
{
    while (true) {
        ssize_t got = ::read(m_input, &byte, 1);
        if (got == 1)
            return true;
        if (got < 0 && errno == EINTR)
            continue;
        return false;
    }
}

std::optional<std::string> LineEditor::readLine(std::string_view prompt)
{
    return m_terminal ? readEdited(prompt) : readPlain(prompt);
}

// Reads in blocks, so one read may bring several lines. What follows the first line feed stays in
// m_pending for the next call.
std::optional<std::string> LineEditor::readPlain(std::string_view prompt)
{
    if (::isatty(m_output))
        write(prompt);
    while (true) {
        size_t feed = m_pending.find('\n');
        if (feed != std::string::npos) {
            std::string line = m_pending.substr(0, feed);
            m_pending.erase(0, feed + 1);
            // Drops the carriage return of a CR LF line ending.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return line;
        }
        char buffer[4096];
        ssize_t got = ::read(m_input, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // A last line without a line feed is still returned, once; the exchange empties
            // m_pending, so the call after it reports the end.
            if (m_pending.empty())
                return std::nullopt;
            return std::exchange(m_pending, std::string());
        }
        m_pending.append(buffer, static_cast<size_t>(got));
    }
}

void LineEditor::redraw(std::string_view prompt) const
{
    // Goes back to column one, writes over the old line and clears what a longer one left behind
    // on the right.
    std::string text = "\r" + std::string(prompt) + m_line + "\x1b[K";
    // The cursor moves back by characters, not bytes. Zero is skipped because terminals take a
    // count of 0 as 1.
    size_t after = characterCount(std::string_view(m_line).substr(m_cursor));
    if (after > 0)
        text += "\x1b[" + std::to_string(after) + "D";
    write(text);
}

std::string LineEditor::complete(std::string_view line, const std::vector<std::string>& candidates, std::vector<std::string>& listing)
{
    listing.clear();
    // The word starts after the last space, or at the start of the line if there is none, in which
    // case the whole line is the word.
    size_t wordStart = line.find_last_of(' ');
    wordStart = wordStart == std::string_view::npos ? 0 : wordStart + 1;
    std::string_view word = line.substr(wordStart);
    std::vector<std::string> matches;
    for (const auto& candidate : candidates) {
        if (candidate.starts_with(word) && std::find(matches.begin(), matches.end(), candidate) == matches.end())
            matches.push_back(candidate);
    }
    if (matches.empty())
        return std::string(line);
    std::string head(line.substr(0, wordStart));
    // A single match is final, so a space is added and the next word can be typed at once.
    if (matches.size() == 1)
        return head + matches.front() + " ";
    // Shortens the first match to what all of them share: for "Tu" with "Tutor" and "Tutorial" the
    // word becomes "Tutor".
    std::string common = matches.front();
    for (const auto& match : matches) {
        size_t n = 0;
        while (n < common.size() && n < match.size() && common[n] == match[n])
            ++n;
        common.resize(n);
    }
    listing = std::move(matches);
    // Each match starts with the word, so the shared part is never shorter than it. When it is no
    // longer either, the line comes back unchanged, which tells readEdited that listing may be
    // shown.
    return head + (common.size() > word.size() ? common : std::string(word));
}

std::optional<std::string> LineEditor::readEdited(std::string_view prompt)
{
    m_line.clear();
    m_cursor = 0;
    // One past the last history entry stands for the line being typed, which draft keeps while
    // older lines are shown.
    size_t historyAt = m_history.size();
    std::string draft;
    bool lastWasTab = false;
    write(prompt);
    unsigned char byte = 0;
    while (readByte(byte)) {
        bool tab = false;
        if (byte == kReturn || byte == kLineFeed) {
            write("\r\n");
            // Empty lines and a repeat of the line just before are not remembered.
            if (!m_line.empty() && (m_history.empty() || m_history.back() != m_line))
                m_history.push_back(m_line);
            return m_line;
        } else if (byte == kCtrlD) {
            // Ctrl-D ends the input only on an empty line; otherwise it deletes the character
            // under the cursor.
            if (m_line.empty()) {
                write("\r\n");
                return std::nullopt;
            }
            m_line.erase(m_cursor, nextCharacter(m_line, m_cursor) - m_cursor);
        } else if (byte == kDelete || byte == kBackspace) {
            size_t from = previousCharacter(m_line, m_cursor);
            m_line.erase(from, m_cursor - from);
            m_cursor = from;
        } else if (byte == kCtrlA) {
            m_cursor = 0;
        } else if (byte == kCtrlE) {
            m_cursor = m_line.size();
        } else if (byte == kCtrlU) {
            m_line.erase(0, m_cursor);
            m_cursor = 0;
        } else if (byte == kCtrlW) {
            size_t from = m_cursor;
            // Spaces before the cursor go first, then the word before them: "say hi  " becomes
            // "say ".
            while (from > 0 && m_line[from - 1] == ' ')
                --from;
            while (from > 0 && m_line[from - 1] != ' ')
                --from;
            m_line.erase(from, m_cursor - from);
            m_cursor = from;
        } else if (byte == kCtrlL) {
            write("\x1b[H\x1b[2J");
        } else if (byte == kTab) {
            tab = true;
            if (m_completer) {
                std::string before = m_line.substr(0, m_cursor);
                std::vector<std::string> listing;
                // Only the text before the cursor is completed and replaced; what follows it
                // stays.
                std::string completed = complete(before, m_completer(before), listing);
                if (completed != before) {
                    m_line.replace(0, m_cursor, completed);
                    m_cursor = completed.size();
                } else if (!listing.empty() && lastWasTab) {
                    std::string shown = "\r\n";
                    for (const auto& candidate : listing)
                        shown += candidate + "  ";
                    write(shown + "\r\n");
                }
            }
        } else if (byte == kEscape) {
            unsigned char kind = 0, key = 0;
            // The arrow keys send three bytes, such as Escape [ C. The middle byte is checked only
            // for the digit form, so Escape O C works too.
            if (!readByte(kind) || !readByte(key))
                break;
            // A digit announces one more byte, which must be read here or it would be typed into
            // the line. Escape [ 3 ~ is the Delete key.
            if (kind == '[' && key >= '0' && key <= '9') {
                unsigned char tilde = 0;
                if (!readByte(tilde))
                    break;
                if (key == '3' && tilde == '~')
                    m_line.erase(m_cursor, nextCharacter(m_line, m_cursor) - m_cursor);
            } else if (key == 'C') {
                m_cursor = nextCharacter(m_line, m_cursor);
            } else if (key == 'D') {
                m_cursor = previousCharacter(m_line, m_cursor);
            } else if (key == 'H') {
                m_cursor = 0;
            } else if (key == 'F') {
                m_cursor = m_line.size();
            } else if ((key == 'A' && historyAt > 0) || (key == 'B' && historyAt < m_history.size())) {
                // Saves the typed line when leaving it, so that coming back down restores it.
                // Edits made to a recalled line are not kept when moving on.
                if (historyAt == m_history.size())
                    draft = m_line;
                if (key == 'A')
                    --historyAt;
                else
                    ++historyAt;
                m_line = historyAt == m_history.size() ? draft : m_history[historyAt];
                m_cursor = m_line.size();
            }
        } else if (byte >= 0x20) {
            // A character of several bytes is inserted byte by byte, each behind the one before,
            // so it is complete once its last byte has arrived.
            m_line.insert(m_cursor, 1, static_cast<char>(byte));
            ++m_cursor;
        }
        // Any other key sets this back to false, so two Tabs count as a pair only without a key
        // between them.
        lastWasTab = tab;
        redraw(prompt);
    }
    write("\r\n");
    return std::nullopt;
}

} // namespace qh::story
