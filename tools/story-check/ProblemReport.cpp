#include "ProblemReport.h"

#include <algorithm>
#include <tuple>

namespace qh::storycheck {

std::string Problem::format() const
{
    std::string line = file;
    if (pos.known())
        line += ":" + std::to_string(pos.line) + ":" + std::to_string(pos.column);
    line += ": ";
    line += severityName(severity);
    line += ": ";
    if (!where.empty())
        line += where + ": ";
    line += text;
    line += " [";
    line += codeInfo(code).name;
    line += "]";
    return line;
}

void ProblemReport::add(Code code, std::string file, SourcePos pos, std::string where, std::string text)
{
    Problem problem{code, codeInfo(code).severity, std::move(file), pos, std::move(where), std::move(text)};
    // One fault met twice on the way (a shared hint message, a jump read by two rules) is one line.
    auto same = [&](const Problem& p) {
        return p.code == problem.code && p.pos == problem.pos && p.file == problem.file && p.where == problem.where && p.text == problem.text;
    };
    if (std::none_of(m_problems.begin(), m_problems.end(), same))
        m_problems.push_back(std::move(problem));
}

std::vector<Problem> ProblemReport::sorted() const
{
    std::vector<Problem> out = m_problems;
    auto key = [](const Problem& p) { return std::tie(codeInfo(p.code).rank, p.file, p.pos); };
    std::stable_sort(out.begin(), out.end(), [&](const Problem& a, const Problem& b) { return key(a) < key(b); });
    return out;
}

size_t ProblemReport::errorCount() const
{
    return static_cast<size_t>(std::count_if(m_problems.begin(), m_problems.end(), [](const Problem& p) { return p.severity == Severity::Error; }));
}

size_t ProblemReport::warningCount() const
{
    return static_cast<size_t>(std::count_if(m_problems.begin(), m_problems.end(), [](const Problem& p) { return p.severity == Severity::Warning; }));
}

std::string messageWhere(int idx, size_t position)
{
    // A message without an id is named by its place in "body" so the writer can still find it.
    if (idx == -1)
        return "body[" + std::to_string(position) + "]";
    return "idx " + std::to_string(idx);
}

std::string inQuotes(const std::string& text)
{
    return "\"" + text + "\"";
}

} // namespace qh::storycheck
