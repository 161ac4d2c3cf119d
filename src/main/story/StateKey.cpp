#include "StateKey.h"

#include "engine/LmSenario.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <tuple>
#include <vector>

namespace qh::story {

namespace {

void put(std::string& bytes, int32_t value)
{
    char raw[sizeof value];
    std::memcpy(raw, &value, sizeof value);
    bytes.append(raw, sizeof value);
}

// A channel's due time as it matters to the future: how long until it is due (0 when overdue),
// or 0 when nothing is armed. A character not started yet keeps its start delay as it is.
int32_t dueFromNow(int32_t next, int32_t last, int32_t due, int32_t now, bool unstarted)
{
    if (unstarted)
        return due;
    if (next == -1 || next == last)
        return 0;
    return std::max<int32_t>(0, static_cast<int32_t>(std::clamp<long long>(static_cast<long long>(due) - now, 0, INT32_MAX)));
}

uint64_t mix(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

// Two independent 64-bit hashes of the bytes: with millions of states a collision stays out of reach.
StateKey::Hash hashOf(const std::string& bytes)
{
    uint64_t a = 0x9e3779b97f4a7c15ULL ^ bytes.size(), b = 0xc2b2ae3d27d4eb4fULL + bytes.size();
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes.data() + i, 8);
        a = mix(a ^ word) + 0x165667b19e3779f9ULL;
        b = mix(b + word * 0x27d4eb2f165667c5ULL) ^ (b >> 29);
    }
    uint64_t tail = 0;
    std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
    return { mix(a ^ tail), mix(b + tail + 1) };
}

// How the explorer treats an open post: 'P' left for good, 'D' left for now, 0 neither.
char leftAs(std::string_view left, const LmNewsFeed& entry)
{
    if (left.empty())
        return 0;
    std::string name = ":" + entry.aid + ":" + std::to_string(entry.idx) + "|";
    for (char kind : { 'P', 'D' }) {
        if (left.find(kind + name) != std::string_view::npos)
            return kind;
    }
    return 0;
}

} // namespace

bool StateKey::hasEventGate(size_t character, const LmAvatar& avatar)
{
    if (m_gated.size() <= character)
        m_gated.resize(character + 1, -1);
    if (m_gated[character] < 0)
        m_gated[character] = std::any_of(avatar.messages.begin(), avatar.messages.end(), [](const auto& m) { return m->hasEvent; }) ? 1 : 0;
    return m_gated[character] == 1;
}

const std::string& StateKey::hintIds(const LmSenario& engine, size_t character, const LmMessage& message)
{
    auto it = m_hintIds.find(&message);
    if (it != m_hintIds.end())
        return it->second;
    std::string ids;
    for (const auto& hint : engine.avatarList()[character]->findHintMessage(message.hint()))
        put(ids, hint->idx);
    return m_hintIds.emplace(&message, std::move(ids)).first->second;
}

StateKey::Hash StateKey::of(const LmSenario& engine, int32_t now, std::string_view left)
{
    std::string& bytes = m_bytes;
    bytes.clear();
    const auto& avatars = engine.avatarList();
    // Due times from now, two per character; by their order alone when the key is coarse.
    m_dues.clear();
    for (const auto& avatar : avatars) {
        const LmAvatar& a = *avatar;
        const bool unstarted = a.pending && a.nextmsgid == -1 && a.nextwallid == -1;
        m_dues.push_back(dueFromNow(a.nextwallid, a.lastwallid, a.nextwalltime, now, unstarted));
        m_dues.push_back(dueFromNow(a.nextmsgid, a.lastmsgid, a.nextposttime, now, unstarted));
        if (unstarted) {
            // A start delay, not a due time: it keeps its value in either kind of key.
            m_dues[m_dues.size() - 2] = -1 - m_dues[m_dues.size() - 2];
            m_dues.back() = -1 - m_dues.back();
        }
    }
    if (m_time == Time::Order) {
        m_ranks.clear();
        std::copy_if(m_dues.begin(), m_dues.end(), std::back_inserter(m_ranks), [](int32_t due) { return due > 0; });
        std::sort(m_ranks.begin(), m_ranks.end());
        m_ranks.erase(std::unique(m_ranks.begin(), m_ranks.end()), m_ranks.end());
        for (auto& due : m_dues) {
            if (due > 0)
                due = 1 + static_cast<int32_t>(std::lower_bound(m_ranks.begin(), m_ranks.end(), due) - m_ranks.begin());
        }
    }
    for (size_t i = 0; i < avatars.size(); ++i) {
        const LmAvatar& a = *avatars[i];
        bytes += static_cast<char>((a.pending ? 1 : 0) | (a.isFriend ? 2 : 0));
        // An idle wall channel is idle whether its next id was cleared or equals the last one;
        // only the open-condition check of a character not yet a friend tells them apart.
        const bool wallIdle = a.nextwallid == -1 || a.nextwallid == a.lastwallid;
        const int32_t nextWall = a.isFriend && wallIdle ? -3 : a.nextwallid;
        // Event counters decide only the character's own event gates; without any they change
        // nothing to come (the texts that show them are filled in at delivery).
        const bool counted = hasEventGate(i, a);
        for (int32_t value : { counted ? a.wparam : 0, counted ? a.mparam : 0, a.lastwallid, nextWall, m_dues[2 * i], a.lastmsgid, a.nextmsgid, m_dues[2 * i + 1] })
            put(bytes, value);
        const LmNewsFeed* newest = a.latestEntry();
        if (!newest) {
            put(bytes, -2);
            continue;
        }
        put(bytes, newest->idx);
        put(bytes, (newest->isAnswered ? 1 : 0) | static_cast<int32_t>(newest->inputs().size() << 1));
        // The next chat hint follows the newest hint message of the group that was sent.
        const LmMessage* message = a.getMessage(newest->idx);
        if (message && !message->hint().empty()) {
            const std::string& ids = hintIds(engine, i, *message);
            int32_t sent = -1;
            for (auto it = a.newsfeed.rbegin(); it != a.newsfeed.rend() && sent == -1; ++it) {
                for (size_t at = 0; at + 4 <= ids.size(); at += 4) {
                    int32_t id = 0;
                    std::memcpy(&id, ids.data() + at, 4);
                    if (id == (*it)->idx) {
                        sent = id;
                        break;
                    }
                }
            }
            put(bytes, sent);
        }
    }
    // Open wall posts, in an order that does not depend on the wall's.
    std::vector<std::tuple<std::string_view, int32_t, int32_t, int32_t, char>> open;
    for (const auto& entry : _newsfeeds_) {
        const char how = entry->isAnswered ? 0 : leftAs(left, *entry);
        if (entry->isAnswered || how == 'P')
            continue;
        LmAvatar* avatar = engine.getAvatar(entry->aid);
        const LmMessage* message = avatar ? avatar->getMessage(entry->idx) : nullptr;
        if (!message || (!message->hasSelect() && message->wait > 0))
            continue;
        open.emplace_back(entry->aid, entry->idx, static_cast<int32_t>(entry->inputs().size()), entry->hintNum, how);
    }
    std::sort(open.begin(), open.end());
    for (const auto& [aid, idx, tries, hints, how] : open) {
        bytes.append(aid);
        bytes += '\0';
        put(bytes, idx);
        put(bytes, tries);
        put(bytes, hints);
        bytes += how;
    }
    bytes += '|';
    for (int flag = 0; flag < kLabelFlagCount; flag += 8) {
        unsigned char bits = 0;
        for (int bit = 0; bit < 8 && flag + bit < kLabelFlagCount; ++bit)
            bits |= static_cast<unsigned char>((_lfg_[flag + bit] ? 1 : 0) << bit);
        bytes += static_cast<char>(bits);
    }
    return hashOf(bytes);
}

} // namespace qh::story
