#pragma once

#include "engine/LmMessage.h"
#include "engine/LmNewsFeed.h"
#include "platform/core/Object.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qh {

class ContentReader;
class Dictionary;
class SavedRecord;
namespace json {
class Node;
}

// One character: the profile and message list of its scenario file, and its progress on the two
// channels (wall and private messages) with event counters and delivered private entries.
class LmAvatar final : public Object {
public:
    // Builds the character from the parsed scenario file (its root object).
    LmAvatar(const json::Node& root, ContentReader& reader);

    // First message in file order with this id; nullptr when none (ids of -1 are never found).
    LmMessage* getMessage(int32_t idx) const;
    // First message in file order whose label equals label byte for byte; nullptr when none.
    LmMessage* getMessageByLabel(std::string_view label) const;
    // Every message, in file order, whose "hintid" equals group.
    std::vector<RefPtr<LmMessage>> findHintMessage(std::string_view group) const;
    // 1 for cidx 100..199, 2 for 200..299, 3 for 300..399, otherwise 0.
    int getAvatarType() const;
    // flag is one of the three open-condition slots.
    bool isExistFlag(int32_t flag) const;

    // The character save dictionary, keys in their fixed order.
    void makeSaveData(Dictionary& out) const;
    // Appends the text of that dictionary, as the dictionary text format would write it.
    void appendSaveText(std::string& out) const;
    // Restores the progress fields and appends the saved private entries; absent keys keep
    // the current values.
    void loadData(const Dictionary& saved);
    // The same, read straight from the save file's parsed object.
    void loadData(const json::Node& saved);

    // Whether the saved fields and the private entries are as they were at markSaved(), given
    // the entries marked as changed since (LmNewsFeed::takeMarked()); the version the character
    // file was saved under then, 0 when it was not (or the save failed).
    bool savedFieldsUnchanged(const std::vector<RefPtr<LmNewsFeed>>& marked) const;
    void markSaved(uint64_t version) const;
    uint64_t savedVersion() const { return m_saved.version; }
    void forgetSaved() const { m_saved.version = 0; }

    // The newest delivered private entry, or nullptr.
    LmNewsFeed* latestEntry() const { return newsfeed.empty() ? nullptr : newsfeed.back().get(); }

    int32_t wparam = 0;
    int32_t mparam = 0;
    int32_t lastmsgid = -1;
    int32_t nextmsgid = -1;
    int32_t nextposttime = 0;
    int32_t lastposttime = 0;
    int32_t lastwallid = -1;
    int32_t nextwallid = -1;
    int32_t nextwalltime = 0;
    bool pending = true;
    bool isFriend = false;
    std::vector<RefPtr<LmNewsFeed>> newsfeed;
    std::string name;
    std::string age;
    std::string proficon;
    std::string profinfo;
    std::string profile;
    std::string sex;
    std::string scenario;
    int32_t rarity = 1;
    int32_t cidx = 0;
    std::string extraparam1;
    std::string messageBg;
    std::string profileBg;
    std::vector<RefPtr<LmMessage>> messages;
    int32_t chf = 1;
    std::array<int32_t, 3> fg {};
    bool isNew = true;

private:
    struct SavedState {
        bool pending = false;
        bool isNew = false;
        std::array<int32_t, 9> numbers {};
        std::vector<const LmNewsFeed*> entries;
        uint64_t version = 0;
    };
    std::array<int32_t, 9> savedNumbers() const
    {
        return { wparam, mparam, lastmsgid, nextmsgid, nextposttime, lastposttime, lastwallid, nextwallid, nextwalltime };
    }
    void loadRecord(const SavedRecord& saved);

    mutable SavedState m_saved;

    // Ids are usually 0..n-1: a table by id, with a map for ids that do not fit it.
    std::vector<int32_t> m_positionById;
    std::unordered_map<int32_t, size_t> m_byIdx;
    std::unordered_map<std::string_view, size_t> m_byLabel;
    int32_t m_firstUnlabelled = -1;
};

} // namespace qh
