// Feeds arbitrary bytes to the JSON reader: it must never crash, read out of bounds or hang,
// and what it builds must be consistent with the text it was given.
#include "platform/json/Document.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

using namespace qh::json;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

size_t walk(const Node& node, std::string_view text, size_t depth)
{
    check(depth <= 512);
    size_t bytes = 0;
    if (node.hasName())
        bytes += node.name().size();
    switch (node.kind()) {
    case NodeKind::String: {
        std::string_view value = node.stringValue();
        // Unescaping never grows a string, so no string is longer than the text.
        check(value.size() <= text.size());
        if (!value.empty())
            bytes += static_cast<unsigned char>(value.front()) + static_cast<unsigned char>(value.back());
        break;
    }
    case NodeKind::Number:
        check(node.numberValue() == node.numberValue());
        break;
    case NodeKind::Array:
    case NodeKind::Object:
        for (const Node& child : node.children()) {
            check(child.hasName() == node.isObject());
            bytes += walk(child, text, depth + 1);
        }
        if (node.size())
            check(node.at(node.size() - 1) && !node.at(node.size()));
        break;
    case NodeKind::Null:
    case NodeKind::Bool:
        check(node.children().empty());
        break;
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Document document = Document::parse(text);
    if (!document.ok()) {
        check(document.error()->offset <= size);
        check(document.error()->message && document.error()->message[0]);
        check(document.root().isNull());
        return 0;
    }
    check(size > 0);
    volatile size_t sink = walk(document.root(), text, 0);
    (void)sink;
    return 0;
}
