#include "StoryTranscript.h"

#include "app/SocialAccountManager.h"
#include "engine/LabelFlags.h"
#include "foundation/TextUtils.h"
#include "platform/core/Clock.h"

#include <algorithm>
#include <vector>

namespace qh::story {

namespace {

constexpr int kShownCharacters = 100;

std::string flagText(int flag)
{
    switch (flag) {
    case FLAG_ID_TUTORIAL_END: return "tutorial finished";
    case FLAG_ID_CONGRATULATION: return "story cleared";
    case FLAG_ID_WITHOUT_NOTICE: return "silent delivery";
    case FLAG_ID_SHARE: return "shared";
    case FLAG_ID_RED_DISP_START: return "red screen on";
    case FLAG_ID_RED_DISP_END: return "red screen off";
    case FLAG_ID_DISABLE_SCENARIO: return "Tutorial hidden";
    default: return std::string(LabelFlags::name(flag));
    }
}

} // namespace

StoryTranscript::StoryTranscript(std::FILE* out, int32_t start)
    : m_out(out)
    , m_start(start)
{
}

std::string StoryTranscript::nameOf(LmSenario& engine, std::string_view aid)
{
    LmAvatar* avatar = engine.getAvatar(aid);
    return avatar ? (avatar->name.empty() ? avatar->scenario : avatar->name) : std::string(aid);
}

std::string StoryTranscript::shown(std::string_view text, const LmNewsFeed* entry)
{
    std::string result(text);
    if (result.find("{player_name}") != std::string::npos)
        replacePlayerName(result, SocialAccountManager::getSocialName());
    if (entry)
        replaceEventPoint(result, entry->wparam, entry->mparam);
    std::replace(result.begin(), result.end(), '\n', ' ');
    if (utf8_strlen(result) > kShownCharacters)
        result = getStringInLength(result, 0, kShownCharacters - 3) + "...";
    return result;
}

void StoryTranscript::line(int32_t time, std::string_view kind, std::string_view text)
{
    long long elapsed = static_cast<long long>(time) - m_start;
    const char* sign = elapsed < 0 ? "-" : "+";
    if (elapsed < 0)
        elapsed = -elapsed;
    std::string label(kind);
    label.resize(std::max<size_t>(label.size(), 6), ' ');
    std::fprintf(m_out, "[%s%02lld:%02lld:%02lld] %s %.*s\n", sign, elapsed / 3600, elapsed / 60 % 60, elapsed % 60, label.c_str(),
        static_cast<int>(text.size()), text.data());
}

void StoryTranscript::you(std::string_view text)
{
    line(Clock::current().now(), "YOU", text);
}

void StoryTranscript::entryLine(LmSenario& engine, const LmNewsFeed& entry, bool wall)
{
    LmAvatar* avatar = engine.getAvatar(entry.aid);
    const LmMessage* message = avatar ? avatar->getMessage(entry.idx) : nullptr;
    if (!message)
        return;
    std::string sender = !message->d_name.empty() ? std::string(message->d_name)
        : !entry.dispaid.empty()                  ? nameOf(engine, entry.dispaid)
                                                  : nameOf(engine, entry.aid);
    std::string text = sender + (wall ? ": " : " -> you: ");
    if (!message->hintid.empty())
        text += "(hint) ";
    text += "\"" + shown(message->message, &entry) + "\"";
    if (!message->photo.empty())
        text += " (photo " + std::string(message->photo) + ")";
    if (message->select && !message->select->empty()) {
        text += "  [options:";
        for (size_t i = 0; i < message->select->size(); ++i)
            text += "  " + std::to_string(i) + ") " + shown((*message->select)[i]->shownText(), &entry);
        text += "]";
    }
    if (!message->dinput.empty() || message->dinputcon > 2)
        text += "  [answer expected]";
    line(entry.posttime > 0 ? entry.posttime : Clock::current().now(), wall ? "WALL" : "CHAT", text);
}

void StoryTranscript::sync(LmSenario& engine)
{
    m_seen.clear();
    for (const auto& entry : _newsfeeds_)
        m_seen.emplace(entry.get(), entry);
    m_friends.clear();
    for (const auto& avatar : engine.avatarList()) {
        for (const auto& entry : avatar->newsfeed)
            m_seen.emplace(entry.get(), entry);
        if (avatar->isFriend)
            m_friends.insert(avatar->scenario);
    }
    for (const auto& notice : _notifications_)
        m_seen.emplace(notice.get(), notice);
    m_flags = _lfg_;
}

void StoryTranscript::report(LmSenario& engine)
{
    const int32_t now = Clock::current().now();
    for (const auto& avatar : engine.avatarList()) {
        if (avatar->isFriend && m_friends.insert(avatar->scenario).second)
            line(now, "FRIEND", nameOf(engine, avatar->scenario) + " is now a friend");
    }

    struct Arrival {
        RefPtr<LmNewsFeed> entry;
        bool wall;
    };
    std::vector<Arrival> arrivals;
    for (const auto& entry : _newsfeeds_) {
        if (m_seen.emplace(entry.get(), entry).second)
            arrivals.push_back({ entry, true });
    }
    for (const auto& avatar : engine.avatarList()) {
        for (const auto& entry : avatar->newsfeed) {
            if (m_seen.emplace(entry.get(), entry).second)
                arrivals.push_back({ entry, false });
        }
    }
    std::stable_sort(arrivals.begin(), arrivals.end(), [](const Arrival& a, const Arrival& b) {
        auto at = [](const Arrival& arrival) { return arrival.entry->posttime > 0 ? arrival.entry->posttime : INT32_MAX; };
        return at(a) < at(b);
    });
    for (const auto& arrival : arrivals)
        entryLine(engine, *arrival.entry, arrival.wall);

    for (const auto& notice : _notifications_) {
        if (!m_seen.emplace(notice.get(), notice).second)
            continue;
        std::string who = nameOf(engine, notice->dispaid.empty() ? notice->aid : notice->dispaid);
        line(notice->time > 0 ? notice->time : now, "NOTICE",
            who + (notice->type == LmNotification::TypeWall ? ": new wall post" : ": new message"));
    }
    for (int flag = 1; flag < kLabelFlagCount; ++flag) {
        if (_lfg_[flag] && !m_flags[flag]) {
            std::string description = flagText(flag);
            line(now, "FLAG", std::to_string(flag) + (description.empty() ? "" : " (" + description + ")"));
        }
    }
    m_flags = _lfg_;
}

} // namespace qh::story
