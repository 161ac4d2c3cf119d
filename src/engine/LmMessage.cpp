#include "engine/LmMessage.h"

#include "app/DeviceAccess.h"
#include "app/SocialAccountManager.h"
#include "engine/ContentReader.h"
#include "engine/CountString.h"
#include "engine/KeyIndex.h"
#include "foundation/TextUtils.h"
#include "platform/core/Clock.h"
#include "platform/json/Node.h"

#include <cstdio>
#include <ctime>
#include <set>
#include <vector>

namespace qh {

namespace {

enum class Key {
    Idx, Message, Label, Labelno, Photo, Photoinfo, Wall, End, Stop, Wait, Event, Select, Nextto, Friend,
    Dinputcon, Dinputnum, Dinput, Dilabel, Dilabel2, Dintime, Gaya, Like, Lfgcon, Lfg, Read, Readlabel,
    Chkids, Sharetext, Hint, Hintid, DLabel, DName, DIcon, EPoint, EPointTarget, Tprogress, Unknown,
};

struct KeyName {
    std::string_view name;
    Key key;
};

constexpr KeyName kKeys[] = {
    { "idx", Key::Idx }, { "message", Key::Message }, { "label", Key::Label }, { "labelno", Key::Labelno },
    { "photo", Key::Photo }, { "photoinfo", Key::Photoinfo }, { "wall", Key::Wall }, { "end", Key::End },
    { "stop", Key::Stop }, { "wait", Key::Wait }, { "event", Key::Event }, { "select", Key::Select },
    { "nextto", Key::Nextto }, { "friend", Key::Friend }, { "dinputcon", Key::Dinputcon },
    { "dinputnum", Key::Dinputnum }, { "dinput", Key::Dinput }, { "dilabel", Key::Dilabel },
    { "dilabel2", Key::Dilabel2 }, { "dintime", Key::Dintime }, { "gaya", Key::Gaya }, { "like", Key::Like },
    { "lfgcon", Key::Lfgcon }, { "lfg", Key::Lfg }, { "read", Key::Read }, { "readlabel", Key::Readlabel },
    { "chkids", Key::Chkids }, { "sharetext", Key::Sharetext }, { "hint", Key::Hint }, { "hintid", Key::Hintid },
    { "d_label", Key::DLabel }, { "d_name", Key::DName }, { "d_icon", Key::DIcon }, { "e_point", Key::EPoint },
    { "e_point_target", Key::EPointTarget }, { "tprogress", Key::Tprogress },
};

Key keyFor(std::string_view name)
{
    static const KeyIndex index = [] {
        std::vector<std::string_view> names;
        for (const auto& entry : kKeys)
            names.push_back(entry.name);
        return KeyIndex(names);
    }();
    int found = index.find(name);
    return found < 0 ? Key::Unknown : kKeys[found].key;
}

void lowerAscii(std::string& text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
}

// The leading decimal number of text, as the C library reads it, saturated instead of overflowing.
long long leadingNumber(std::string_view text)
{
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        if (value < 1000000000000LL)
            value = value * 10 + (c - '0');
    }
    return value;
}

void readFlagSlots(const json::Node* array, std::array<int32_t, 3>& slots, ContentReader& reader)
{
    slots = {};
    if (!array)
        return;
    for (size_t i = 0; i < slots.size() && i < array->size(); ++i)
        slots[i] = reader.intValue(array->at(i), 0);
}

} // namespace

LmMessage::LmMessage(const json::Node& node, ContentReader& reader)
    : m_pool(reader.pool())
{
    if (!node.isObject()) {
        reader.countProblem();
        lineCount = countString(message, 0, "\n");
        return;
    }
    if (!readMembers(node, reader)) {
        dilabel = {};
        dilabel2 = {};
        dintime = 0;
    }
    if (e_point == 0)
        e_point_target = {};
    lineCount = countString(message, 0, "\n");
}

bool LmMessage::readMembers(const json::Node& node, ContentReader& reader)
{
    // One pass over the members; a repeated name is read again, so the last one wins.
    bool hasAnswers = false;
    for (const json::Node& value : node.children()) {
        switch (keyFor(value.name())) {
        case Key::Idx: idx = reader.intValue(&value, -1); break;
        case Key::Message: message = reader.text(&value); break;
        case Key::Label: label = reader.text(&value); break;
        case Key::Labelno: labelno = reader.intValue(&value, 0); break;
        case Key::Photo: photo = reader.text(&value); break;
        case Key::Photoinfo: photoinfo = reader.text(&value); break;
        // Presence flags: the value does not matter ("wall": false is still a wall post); a null
        // member is dropped like everywhere else.
        case Key::Wall: wall = !value.isNull(); break;
        case Key::End: end = !value.isNull(); break;
        case Key::Stop: stop = !value.isNull(); break;
        case Key::Wait: wait = reader.intValue(&value, 0); break;
        case Key::Event:
            if (const json::Node* gate = reader.arrayNode(&value)) {
                if (gate->size() < 3)
                    reader.countProblem();
                hasEvent = true;
                std::string_view counter = reader.text(gate->at(0));
                eventParam = counter == "mparam" ? EventMessage : counter == "wparam" ? EventWall : EventBoth;
                eventAtLeast = reader.text(gate->at(1)) == "gt";
                eventValue = reader.intValue(gate->at(2), 0);
            }
            break;
        case Key::Select:
            if (const json::Node* options = reader.arrayNode(&value)) {
                select.emplace();
                select->reserve(options->size());
                for (const json::Node& option : options->children())
                    select->push_back(makeRef<LmMessageSelect>(option, reader));
            }
            break;
        case Key::Nextto: nextto = reader.text(&value); break;
        case Key::Friend: friendAid = reader.text(&value); break;
        case Key::Dinputcon: dinputcon = reader.intValue(&value, 0); break;
        case Key::Dinputnum: dinputnum = reader.intValue(&value, 0); break;
        case Key::Dinput:
            hasAnswers = value.isArray();
            dinput.clear();
            if (const json::Node* answers = reader.arrayNode(&value)) {
                dinput.reserve(answers->size());
                for (const json::Node& answer : answers->children())
                    dinput.push_back(reader.text(&answer));
            }
            break;
        case Key::Dilabel: dilabel = reader.text(&value); break;
        case Key::Dilabel2: dilabel2 = reader.text(&value); break;
        case Key::Dintime: dintime = reader.intValue(&value, 0); break;
        case Key::Gaya:
            if (const json::Node* comments = reader.arrayNode(&value)) {
                gaya.emplace();
                gaya->reserve(comments->size());
                for (const json::Node& comment : comments->children()) {
                    if (!comment.isArray()) {
                        reader.countProblem();
                        continue;
                    }
                    gaya->push_back(makeRef<LmMessageGaya>(comment, reader));
                }
            }
            break;
        case Key::Like:
            if (const json::Node* like = reader.arrayNode(&value)) {
                if (like->size() < 4)
                    reader.countProblem();
                hasLike = true;
                likeA = reader.intValue(like->at(0), 0);
                likeB = reader.intValue(like->at(1), 0);
                likeSpan = reader.intValue(like->at(2), 0) - likeB;
                likeD = reader.intValue(like->at(3), 0);
            }
            break;
        case Key::Lfgcon: lfgcon = reader.intValue(&value, 0); break;
        case Key::Lfg: readFlagSlots(reader.arrayNode(&value), lfg, reader); break;
        case Key::Read: read = reader.intValue(&value, 0); break;
        case Key::Readlabel: readlabel = reader.intValue(&value, 0); break;
        case Key::Chkids:
            if (const json::Node* ids = reader.arrayNode(&value)) {
                chkids.emplace();
                for (const json::Node& id : ids->children()) {
                    if (id.isString())
                        chkids->push_back(reader.pool()->store(id.stringValue()));
                    else
                        reader.countProblem();
                }
            }
            break;
        case Key::Sharetext: sharetext = reader.text(&value); break;
        case Key::Hint: hint = reader.text(&value); break;
        case Key::Hintid: hintid = reader.text(&value); break;
        case Key::DLabel: d_label = reader.text(&value); break;
        case Key::DName: d_name = reader.text(&value); break;
        case Key::DIcon: d_icon = reader.text(&value); break;
        case Key::EPoint: e_point = reader.intValue(&value, 0); break;
        case Key::EPointTarget: e_point_target = reader.text(&value); break;
        case Key::Tprogress: tprogress = reader.intValue(&value, 0); break;
        case Key::Unknown: break;
        }
    }
    return hasAnswers;
}

bool LmMessage::isInvisible() const
{
    return message.empty() && photo.empty() && (wait > 0 || end);
}

bool LmMessage::checkSuccess(std::string_view text) const
{
    if (dinputcon == 3) {
        time_t now = Clock::current().now();
        struct tm local {};
        localtime_r(&now, &local);
        long long today = 10000LL + (local.tm_mon + 1) * 100 + local.tm_mday;
        std::string typed = "1";
        typed.append(text);
        return leadingNumber(typed) == today;
    }

    std::string typed(text);
    lowerAscii(typed);
    if (dinputcon == 2) {
        for (const auto& answer : dinput) {
            if (answer.empty())
                continue;
            std::string accepted(answer);
            lowerAscii(accepted);
            if (accepted == typed)
                return true;
        }
        return false;
    }

    // An accepted text that normalises to nothing (or a platform without the conversion, which
    // answers "") never matches; otherwise every answer would be right.
    std::string normalized = DeviceAccess::convertWord(typed);
    if (dinputcon == 4) {
        std::string name = DeviceAccess::convertWord(getStringInLength(SocialAccountManager::getSocialName(), 0, 15));
        if (!name.empty() && name == normalized)
            return true;
    }
    for (const auto& answer : dinput) {
        if (answer.empty())
            continue;
        std::string accepted(answer);
        lowerAscii(accepted);
        accepted = DeviceAccess::convertWord(accepted);
        if (!accepted.empty() && accepted == normalized)
            return true;
    }
    return false;
}

int LmMessage::hintFeedNum() const
{
    if (!gaya)
        return 0;
    std::set<int32_t> kinds;
    size_t limit = std::min<size_t>(gaya->size(), 60);
    for (size_t i = 0; i < limit; ++i) {
        int32_t kind = (*gaya)[i]->kind;
        if (kind >= 101 && kind <= 200)
            kinds.insert(kind);
    }
    return static_cast<int>(kinds.size());
}

} // namespace qh
