/*
 * Takes one reading of what the characters have armed on their wall and message channels. The
 * constructor walks the engine's avatars and records an entry per armed channel, with its gate
 * tested at that moment; nextDue() then picks the earliest due time among those that can arrive.
 * Later changes in the engine do not show here, so a new object is needed after them.
 */
#include "ArmedEntries.h"

#include "engine/LabelFlags.h"
#include "engine/LmSenario.h"

#include <algorithm>

namespace qh::story {

namespace {

// The label-flag gate as the engine applies it when it delivers.
bool gateOpen(const LmMessage& message)
{
    const auto& slots = message.lfg();
    // A slot of 0 is empty: with slots {0, 0} mode 2 is open and mode 1 is closed.
    if (message.lfgcon() == 2)
        return std::all_of(slots.begin(), slots.end(), [](int32_t flag) { return flag == 0 || LabelFlags::isSet(flag); });
    if (message.lfgcon() == 1)
        return std::any_of(slots.begin(), slots.end(), [](int32_t flag) { return flag != 0 && LabelFlags::isSet(flag); });
    return true;
}

} // namespace

ArmedEntries::ArmedEntries(const LmSenario& engine)
{
    for (const auto& avatar : engine.avatarList()) {
        const LmAvatar& a = *avatar;
        // The engine's check passes over characters whose story has not started.
        if (a.pending && a.nextmsgid != 0 && a.nextwallid != 0)
            continue;
        auto add = [&](bool wall, int32_t next, int32_t last, int32_t due) {
            if (next == -1 || next == last)
                return;
            const LmMessage* message = a.getMessage(next);
            m_entries.push_back({ a.scenario, wall, next, due, message && gateOpen(*message) });
        };
        add(true, a.nextwallid, a.lastwallid, a.nextwalltime);
        add(false, a.nextmsgid, a.lastmsgid, a.nextposttime);
    }
}

std::optional<int32_t> ArmedEntries::nextDue() const
{
    std::optional<int32_t> due;
    for (const auto& entry : m_entries) {
        if (entry.canArrive && (!due || entry.due < *due))
            due = entry.due;
    }
    return due;
}

} // namespace qh::story
