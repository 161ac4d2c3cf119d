/*
 * Diverts the process-wide log sink into a list that tests can count and search, and puts the
 * former sink back on destruction, so nested captures must end in reverse order.
 */
#pragma once

#include "platform/core/Log.h"

#include <string>
#include <vector>

namespace qh::test {

// Collects log lines for the life of the object.
class LogCapture {
public:
    LogCapture()
    {
        // The sink keeps a pointer to this object, so it must not be copied or moved. Lines arrive
        // as views and are stored as copies.
        m_previous = setLogSink([this](std::string_view line) { m_lines.emplace_back(line); });
    }
    ~LogCapture() { setLogSink(std::move(m_previous)); }
    const std::vector<std::string>& lines() const { return m_lines; }
    void clear() { m_lines.clear(); }
    bool anyContains(const std::string& text) const
    {
        for (const auto& line : m_lines) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

private:
    std::vector<std::string> m_lines;
    LogSink m_previous;
};

} // namespace qh::test
