#include "engine/LmMessageGaya.h"

#include "engine/ContentReader.h"
#include "engine/CountString.h"

namespace qh {

LmMessageGaya::LmMessageGaya(const json::Node& node, ContentReader& reader)
{
    // Fewer than four elements is a content error: the missing ones read as "" and 0.
    if (node.size() < 4)
        reader.countProblem();
    commenter = reader.text(node.at(0));
    text = reader.text(node.at(1));
    delay = reader.intValue(node.at(2), 0);
    kind = reader.intValue(node.at(3), 0);
    extra = node.size() >= 5 ? reader.intValue(node.at(4), 0) : 0;
}

int32_t LmMessageGaya::lineCount() const
{
    return countString(text, 0, "\n");
}

} // namespace qh
