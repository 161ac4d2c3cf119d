#include "ProblemReport.h"

namespace qh::storycheck {

std::string Problem::format() const
{
    std::string line = file;
    if (!where.empty())
        line += ": " + where;
    line += severity == Severity::Error ? ": error: " : ": warning: ";
    line += text;
    return line;
}

void ProblemReport::add(Severity severity, std::string file, std::string where, std::string text)
{
    m_problems.push_back(Problem{severity, std::move(file), std::move(where), std::move(text)});
}

size_t ProblemReport::errorCount() const
{
    size_t n = 0;
    for (const Problem& p : m_problems)
        n += p.severity == Severity::Error;
    return n;
}

size_t ProblemReport::warningCount() const
{
    return m_problems.size() - errorCount();
}

std::string messageWhere(int idx, size_t position)
{
    // A message without an id is named by its place in "body" so the writer can still find it.
    if (idx == -1)
        return "body[" + std::to_string(position) + "]";
    return "idx " + std::to_string(idx);
}

} // namespace qh::storycheck
