#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

namespace qh::storycheck {

// The content model as a writer sees it: every key the engine reads, plus which keys were present,
// because several rules depend on presence rather than value.

struct ReplyOption {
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
    Profile profile;
    std::vector<Message> messages;

    // First message in file order with this id or label, as the engine's lookups find them.
    const Message* byIdx(int idx) const;
    const Message* byLabel(const std::string& label) const;
    std::vector<const Message*> hintGroup(const std::string& group) const;
    int avatarType() const;
};

struct Story {
    std::string scenarioListFile;
    std::vector<Character> characters;

    const Character* character(const std::string& id) const;
    size_t messageCount() const;
};

} // namespace qh::storycheck
