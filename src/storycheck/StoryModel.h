#pragma once

#include "SourceText.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qh::storycheck {

// The content model as a writer sees it: every key the engine reads, plus which keys were present,
// because several rules depend on presence rather than value, and where each object and member
// is in its file.

// Where an object and its members are: the object's opening brace, each member's key and value.
struct Place {
    SourcePos at;
    std::map<std::string, std::pair<SourcePos, SourcePos>, std::less<>> members;

    // The member's key, or the object when the member is absent.
    SourcePos key(std::string_view name) const;
    // The member's value, or its key.
    SourcePos value(std::string_view name) const;
};

struct ReplyOption {
    Place place;
    std::string reply;
    std::string disprep;
    int point = 0;
    std::string pointTarget;
    int time = 0;
    std::string label;
    bool hasLabel2 = false;
    std::string label2;
    bool hasTime2 = false;
    int time2 = 0;
};

struct CrowdComment {
    std::string commenter;
    std::string text;
    int delay = 0;
    int kind = 0;
    int extra = 0;
    size_t position = 0; // index in the message's "gaya" list
    SourcePos pos;
};

enum class Counter { Wall, Message, Sum };

struct EventGate {
    std::string counterName;
    std::string comparison;
    Counter counter = Counter::Sum;
    bool atLeast = false;
    int value = 0;
};

struct Message {
    Place place;
    size_t position = 0; // index in "body"
    int idx = -1;
    bool hasIdx = false;
    std::string text;
    std::string label;
    int labelno = 0;
    std::string photo;
    std::string photoinfo;
    bool wall = false;
    bool end = false;
    bool stop = false;
    int wait = 0;
    bool hasEvent = false;
    EventGate event;
    bool hasSelect = false;
    std::vector<ReplyOption> select;
    std::string nextto;
    std::string friendId;
    int dinputcon = 0;
    int dinputnum = 0;
    bool hasDinput = false;
    std::vector<std::string> dinput;
    std::string dilabel;
    std::string dilabel2;
    int dintime = 0;
    bool hasGaya = false;
    std::vector<CrowdComment> gaya;
    bool hasLike = false;
    std::vector<int> like;
    int lfgcon = 0;
    std::array<int, 3> lfg{};
    int read = 0;
    int readlabel = 0;
    bool hasChkids = false;
    std::vector<std::string> chkids;
    std::string sharetext;
    std::string hint;
    std::string hintid;
    std::string dLabel;
    std::string dName;
    std::string dIcon;
    int ePoint = 0;
    std::string ePointTarget;
    int tprogress = 0;

    // Keys given but ignored by the engine because a companion key is missing.
    bool hasDilabelKeys = false;
    bool hasEPointTargetKey = false;

    bool isInvisible() const { return text.empty() && photo.empty() && (wait > 0 || end); }
    // The engine stops the automatic chain here and waits for the player (or for nothing).
    bool haltsChain() const
    {
        return wait < 1 && (end || stop || hasSelect || !dinput.empty() || dinputcon > 2);
    }
};

struct Profile {
    Place place;
    std::string name;
    std::string age;
    std::string proficon;
    std::string profinfo;
    std::string profile;
    std::string sex;
    std::string scenario;
    int rarity = 1;
    int cidx = 0;
    std::string extraparam1;
    std::string messageBg;
    std::string profileBg;
    int wait = 0;
    int chf = 1;
    std::array<int, 3> fg{};
};

struct Character {
    std::string id;   // as listed in the scenario list
    std::string file; // content-relative path of its scenario file
    SourcePos listPos; // its entry in the scenario list
    Profile profile;
    std::vector<Message> messages;

    // First message in file order with this id or label, as the engine's lookups find them.
    const Message* byIdx(int idx) const;
    const Message* byLabel(const std::string& label) const;
    // The label a writer most likely meant by one no message has ("rigth" for "right").
    std::optional<std::string> closestLabel(const std::string& label) const;
    // Where a jump lands as the writer meant it: the label's message, or the closest label's when
    // the label is misspelt, so that one typo is reported once and not again as lost messages.
    const Message* intendedTarget(const std::string& label) const;
    std::vector<const Message*> hintGroup(const std::string& group) const;
    // The hint group as the writer meant it: the closest group name when this one has no members.
    std::vector<const Message*> intendedHintGroup(const std::string& group) const;
    int avatarType() const;
};

// A listed character whose scenario file is missing or cannot be used. It is reported once; its
// id still counts as known, so references to it are not reported again.
struct UnusableCharacter {
    std::string id;
    std::string file;
};

struct Story {
    std::string scenarioListFile;
    std::vector<Character> characters;
    std::vector<UnusableCharacter> unusable;
    // Ids of scenario files that exist but are not in the scenario list.
    std::vector<std::string> unlisted;

    const Character* character(const std::string& id) const;
    // The character the scenario list names with id, whatever its "scenario" says.
    const Character* listedAs(const std::string& id) const;
    bool isUnusable(const std::string& id) const;
    // A character id that names something the writer has written, listed or not.
    bool isWritten(const std::string& id) const;
    std::vector<std::string> knownIds() const;
    std::optional<std::string> closestId(const std::string& id) const;
    // The character an id names as the writer meant it (see Character::intendedTarget).
    const Character* intendedCharacter(const std::string& id) const;
    size_t messageCount() const;
    // Every listed character could be read, so conclusions about the whole story hold.
    bool complete() const { return unusable.empty(); }
};

} // namespace qh::storycheck
