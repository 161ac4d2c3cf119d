#pragma once

#include "engine/LmMessageGaya.h"
#include "engine/LmMessageSelect.h"
#include "platform/core/Object.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qh {

class ContentReader;
namespace json {
class Node;
}

// One scenario message of a character: a wall post or a private message with its gates,
// branches, delays, crowd comments, riddle answers and hints. Read-only content; its texts are
// views into the content pool of its scenario file, which the message keeps.
class LmMessage final : public Object {
public:
    enum EventParam : int32_t { EventWall = 0, EventMessage = 1, EventBoth = 2 };

    // Builds the message from one element of "body"; keys that are absent take their defaults.
    LmMessage(const json::Node& node, ContentReader& reader);
    LmMessage() = default;

    // Empty text and photo with a "wait" or an "end": delivered but never shown.
    bool isInvisible() const;
    // The typed text is a correct answer, by "dinputcon".
    bool checkSuccess(std::string_view text) const;
    // Distinct hint kinds (101..200) among the first 60 crowd comments.
    int hintFeedNum() const;

    bool hasSelect() const { return select.has_value(); }
    bool hasGaya() const { return gaya.has_value(); }

    int32_t idx = -1;
    std::string_view message;
    std::string_view label;
    int32_t labelno = 0;
    std::string_view photo;
    std::string_view photoinfo;
    bool wall = false;
    bool end = false;
    bool stop = false;
    int32_t wait = 0;
    bool hasEvent = false;
    int32_t eventParam = EventWall;
    bool eventAtLeast = false;
    int32_t eventValue = 0;
    std::optional<std::vector<RefPtr<LmMessageSelect>>> select;
    std::string_view nextto;
    std::string_view friendAid;
    int32_t dinputcon = 0;
    int32_t dinputnum = 0;
    std::vector<std::string_view> dinput;
    std::string_view dilabel;
    std::string_view dilabel2;
    int32_t dintime = 0;
    std::optional<std::vector<RefPtr<LmMessageGaya>>> gaya;
    bool hasLike = false;
    int32_t likeA = 0;
    int32_t likeB = 0;
    int32_t likeSpan = 0;
    int32_t likeD = 0;
    int32_t lfgcon = 0;
    std::array<int32_t, 3> lfg {};
    int32_t read = 0;
    int32_t readlabel = 0;
    std::optional<std::vector<std::string_view>> chkids;
    std::string_view sharetext;
    std::string_view hint;
    std::string_view hintid;
    std::string_view d_label;
    std::string_view d_name;
    std::string_view d_icon;
    int32_t e_point = 0;
    std::string_view e_point_target;
    int32_t tprogress = 0;
    int32_t lineCount = -1;

private:
    RefPtr<ContentPool> m_pool;
    // Reads every member; true when the last "dinput" is a list of answers.
    bool readMembers(const json::Node& node, ContentReader& reader);
};

} // namespace qh
