#pragma once

#include "ProblemCodes.h"
#include "SourceText.h"

#include <string>
#include <vector>

namespace qh::storycheck {

struct Problem {
    Code code = Code::WrongType;
    Severity severity = Severity::Error;
    std::string file;  // content-relative path
    SourcePos pos;     // where in the file; unknown for a file as a whole
    std::string where; // "idx 12", "profile", "idx 3 option 1", ...
    std::string text;
    // The problem this one follows from (its index in the report's problems()), -1 for none: a
    // cascade is printed under its root cause.
    int cause = -1;

    // "FILE:LINE:COLUMN: error: WHERE: TEXT [code]", the form editors and compilers use.
    std::string format() const;
};

// Collects problems as they are found, each once; sorted() gives them root causes first.
class ProblemReport {
public:
    // Its index in problems(): the earlier one's when the same problem was added before.
    size_t add(Code code, std::string file, SourcePos pos, std::string where, std::string text);
    void setCause(size_t problem, size_t cause);

    const std::vector<Problem>& problems() const { return m_problems; }
    // Root causes, then problems in one place, then conclusions about the whole story; by file
    // and position within each. A problem with a cause follows it (in the same order among the
    // cause's other consequences), and its cause field is then the cause's index in this list.
    std::vector<Problem> sorted() const;
    size_t errorCount() const;
    size_t warningCount() const;

private:
    std::vector<Problem> m_problems;
};

std::string messageWhere(int idx, size_t position);
std::string inQuotes(const std::string& text);

} // namespace qh::storycheck
