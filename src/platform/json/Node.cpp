/*
 * Finds object members by name with a linear scan.
 */
#include "platform/json/Node.h"

namespace qh::json {

const Node* Node::find(std::string_view name) const noexcept
{
    if (m_kind != NodeKind::Object)
        return nullptr;
    // Backwards, so the later of two equal names is met first.
    for (size_t i = m_length; i-- > 0;) {
        if (m_value.children[i].name() == name)
            return m_value.children + i;
    }
    return nullptr;
}

} // namespace qh::json
