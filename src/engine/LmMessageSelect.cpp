/*
 * Fills one reply option by looking up its keys in a JSON object, and counts the lines of its
 * reply text.
 */
#include "engine/LmMessageSelect.h"

#include "engine/ContentReader.h"
#include "engine/CountString.h"

namespace qh {

LmMessageSelect::LmMessageSelect(const json::Node& node, ContentReader& reader)
{
    if (!node.isObject()) {
        reader.countProblem();
        return;
    }
    reply = reader.text(node.find("reply"));
    disprep = reader.text(node.find("disprep"));
    point = reader.intValue(node.find("point"), 0);
    time = reader.intValue(node.find("time"), 0);
    label = reader.text(node.find("label"));
    // Without a usable "label2", "time2" is not read either and time2 stays 0.
    if (const json::Node* second = node.find("label2"); second && !second->isNull()) {
        label2 = reader.text(second);
        time2 = reader.intValue(node.find("time2"), 0);
    }
    // An option worth 0 points keeps an empty point_target.
    if (point != 0)
        point_target = reader.text(node.find("point_target"));
}

} // namespace qh

namespace qh {

int32_t LmMessageSelect::lineCount() const
{
    return countString(reply, 0, "\n");
}

} // namespace qh
