#pragma once

#include <map>
#include <string>

namespace qh::report {

// The story's typed riddles as the event log names them (the character's name, "/謎/", the
// riddle's picture), each with its answer mode and its place in the story, read from the
// content folder. A report made without one still works: every riddle is then compared in the
// usual mode and ordered by when players first met it.
class RiddleBook {
public:
    struct Riddle {
        int mode = 0;
        int order = 0; // by the scenario list, then by message
    };

    // false with the reason when the folder has no readable scenario list; files that do not read
    // are skipped (error names them) and the others kept.
    bool read(const std::string& contentDir, std::string& error);

    const Riddle* find(const std::string& name) const;
    size_t size() const { return m_riddles.size(); }
    // The answer as the riddle's mode compares it, so that answers the riddle cannot tell apart
    // count as one: the usual mode ignores case, width, kana form and surrounding spaces; mode 2
    // only ASCII case; the date mode reads the leading digits.
    std::string normalise(const std::string& name, const std::string& answer) const;

private:
    std::map<std::string, Riddle> m_riddles;
};

} // namespace qh::report
