/*
 * Turns the JSON nodes of one file into typed values, with a default or nullptr for a node that is
 * absent, null or of the wrong kind. A wrong kind also adds to the problem count. finish() belongs
 * after the last read: it reports that count once and trims the pool the kept texts live in.
 */
#include "engine/ContentReader.h"

#include "platform/core/Log.h"

namespace qh {

ContentReader::ContentReader(std::string source, size_t sizeHint)
    : m_source(std::move(source))
    , m_pool(ContentPool::create(sizeHint))
{
}

std::string ContentReader::stringValue(const json::Node* node, std::string_view fallback)
{
    if (!node || node->isNull())
        return std::string(fallback);
    if (!node->isString()) {
        ++m_problems;
        return std::string(fallback);
    }
    return std::string(node->stringValue());
}

const json::Node* ContentReader::arrayNode(const json::Node* node)
{
    return nodeOfKind(node, json::NodeKind::Array);
}

const json::Node* ContentReader::objectNode(const json::Node* node)
{
    return nodeOfKind(node, json::NodeKind::Object);
}

const json::Node* ContentReader::nodeOfKind(const json::Node* node, json::NodeKind kind)
{
    // Absent and null are not problems, though the caller gets the same nullptr as for a wrong
    // kind.
    if (!node || node->isNull())
        return nullptr;
    if (node->kind() != kind) {
        ++m_problems;
        return nullptr;
    }
    return node;
}

void ContentReader::finish()
{
    m_pool->shrinkToFit();
    if (m_problems > 0)
        logLine("LmAvatar: %s: %d values of the wrong type read as their defaults", m_source.c_str(), m_problems);
}

} // namespace qh
