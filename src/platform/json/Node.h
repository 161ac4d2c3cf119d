#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qh::json {

enum class NodeKind : uint8_t {
    Null,
    Bool,
    Number,
    String,
    Array,
    Object,
};

// One value of a parsed document. Nodes are owned by their Document and may point into the
// parsed text, so neither may go away while a node is in use. Object members keep document
// order and repeated names; each member is a node that carries its name.
class Node {
public:
    Node() noexcept = default;

    NodeKind kind() const noexcept { return m_kind; }
    bool isNull() const noexcept { return m_kind == NodeKind::Null; }
    bool isBool() const noexcept { return m_kind == NodeKind::Bool; }
    bool isNumber() const noexcept { return m_kind == NodeKind::Number; }
    bool isString() const noexcept { return m_kind == NodeKind::String; }
    bool isArray() const noexcept { return m_kind == NodeKind::Array; }
    bool isObject() const noexcept { return m_kind == NodeKind::Object; }

    // false for any node that is not a bool.
    bool boolValue() const noexcept { return m_kind == NodeKind::Bool && m_value.boolean; }
    // 0 for any node that is not a number.
    double numberValue() const noexcept { return m_kind == NodeKind::Number ? m_value.number : 0.0; }
    // Unescaped UTF-8 bytes (may hold NUL and raw control bytes); "" for non-strings.
    std::string_view stringValue() const noexcept
    {
        return m_kind == NodeKind::String ? std::string_view(m_value.string, m_length) : std::string_view();
    }

    // Elements of an array or members of an object in document order; empty for other kinds.
    std::span<const Node> children() const noexcept
    {
        return isContainer() ? std::span<const Node>(m_value.children, m_length) : std::span<const Node>();
    }
    size_t size() const noexcept { return isContainer() ? m_length : 0; }
    // nullptr when index is out of range or the node is not a container.
    const Node* at(size_t index) const noexcept { return index < size() ? m_value.children + index : nullptr; }

    // Members of an object carry their name; array elements and a document's root do not.
    bool hasName() const noexcept { return m_hasName; }
    std::string_view name() const noexcept { return std::string_view(m_name, m_nameLength); }

    // The last member with this name (the one that wins when names repeat); nullptr when absent.
    const Node* find(std::string_view name) const noexcept;

private:
    friend class Parser;

    bool isContainer() const noexcept { return m_kind == NodeKind::Array || m_kind == NodeKind::Object; }

    const char* m_name = nullptr;
    uint32_t m_nameLength = 0;
    uint32_t m_length = 0; // string bytes or child count
    union {
        double number;
        const char* string;
        const Node* children;
        bool boolean;
    } m_value { .number = 0.0 };
    NodeKind m_kind = NodeKind::Null;
    bool m_hasName = false;
};

} // namespace qh::json
