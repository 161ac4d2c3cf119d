/*
 * Draws progress by rewriting a single terminal line, and writes nothing when the stream is not a
 * terminal. m_drawn links show and clear, so the destructor erases only a bar that is on screen.
 */
#include "ProgressBar.h"

#include <unistd.h>

namespace qh::story {

namespace {

constexpr int kBarWidth = 24;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

} // namespace

ProgressBar::ProgressBar(std::FILE* out)
    : m_out(out)
    , m_terminal(::isatty(::fileno(out)) != 0)
{
}

ProgressBar::~ProgressBar()
{
    clear();
}

void ProgressBar::show(double done, double total, const std::string& text)
{
    if (!m_terminal)
        return;
    auto now = std::chrono::steady_clock::now();
    if (m_drawn && now - m_last < kRedrawEvery)
        return;
    m_last = now;
    // Half done gives 24 * 0.5 = 12 marks; the next line clamps overshoot and negative values to
    // the bar.
    int filled = total > 0 ? static_cast<int>(kBarWidth * done / total) : 0;
    std::string bar(static_cast<size_t>(filled < 0 ? 0 : filled > kBarWidth ? kBarWidth : filled), '#');
    bar.resize(kBarWidth, '.');
    std::fprintf(m_out, "\r[%s] %s\x1b[K", bar.c_str(), text.c_str());
    std::fflush(m_out);
    m_drawn = true;
}

void ProgressBar::clear()
{
    if (m_drawn) {
        std::fputs("\r\x1b[K", m_out);
        std::fflush(m_out);
        m_drawn = false;
    }
}

} // namespace qh::story
