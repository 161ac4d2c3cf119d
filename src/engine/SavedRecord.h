#pragma once

// One saved record (a story entry or a character's progress) as read from a save file, whether
// the file was parsed into engine dictionaries or walked straight from the JSON reader's nodes.
// Both give the same values: a key is present unless absent or null, a repeated key keeps its
// last value, numbers are stored as text and anything that is not a number reads as 0.

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace qh {

class Dictionary;
class Object;
namespace json {
class Node;
}

struct SavedValue {
    enum class Kind : uint8_t { Absent, String, Number, Other };
    Kind kind = Kind::Absent;
    std::string_view text;
    double number = 0;

    bool present() const { return kind != Kind::Absent; }
    // "%d" values: the leading decimal integer of the text, saturated to int 32.
    int32_t asInt(int32_t fallback) const;
    // "%ld" times: read as a floating value and truncated toward zero.
    int32_t asTime(int32_t fallback) const;
    std::string_view asString(std::string_view fallback = {}) const;

    static SavedValue of(const Object* object);
    static SavedValue of(const json::Node& node);
};

class SavedRecord {
public:
    enum Key : uint8_t {
        Aid, Idx, Posttime, Like, Select, Selecttime, Readime, Dinput, As, Ta, Iptc, Wparam, Mparam, IsHintEnd, HintNum,
        Dispaid, Srt, Pending, New, Lastmsgid, Nextmsgid, Nextposttime, Lastposttime, Lastwallid, Nextwallid, Nextwalltime,
        Newsfeed, KeyCount
    };
    enum Indexed : uint8_t { Ipts, Iptt, Hintt, IndexedCount };

    static SavedRecord from(const Dictionary& dictionary);
    static SavedRecord from(const json::Node& object);

    const SavedValue& operator[](Key key) const { return m_values[key]; }
    // The value stored under the indexed key ("ipts" + index); absent when not stored.
    SavedValue indexed(Indexed kind, size_t index) const;
    // Distinct keys present: no count stored in a file can name more entries than this.
    size_t keyCount() const { return m_keyCount; }
    // The "newsfeed" list, when it is one, as dictionaries or as nodes (one of the two is set).
    const std::vector<const Dictionary*>& newsfeedDictionaries() const { return m_feedDictionaries; }
    const std::vector<const json::Node*>& newsfeedNodes() const { return m_feedNodes; }

private:
    // The key stored under, or -1 for indexed and unknown names.
    int store(std::string_view name, const SavedValue& value);
    // Indexed keys ("ipts0") and names the record does not read, which still count as keys.
    void storeOther(std::string_view name, const SavedValue& value);

    SavedValue m_values[KeyCount];
    std::vector<std::pair<size_t, SavedValue>> m_indexed[IndexedCount];
    std::vector<std::string_view> m_otherKeys;
    size_t m_keyCount = 0;
    std::vector<const Dictionary*> m_feedDictionaries;
    std::vector<const json::Node*> m_feedNodes;
};

} // namespace qh
