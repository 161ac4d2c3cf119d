#pragma once

#include <string>
#include <vector>

namespace qh::storycheck {

enum class Severity { Error, Warning };

struct Problem {
    Severity severity = Severity::Error;
    std::string file;  // content-relative path
    std::string where; // "idx 12", "profile", "line 3", ...
    std::string text;

    std::string format() const;
};

// Collects problems in the order they are found; one line each when printed.
class ProblemReport {
public:
    void add(Severity severity, std::string file, std::string where, std::string text);
    void error(std::string file, std::string where, std::string text) { add(Severity::Error, std::move(file), std::move(where), std::move(text)); }
    void warning(std::string file, std::string where, std::string text) { add(Severity::Warning, std::move(file), std::move(where), std::move(text)); }

    const std::vector<Problem>& problems() const { return m_problems; }
    size_t errorCount() const;
    size_t warningCount() const;

private:
    std::vector<Problem> m_problems;
};

std::string messageWhere(int idx, size_t position);

} // namespace qh::storycheck
