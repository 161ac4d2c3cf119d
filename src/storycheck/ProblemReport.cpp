/*
 * Turns problems into lines of text, stores each distinct one once, and builds the printing order
 * on request. add() returns an index into the stored list, and setCause() links two such indices.
 * sorted() works on a copy and translates each link into an index of the list it returns, so
 * indices from the two lists must not be mixed.
 */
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

size_t ProblemReport::add(Code code, std::string file, SourcePos pos, std::string where, std::string text)
{
    Problem problem{code, codeInfo(code).severity, std::move(file), pos, std::move(where), std::move(text)};
    // One fault met twice on the way (a shared hint message, a jump read by two rules) is one line.
    auto same = [&](const Problem& p) {
        // Severity is left out because add() derives it from the code.
        return p.code == problem.code && p.pos == problem.pos && p.file == problem.file && p.where == problem.where && p.text == problem.text;
    };
    auto it = std::find_if(m_problems.begin(), m_problems.end(), same);
    if (it != m_problems.end())
        return static_cast<size_t>(it - m_problems.begin());
    m_problems.push_back(std::move(problem));
    return m_problems.size() - 1;
}

void ProblemReport::setCause(size_t problem, size_t cause)
{
    // Sets nothing for an index out of range, a problem named as its own cause, or a cause that
    // already follows from another problem.
    if (problem < m_problems.size() && cause < m_problems.size() && problem != cause && m_problems[cause].cause < 0)
        m_problems[problem].cause = static_cast<int>(cause);
}

std::vector<Problem> ProblemReport::sorted() const
{
    std::vector<size_t> order(m_problems.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    auto key = [&](size_t i) {
        const Problem& p = m_problems[i];
        return std::tie(codeInfo(p.code).rank, p.file, p.pos);
    };
    // Stable, so problems with equal keys keep the order in which they were added.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
    std::vector<Problem> out;
    out.reserve(m_problems.size());
    for (size_t i : order) {
        if (m_problems[i].cause >= 0)
            continue;
        size_t root = out.size();
        out.push_back(m_problems[i]);
        for (size_t k : order) {
            // Stored causes are indices in m_problems, hence the match against i. If problem 5 is
            // output third, its consequences leave with cause 2.
            if (m_problems[k].cause == static_cast<int>(i)) {
                out.push_back(m_problems[k]);
                out.back().cause = static_cast<int>(root);
            }
        }
    }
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
