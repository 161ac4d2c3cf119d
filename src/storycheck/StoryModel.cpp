/*
 * Lookups over a loaded story: source positions of members, messages by idx, label or hint group,
 * and characters by id. The exact lookups scan the vectors in file order and give the first match
 * or null; the intended ones try the exact name first and then the closest spelling. The message
 * and character pointers they return point into the vectors of the Character or Story, so they
 * hold only while those vectors stay unchanged.
 */
#include "StoryModel.h"

#include "Suggestion.h"

#include <algorithm>

namespace qh::storycheck {

SourcePos Place::key(std::string_view name) const
{
    auto it = members.find(name);
    // A member recorded without a known position is treated like an absent one. value() falls back
    // to key(), and key() to the object's opening brace.
    return it != members.end() && it->second.first.known() ? it->second.first : at;
}

SourcePos Place::value(std::string_view name) const
{
    auto it = members.find(name);
    return it != members.end() && it->second.second.known() ? it->second.second : key(name);
}

const Message* Character::byIdx(int idx) const
{
    // -1 marks a message without an idx, so a search for it would otherwise find the first message
    // that has none.
    if (idx == -1)
        return nullptr;
    for (const Message& m : messages) {
        if (m.idx == idx)
            return &m;
    }
    return nullptr;
}

const Message* Character::byLabel(const std::string& label) const
{
    for (const Message& m : messages) {
        if (m.label == label)
            return &m;
    }
    return nullptr;
}

std::optional<std::string> Character::closestLabel(const std::string& label) const
{
    std::vector<std::string> labels;
    for (const Message& m : messages) {
        if (!m.label.empty())
            labels.push_back(m.label);
    }
    return closestMatch(label, labels);
}

const Message* Character::intendedTarget(const std::string& label) const
{
    if (label.empty())
        return nullptr;
    if (const Message* m = byLabel(label))
        return m;
    std::optional<std::string> guess = closestLabel(label);
    return guess ? byLabel(*guess) : nullptr;
}

std::vector<const Message*> Character::hintGroup(const std::string& group) const
{
    std::vector<const Message*> members;
    for (const Message& m : messages) {
        // An empty group name matches the messages that have no hintid, so test for it before the
        // call, as checkChatHints does.
        if (m.hintid == group)
            members.push_back(&m);
    }
    return members;
}

std::vector<const Message*> Character::intendedHintGroup(const std::string& group) const
{
    std::vector<const Message*> members = hintGroup(group);
    if (!members.empty())
        return members;
    std::vector<std::string> groups;
    for (const Message& m : messages) {
        if (!m.hintid.empty())
            groups.push_back(m.hintid);
    }
    std::optional<std::string> guess = closestMatch(group, groups);
    return guess ? hintGroup(*guess) : members;
}

int Character::avatarType() const
{
    int c = profile.cidx;
    // The hundreds digit of cidx selects the type: 250 gives 2, while 99 and 400 give 0.
    if (c >= 100 && c <= 199)
        return 1;
    if (c >= 200 && c <= 299)
        return 2;
    if (c >= 300 && c <= 399)
        return 3;
    return 0;
}

const Character* Story::character(const std::string& id) const
{
    for (const Character& c : characters) {
        if (c.profile.scenario == id)
            return &c;
    }
    return nullptr;
}

const Character* Story::listedAs(const std::string& id) const
{
    for (const Character& c : characters) {
        if (c.id == id)
            return &c;
    }
    return nullptr;
}

bool Story::isUnusable(const std::string& id) const
{
    return std::any_of(unusable.begin(), unusable.end(), [&](const UnusableCharacter& u) { return u.id == id; });
}

bool Story::isWritten(const std::string& id) const
{
    return character(id) || isUnusable(id) || std::find(unlisted.begin(), unlisted.end(), id) != unlisted.end();
}

std::vector<std::string> Story::knownIds() const
{
    std::vector<std::string> ids;
    // Uses "scenario" and not the listed id, because character() compares with "scenario" when
    // intendedCharacter looks the guess up.
    for (const Character& c : characters)
        ids.push_back(c.profile.scenario);
    for (const UnusableCharacter& u : unusable)
        ids.push_back(u.id);
    ids.insert(ids.end(), unlisted.begin(), unlisted.end());
    return ids;
}

std::optional<std::string> Story::closestId(const std::string& id) const
{
    return closestMatch(id, knownIds());
}

const Character* Story::intendedCharacter(const std::string& id) const
{
    if (const Character* c = character(id))
        return c;
    if (const Character* c = listedAs(id))
        return c;
    std::optional<std::string> guess = closestId(id);
    // A guess that names an unusable or unlisted character gives null, since only loaded
    // characters can be returned.
    return guess ? character(*guess) : nullptr;
}

size_t Story::messageCount() const
{
    size_t n = 0;
    for (const Character& c : characters)
        n += c.messages.size();
    return n;
}

} // namespace qh::storycheck
