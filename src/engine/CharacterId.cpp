#include "engine/CharacterId.h"

#include <unordered_map>

namespace qh {

namespace {

// Every id in use by its text; an id leaves when its last holder does. Never destroyed, so that
// entries held by objects destroyed at exit can still let go of their ids.
std::unordered_map<std::string_view, void*>& table()
{
    static auto* ids = new std::unordered_map<std::string_view, void*>();
    return *ids;
}

} // namespace

CharacterId::CharacterId(std::string_view text)
{
    if (text.empty())
        return;
    auto& ids = table();
    auto found = ids.find(text);
    if (found != ids.end()) {
        m_shared = static_cast<Shared*>(found->second);
        ++m_shared->count;
        return;
    }
    m_shared = new Shared { std::string(text), 1 };
    ids.emplace(std::string_view(m_shared->text), m_shared);
}

void CharacterId::release() noexcept
{
    if (!m_shared || --m_shared->count > 0)
        return;
    table().erase(std::string_view(m_shared->text));
    delete m_shared;
    m_shared = nullptr;
}

const std::string& CharacterId::empty_() noexcept
{
    static const std::string empty;
    return empty;
}

size_t CharacterId::sharedCount()
{
    return table().size();
}

} // namespace qh
