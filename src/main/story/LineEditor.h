#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <termios.h>

namespace qh::story {

// A small line editor for the player's prompt on a terminal: cursor keys, history, Ctrl-A/E/U/W,
// and Tab completion of the word before the cursor. Anything that is not a terminal is read
// line by line, unedited. One editor per process: it holds the terminal in character mode.
class LineEditor {
public:
    // The candidates for the word being typed, given the line up to the cursor.
    using Completer = std::function<std::vector<std::string>(std::string_view lineBeforeCursor)>;

    LineEditor(int input, int output);
    ~LineEditor();
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    void setCompleter(Completer completer) { m_completer = std::move(completer); }
    // The next line without its line feed; nullopt at the end of the input (Ctrl-D).
    std::optional<std::string> readLine(std::string_view prompt);

    // What Tab does to line (the cursor at its end): the completed line, and in listing the
    // candidates to show when the word cannot be completed further. Public for tests.
    static std::string complete(std::string_view line, const std::vector<std::string>& candidates, std::vector<std::string>& listing);

private:
    struct Raw;
    std::optional<std::string> readPlain(std::string_view prompt);
    std::optional<std::string> readEdited(std::string_view prompt);
    void redraw(std::string_view prompt) const;
    bool readByte(unsigned char& byte) const;
    void write(std::string_view text) const;

    int m_input;
    int m_output;
    bool m_terminal = false;
    termios m_saved {};
    Completer m_completer;
    std::vector<std::string> m_history;
    std::string m_line;
    size_t m_cursor = 0;
    std::string m_pending;
};

} // namespace qh::story
