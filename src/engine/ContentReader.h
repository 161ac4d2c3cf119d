#pragma once

// Typed reads of scenario content from the JSON reader's nodes. A member of the wrong type reads
// as its default and is counted, so that a damaged file costs one log line, not one per member.

#include "engine/ContentPool.h"
#include "platform/core/RefPtr.h"
#include "platform/json/Node.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qh {

class ContentReader {
public:
    // source names the file in the log line; sizeHint is about what its texts and records take
    // (the file's size), 0 when not known.
    explicit ContentReader(std::string source, size_t sizeHint = 0);

    // Numbers are truncated toward zero and saturate at the int 32 range.
    int32_t intValue(const json::Node* node, int32_t fallback)
    {
        if (!node || node->isNull())
            return fallback;
        if (!node->isNumber()) {
            ++m_problems;
            return fallback;
        }
        // The conversion truncates toward zero; only values beyond the range need care.
        double value = node->numberValue();
        if (std::isnan(value))
            return fallback;
        if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
            return std::numeric_limits<int32_t>::max();
        if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
            return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t>(value);
    }
    std::string stringValue(const json::Node* node, std::string_view fallback = {});
    // The text kept in the content pool; "" when absent or not a string.
    ContentText text(const json::Node* node)
    {
        if (!node || node->isNull())
            return {};
        if (!node->isString()) {
            ++m_problems;
            return {};
        }
        return store(node->stringValue());
    }
    // The text kept in the content pool. Short texts repeat (commenters, photos, answers, ids):
    // each is kept once per file.
    ContentText store(std::string_view text)
    {
        if (text.size() > kSharedLength || text.empty())
            return m_pool->store(text);
        if (auto found = m_short.find(text); found != m_short.end())
            return found->second;
        ContentText kept = m_pool->store(text);
        m_short.emplace(kept.view(), kept);
        return kept;
    }
    // The text of a string node, not kept (valid while the parsed file is); "" otherwise.
    std::string_view textView(const json::Node* node)
    {
        if (!node || node->isNull())
            return {};
        if (!node->isString()) {
            ++m_problems;
            return {};
        }
        return node->stringValue();
    }
    // The pool that the texts of this file go to.
    const RefPtr<ContentPool>& pool() const { return m_pool; }
    // nullptr (counted as a problem) when present and not of the kind asked for.
    const json::Node* arrayNode(const json::Node* node);
    const json::Node* objectNode(const json::Node* node);

    void countProblem() { ++m_problems; }
    int problems() const { return m_problems; }
    const std::string& source() const { return m_source; }
    // Writes the one log line when anything read as a default because of its type, and gives
    // back what the pool reserved and did not use.
    void finish();

private:
    const json::Node* nodeOfKind(const json::Node* node, json::NodeKind kind);

    static constexpr size_t kSharedLength = 24;

    std::string m_source;
    int m_problems = 0;
    RefPtr<ContentPool> m_pool;
    std::unordered_map<std::string_view, ContentText> m_short;
};

} // namespace qh
