/*
 * Fills a comment from its arguments; the strings arrive by value and are moved in, avoiding a
 * second copy.
 */
#include "engine/LmComment.h"

namespace qh {

LmComment::LmComment(int32_t time_, std::string text_, std::string name_, std::string icon_, std::string aid_, int32_t lineCount_, int32_t isOwn_)
    : time(time_)
    , text(std::move(text_))
    , name(std::move(name_))
    , icon(std::move(icon_))
    , aid(std::move(aid_))
    , lineCount(lineCount_)
    , isOwn(isOwn_)
{
}

} // namespace qh
