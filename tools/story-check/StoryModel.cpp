/*
 * Linear searches over the loaded messages and characters; results point into the model's own
 * vectors, so they hold only until those vectors change.
 */
#include "StoryModel.h"

namespace qh::storycheck {

const Message* Character::byIdx(int idx) const
{
    // A message without an idx keeps the default -1, so a search for -1 would otherwise return
    // such a message.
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

std::vector<const Message*> Character::hintGroup(const std::string& group) const
{
    std::vector<const Message*> members;
    for (const Message& m : messages) {
        if (m.hintid == group)
            members.push_back(&m);
    }
    return members;
}

int Character::avatarType() const
{
    // Both ends of a range count: cidx 199 gives 1, 200 gives 2, and 0 or 400 gives 0.
    int c = profile.cidx;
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

size_t Story::messageCount() const
{
    size_t n = 0;
    for (const Character& c : characters)
        n += c.messages.size();
    return n;
}

} // namespace qh::storycheck
