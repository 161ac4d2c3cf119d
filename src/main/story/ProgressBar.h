#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace qh::story {

// One line on a terminal, redrawn in place at most ten times a second, cleared at the end.
class ProgressBar {
public:
    // Draws only when out is a terminal.
    explicit ProgressBar(std::FILE* out);
    ~ProgressBar();

    // done of total fills the bar; text follows it.
    void show(double done, double total, const std::string& text);
    void clear();

private:
    std::FILE* m_out;
    bool m_terminal;
    bool m_drawn = false;
    std::chrono::steady_clock::time_point m_last {};
};

} // namespace qh::story
