#pragma once

#include "platform/stage/Node.h"

#include <cstdint>
#include <string>

namespace qh {
class Label;
}

namespace qh::game {

// The story's date and time in the top right corner, over every screen, for a story told faster
// than real time: a riddle about "today" means the story's day, which the device's own clock no
// longer shows.
class CornerClock final : public Node {
public:
    static RefPtr<CornerClock> create();
    // "Tue 11/14 22:13" for the local time of seconds (the layout and weekday names in the
    // player's language).
    static std::string text(int64_t seconds);
    const std::string& shown() const;

private:
    CornerClock();
    void refresh();

    RefPtr<Label> m_label;
};

} // namespace qh::game
