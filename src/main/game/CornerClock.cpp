/*
 * Keeps a right-aligned label in step with Clock::current(), so it follows whichever clock the
 * game has installed. The constructor places the label from the visible size, fills it at once and
 * starts a timer that formats the time anew on each run.
 */
#include "CornerClock.h"

#include "foundation/TextUtils.h"
#include "foundation/UiText.h"
#include "platform/core/Clock.h"
#include "platform/stage/Director.h"
#include "platform/stage/Label.h"

#include <ctime>

namespace qh::game {

namespace {

constexpr float kFontSize = 20;
constexpr float kMargin = 12;
constexpr float kBarMiddle = 20; // the middle of the status bar, from the top
constexpr float kRefresh = 0.25f;
constexpr Color3B kColor { 214, 228, 238 };

} // namespace

RefPtr<CornerClock> CornerClock::create()
{
    return RefPtr<CornerClock>(new CornerClock);
}

CornerClock::CornerClock()
{
    const Size visible = Director::instance().visibleSize();
    m_label = Label::create("", "Courier New", kFontSize);
    m_label->setColor(kColor);
    // Anchored at the middle of its right side, so a longer text grows leftwards and its end stays
    // kMargin from the edge.
    m_label->setAnchorPoint(Vec2(1, 0.5f));
    m_label->setPosition(visible.width - kMargin, visible.height - kBarMiddle);
    addChild(m_label);
    refresh();
    schedule("CornerClock.refresh", [this](float) { refresh(); }, kRefresh);
}

std::string CornerClock::text(int64_t seconds)
{
    time_t t = static_cast<time_t>(seconds);
    struct tm local {};
    localtime_r(&t, &local);
    // The weekday comes from the interface texts, not the C library's locale.
    static constexpr const char* kWeekdays[] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
    std::string format = uiText("%a %m/%d %H:%M");
    const int weekday = local.tm_wday >= 0 && local.tm_wday < 7 ? local.tm_wday : 0;
    // Filled in before strftime, which would otherwise expand %a itself. The name becomes part of
    // the format, so it must not contain a percent sign.
    replaceString(format, "%a", uiText(kWeekdays[weekday]));
    char buffer[96];
    // A result of 0 covers a text that does not fit with its terminator; the buffer's content is
    // then unspecified and must not be returned.
    if (std::strftime(buffer, sizeof buffer, format.c_str(), &local) == 0)
        return {};
    return buffer;
}

const std::string& CornerClock::shown() const
{
    return m_label->string();
}

void CornerClock::refresh()
{
    m_label->setString(text(Clock::current().now()));
}

} // namespace qh::game
