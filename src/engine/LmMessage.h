#pragma once

#include "engine/ContentList.h"
#include "engine/ContentPool.h"
#include "engine/ContentText.h"
#include "engine/LmMessageGaya.h"
#include "engine/LmMessageSelect.h"
#include "engine/MessageExtras.h"
#include "platform/core/Object.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace qh {

class ContentReader;
namespace json {
class Node;
}

// One scenario message of a character: a wall post or a private message with its gates,
// branches, delays, crowd comments, riddle answers and hints. Read-only content. A story holds
// tens of thousands of messages, so a message keeps inline only what most messages have (id,
// text, photo, flags, delay); the rest sits in its extras and is read through accessors.
// Texts, option and comment lists are kept in the content pool of the scenario file, which the
// message keeps alive.
class LmMessage final : public Object {
public:
    enum EventParam : uint8_t { EventWall = 0, EventMessage = 1, EventBoth = 2 };

    // Builds the message from one element of "body"; keys that are absent take their defaults.
    LmMessage(const json::Node& node, ContentReader& reader);
    LmMessage() = default;

    // Empty text and photo with a "wait" or an "end": delivered but never shown.
    bool isInvisible() const;
    // The typed text is a correct answer, by "dinputcon".
    bool checkSuccess(std::string_view text) const;
    // Distinct hint kinds (101..200) among the first 60 crowd comments.
    int hintFeedNum() const;

    // The pool that the message's texts, options and comments live in.
    const RefPtr<ContentPool>& pool() const { return m_pool; }

    bool hasSelect() const { return select().present(); }
    bool hasGaya() const { return gaya().present(); }

    // Presence flags and the event gate's shape.
    bool wall : 1 = false;
    bool end : 1 = false;
    bool stop : 1 = false;
    bool hasEvent : 1 = false;
    bool eventAtLeast : 1 = false;
    bool hasLike : 1 = false;
    uint8_t eventParam = EventWall;
    int32_t idx = -1;
    int32_t wait = 0;
    ContentText message;
    ContentText photo;

    // countString of the message text.
    int32_t lineCount() const;
    ContentText label() const { return text(Field::Label); }
    int32_t labelno() const { return number(Field::Labelno); }

    int32_t eventValue() const { return number(Field::EventValue); }
    ContentText photoinfo() const { return text(Field::Photoinfo); }
    // Absent when the message has no "select"; may be present and empty.
    ContentList<LmMessageSelect> select() const { return list<LmMessageSelect>(Field::Select); }
    ContentText nextto() const { return text(Field::Nextto); }
    ContentText friendAid() const { return text(Field::FriendAid); }
    int32_t dinputcon() const { return number(Field::Dinputcon); }
    int32_t dinputnum() const { return number(Field::Dinputnum); }
    ContentList<ContentText> dinput() const { return list<ContentText>(Field::Dinput); }
    ContentText dilabel() const { return text(Field::Dilabel); }
    ContentText dilabel2() const { return text(Field::Dilabel2); }
    int32_t dintime() const { return number(Field::Dintime); }
    // Absent when the message has no "gaya".
    ContentList<LmMessageGaya> gaya() const { return list<LmMessageGaya>(Field::Gaya); }
    int32_t likeA() const { return likes()[0]; }
    int32_t likeB() const { return likes()[1]; }
    int32_t likeSpan() const { return likes()[2]; }
    int32_t likeD() const { return likes()[3]; }
    int32_t lfgcon() const { return number(Field::Lfgcon); }
    std::array<int32_t, 3> lfg() const { return MessageExtras::get<std::array<int32_t, 3>>(m_extras, Field::Lfg); }
    int32_t read() const { return number(Field::Read); }
    int32_t readlabel() const { return number(Field::Readlabel); }
    // Absent when the message has no "chkids".
    ContentList<ContentText> chkids() const { return list<ContentText>(Field::Chkids); }
    ContentText sharetext() const { return text(Field::Sharetext); }
    ContentText hint() const { return text(Field::Hint); }
    ContentText hintid() const { return text(Field::Hintid); }
    ContentText d_label() const { return text(Field::DLabel); }
    ContentText d_name() const { return text(Field::DName); }
    ContentText d_icon() const { return text(Field::DIcon); }
    int32_t e_point() const { return number(Field::EPoint); }
    ContentText e_point_target() const { return text(Field::EPointTarget); }
    int32_t tprogress() const { return number(Field::Tprogress); }

private:
    using Field = MessageExtras::Field;
    int32_t number(Field field) const { return MessageExtras::get<int32_t>(m_extras, field); }
    ContentText text(Field field) const { return MessageExtras::get<ContentText>(m_extras, field); }
    std::array<int32_t, 4> likes() const { return MessageExtras::get<std::array<int32_t, 4>>(m_extras, Field::Like); }
    template<typename T>
    ContentList<T> list(Field field) const
    {
        return MessageExtras::get<ContentList<T>>(m_extras, field);
    }
    // Reads every member into extras; true when the last "dinput" is a list of answers.
    bool readMembers(const json::Node& node, ContentReader& reader, MessageExtras::Builder& extras);

    RefPtr<ContentPool> m_pool;
    const MessageExtras* m_extras = nullptr;
};

} // namespace qh
