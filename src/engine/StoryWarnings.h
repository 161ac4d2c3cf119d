#pragma once

#include <string>
#include <unordered_set>

namespace qh {

// Content that cannot be followed (a label that names nothing, a message without an id, a saved
// entry whose message is gone) falls back safely, but a writer needs to see why a story stalls.
// Each cause is logged once, however often the story runs into it.
class StoryWarnings {
public:
    // Logs the formatted line unless the same line was logged before.
    void warnOnce(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void clear() { m_logged.clear(); }

private:
    std::unordered_set<std::string> m_logged;
};

} // namespace qh
