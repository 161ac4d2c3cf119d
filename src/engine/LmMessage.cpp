/*
 * Reads one message of a scenario file and answers questions about it: whether it shows anything,
 * whether a typed reply is accepted, and how many kinds of hint comment it carries. The
 * constructor walks the JSON members once through readMembers, which keeps common values in plain
 * fields and collects rarer ones in a builder. Settings that depend on another member are settled
 * after that walk, because members may come in any order, and the builder is then finished into
 * the reader's pool. checkSuccess and hintFeedNum work from the stored values and change nothing.
 */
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

// Unknown stands for names without a row in kKeys. The order of the values carries no meaning,
// since the table pairs each name with its key explicitly.
enum class Key {
    Idx, Message, Label, Labelno, Photo, Photoinfo, Wall, End, Stop, Wait, Event, Select, Nextto, Friend,
    Dinputcon, Dinputnum, Dinput, Dilabel, Dilabel2, Dintime, Gaya, Like, Lfgcon, Lfg, Read, Readlabel,
    Chkids, Sharetext, Hint, Hintid, DLabel, DName, DIcon, EPoint, EPointTarget, Tprogress, Unknown,
};

struct KeyName {
    std::string_view name;
    Key key;
};

// A new member needs a value in Key, a row here and a case in readMembers; without the row its
// name maps to Unknown and the member is skipped.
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
    // Built once, on first use, and shared by all messages. Names are added in table order because
    // the position that find returns is used as an index into kKeys. The views stay valid after
    // the vector is gone, as they point at string literals.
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
    // Only A to Z change. Bytes of multi-byte UTF-8 characters lie outside that range, so text in
    // other scripts passes through intact.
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
        // Once the value reaches 1000000000000 further digits are dropped, so it stays below
        // 10000000000000 and cannot overflow. Such a value is far above any date number
        // checkSuccess compares it with.
        if (value < 1000000000000LL)
            value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

LmMessage::LmMessage(const json::Node& node, ContentReader& reader)
    : m_pool(reader.pool())
{
    // A message that is not an object still exists in the list, with its default values, so the
    // positions of later messages do not shift.
    if (!node.isObject()) {
        reader.countProblem();
        return;
    }
    MessageExtras::Builder extras;
    // The labels and time limit that go with typed answers are reset unless "dinput" was an array.
    // This has to wait until all members are read, since "dilabel" may come before "dinput".
    if (!readMembers(node, reader, extras)) {
        extras.set(Field::Dilabel, ContentText());
        extras.set(Field::Dilabel2, ContentText());
        extras.set(Field::Dintime, 0);
    }
    // A target without points is dropped, also after the walk because either member may come
    // first.
    if (extras.get<int32_t>(Field::EPoint) == 0)
        extras.set(Field::EPointTarget, ContentText());
    m_extras = extras.finish(*m_pool);
}

int32_t LmMessage::lineCount() const
{
    return countString(message, 0, "\n");
}

bool LmMessage::readMembers(const json::Node& node, ContentReader& reader, MessageExtras::Builder& extras)
{
    ContentPool& pool = *reader.pool();
    // One pass over the members; a repeated name is read again, so the last one wins.
    bool hasAnswers = false;
    auto number = [&](Field field, const json::Node& value) { extras.set(field, reader.intValue(&value, 0)); };
    auto text = [&](Field field, const json::Node& value) { extras.set(field, reader.text(&value)); };
    for (const json::Node& value : node.children()) {
        switch (keyFor(value.name())) {
        // An unreadable id falls back to -1, which LmAvatar leaves out of its id lookups.
        case Key::Idx: idx = reader.intValue(&value, -1); break;
        case Key::Message: message = reader.text(&value); break;
        case Key::Label: text(Field::Label, value); break;
        case Key::Labelno: number(Field::Labelno, value); break;
        case Key::Photo: photo = reader.text(&value); break;
        case Key::Photoinfo: text(Field::Photoinfo, value); break;
        // Presence flags: the value does not matter ("wall": false is still a wall post); a null
        // member is dropped like everywhere else.
        case Key::Wall: wall = !value.isNull(); break;
        case Key::End: end = !value.isNull(); break;
        case Key::Stop: stop = !value.isNull(); break;
        case Key::Wait: wait = reader.intValue(&value, 0); break;
        case Key::Event:
            if (const json::Node* gate = reader.arrayNode(&value)) {
                // A gate with fewer than three elements is counted as a problem but still takes
                // effect.
                if (gate->size() < 3)
                    reader.countProblem();
                hasEvent = true;
                std::string_view counter = reader.textView(gate->at(0));
                // A counter name other than these two, including an unreadable one, selects both.
                // For example, ["wparam", "gt", 3] gives EventWall, eventAtLeast true and a value
                // of 3.
                eventParam = counter == "mparam" ? EventMessage : counter == "wparam" ? EventWall : EventBoth;
                eventAtLeast = reader.textView(gate->at(1)) == "gt";
                extras.set(Field::EventValue, reader.intValue(gate->at(2), 0));
            }
            break;
        case Key::Select:
            if (const json::Node* options = reader.arrayNode(&value)) {
                // The list is allocated in the pool with room for every option before any is
                // constructed.
                auto list = pool.list<LmMessageSelect>(options->size());
                for (const json::Node& option : options->children())
                    list.construct(option, reader);
                extras.set(Field::Select, list.finish());
            }
            break;
        case Key::Nextto: text(Field::Nextto, value); break;
        case Key::Friend: text(Field::FriendAid, value); break;
        case Key::Dinputcon: number(Field::Dinputcon, value); break;
        case Key::Dinputnum: number(Field::Dinputnum, value); break;
        case Key::Dinput:
            hasAnswers = value.isArray();
            // Emptied before the array is read, so a repeated "dinput" of the wrong type leaves no
            // answers from the earlier one. That keeps the list in step with hasAnswers, which
            // also follows the last occurrence.
            extras.set(Field::Dinput, ContentList<ContentText>());
            if (const json::Node* answers = reader.arrayNode(&value)) {
                auto list = pool.list<ContentText>(answers->size());
                for (const json::Node& answer : answers->children())
                    list.construct(reader.text(&answer));
                extras.set(Field::Dinput, list.finish());
            }
            break;
        case Key::Dilabel: text(Field::Dilabel, value); break;
        case Key::Dilabel2: text(Field::Dilabel2, value); break;
        case Key::Dintime: number(Field::Dintime, value); break;
        case Key::Gaya:
            if (const json::Node* comments = reader.arrayNode(&value)) {
                // The array size is an upper bound: elements that are not arrays are counted and
                // skipped, so the finished list can be shorter.
                auto list = pool.list<LmMessageGaya>(comments->size());
                for (const json::Node& comment : comments->children()) {
                    if (!comment.isArray()) {
                        reader.countProblem();
                        continue;
                    }
                    list.construct(comment, reader);
                }
                extras.set(Field::Gaya, list.finish());
            }
            break;
        case Key::Like:
            if (const json::Node* like = reader.arrayNode(&value)) {
                if (like->size() < 4)
                    reader.countProblem();
                hasLike = true;
                // Read ahead because it is used twice: the third stored number is the distance
                // from the second to the third in the file. [5, 10, 30, 2] is stored as 5, 10, 20,
                // 2.
                int32_t b = reader.intValue(like->at(1), 0);
                extras.set(Field::Like,
                    std::array<int32_t, 4> { reader.intValue(like->at(0), 0), b, reader.intValue(like->at(2), 0) - b, reader.intValue(like->at(3), 0) });
            }
            break;
        case Key::Lfgcon: number(Field::Lfgcon, value); break;
        case Key::Lfg: {
            // Up to three slots; those not given are 0.
            const json::Node* flags = reader.arrayNode(&value);
            std::array<int32_t, 3> slots {};
            for (size_t i = 0; flags && i < slots.size() && i < flags->size(); ++i)
                slots[i] = reader.intValue(flags->at(i), 0);
            // Stored even when the value was not an array, so a bad repeat of the name sets all
            // three slots back to 0.
            extras.set(Field::Lfg, slots);
            break;
        }
        case Key::Read: number(Field::Read, value); break;
        case Key::Readlabel: number(Field::Readlabel, value); break;
        case Key::Chkids:
            if (const json::Node* ids = reader.arrayNode(&value)) {
                auto list = pool.list<ContentText>(ids->size());
                for (const json::Node& id : ids->children()) {
                    // Elements are not converted: a number in this list is counted as a problem
                    // and left out.
                    if (id.isString())
                        list.construct(reader.store(id.stringValue()));
                    else
                        reader.countProblem();
                }
                extras.set(Field::Chkids, list.finish());
            }
            break;
        case Key::Sharetext: text(Field::Sharetext, value); break;
        case Key::Hint: text(Field::Hint, value); break;
        case Key::Hintid: text(Field::Hintid, value); break;
        case Key::DLabel: text(Field::DLabel, value); break;
        case Key::DName: text(Field::DName, value); break;
        case Key::DIcon: text(Field::DIcon, value); break;
        case Key::EPoint: number(Field::EPoint, value); break;
        case Key::EPointTarget: text(Field::EPointTarget, value); break;
        case Key::Tprogress: number(Field::Tprogress, value); break;
        case Key::Unknown: break;
        }
    }
    return hasAnswers;
}

bool LmMessage::isInvisible() const
{
    // Text or a photo makes a message visible in every case. An empty one is invisible only if it
    // waits or ends something: an empty message with a wait of 60 is, one with neither a wait nor
    // an end is not.
    return message.empty() && photo.empty() && (wait > 0 || end);
}

bool LmMessage::checkSuccess(std::string_view text) const
{
    const int32_t mode = dinputcon();
    // Here the reply is today's date as month and day in the device's local time, so the accepted
    // reply changes at local midnight and the stored answers play no part.
    if (mode == 3) {
        time_t now = Clock::current().now();
        struct tm local {};
        localtime_r(&now, &local);
        // The 1 in front of both numbers makes leading zeros count. On 5 March today is 10000 +
        // 300 + 5 = 10305: typing "0305" gives "10305" and matches, while "305" gives 1305 and
        // fails. Characters after the digits are ignored.
        long long today = 10000LL + (local.tm_mon + 1) * 100 + local.tm_mday;
        std::string typed = "1";
        typed.append(text);
        return leadingNumber(typed) == today;
    }

    std::string typed(text);
    lowerAscii(typed);
    // This mode compares the lowered texts directly, without convertWord, so apart from ASCII case
    // the reply must match byte for byte. Skipping empty answers means an empty reply is refused.
    if (mode == 2) {
        for (std::string_view answer : dinput()) {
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
    // The player's social name, cut to length 15, is accepted in addition to the listed answers,
    // so a mismatch here goes on to the loop below.
    if (mode == 4) {
        std::string name = DeviceAccess::convertWord(getStringInLength(SocialAccountManager::getSocialName(), 0, 15));
        if (!name.empty() && name == normalized)
            return true;
    }
    for (std::string_view answer : dinput()) {
        if (answer.empty())
            continue;
        std::string accepted(answer);
        // Answers get the same steps in the same order as the reply, lowering and then conversion;
        // treating one side differently would make equal words compare unequal.
        lowerAscii(accepted);
        accepted = DeviceAccess::convertWord(accepted);
        if (!accepted.empty() && accepted == normalized)
            return true;
    }
    return false;
}

int LmMessage::hintFeedNum() const
{
    const ContentList<LmMessageGaya> comments = gaya();
    std::set<int32_t> kinds;
    // Only the first 60 stored comments are considered; hint kinds that appear later do not count.
    size_t limit = std::min<size_t>(comments.size(), 60);
    for (size_t i = 0; i < limit; ++i) {
        int32_t kind = comments[i].kind;
        // The set removes repeats, so the result is the number of different kinds and not of
        // comments: kinds 101, 101, 150 and 7 give 2.
        if (kind >= 101 && kind <= 200)
            kinds.insert(kind);
    }
    return static_cast<int>(kinds.size());
}

} // namespace qh
