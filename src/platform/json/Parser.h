#pragma once

#include "platform/json/Document.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace qh::json {

// One-pass recursive-descent reader behind Document::parse. Values of open containers wait on
// a scratch stack and move into the arena as one contiguous block when their container closes.
class Parser {
public:
    Parser(std::string_view text, const ParseOptions& options, Arena& arena);

    // Fills root; false on the first fault, described by error().
    bool parse(Node& root);
    ParseError error() const;

private:
    bool parseValue(Node& out, size_t depth);
    bool parseObject(Node& out, size_t depth);
    bool parseArray(Node& out, size_t depth);
    bool parseString(const char*& data, uint32_t& length);
    bool unescape(const char* from, const char* to, const char*& data, uint32_t& length);
    bool parseNumber(Node& out);
    bool parseLiteral(std::string_view word, Node& out, NodeKind kind, bool value);
    void finishContainer(Node& out, NodeKind kind, size_t base);
    void skipWhitespace() noexcept;
    bool fail(const char* at, const char* message) noexcept;

    const char* m_begin;
    const char* m_p;
    const char* m_end;
    size_t m_maxDepth;
    Arena& m_arena;
    std::vector<Node> m_stack;
    const char* m_errorAt = nullptr;
    const char* m_errorMessage = nullptr;
};

} // namespace qh::json
