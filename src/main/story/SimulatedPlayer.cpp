/*
 * Drives one randomised player through the story engine and tallies what happened. play() points
 * the process-wide stores, clock, random source and analytics at this player, then repeats step()
 * until the player gives up or nothing can happen any more. step() hands an open item to answer()
 * or choose(), else moves the clock to the next armed delivery, else shares the game once. Those
 * actions go both to the analytics and to the engine, with settle() closing the exchange. As the
 * engine and stores are singletons, one process can play only one player at a time. The
 * SimulationCounts methods at the end merge the tallies and turn them into JSON and back.
 */
#include "SimulatedPlayer.h"

#include "ArmedEntries.h"
#include "ExploreAction.h"
#include "PlayerBridge.h"
#include "ScreenRules.h"
#include "analytics/KPIManager.h"
#include "engine/LabelFlags.h"
#include "engine/LmSenario.h"
#include "engine/StoryState.h"
#include "platform/core/Clock.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/core/Random.h"
#include "platform/net/HttpClient.h"
#include "platform/storage/CredentialStore.h"
#include "platform/storage/FileUtils.h"
#include "platform/storage/SettingsStore.h"

#include <algorithm>
#include <ctime>
#include <picojson.h>
#include <set>

namespace qh::story {

namespace {

// Values of dinputcon() that change what answer() accepts: mode 3 takes the current date in place
// of the listed texts, mode 4 takes the player's name besides them.
constexpr int kDateMode = 3;
constexpr int kNameMode = 4;
constexpr int kClearedFlag = 110;
constexpr int kAppShare = 2; // the share dialog's kind for sharing the game itself
// Upper bound on step() calls, so that a story that keeps arming new entries cannot run for ever.
constexpr int kMaxSteps = 5000;
// Upper bound on the sends at the end; what is still pending after them is counted as undelivered.
constexpr int kFlushRounds = 60;
// Longer waits than this and the player puts the phone away until the notification.
constexpr int32_t kAwayAfter = 300;

const char* const kMadeUpWords[] = { "lantern", "fog", "harbour", "bell", "moon", "key", "river", "candle" };
const char* const kNames[] = { "Robin", "Ash", "Mika", "Sol", "Juno", "Tarn", "Ivy", "Wren" };

// Month then day as four digits, in the process's local time zone: 5 March gives "0305". tm_mon
// counts from 0, hence the + 1.
std::string todaysCode(int32_t now)
{
    time_t when = now;
    struct tm local {};
    localtime_r(&when, &local);
    char code[8];
    std::snprintf(code, sizeof code, "%02d%02d", (local.tm_mon + 1) % 100, local.tm_mday % 100);
    return code;
}

// As the screens name a riddle for the event log: the character, then the riddle's picture (in
// a chat, that of the nearest earlier message with one).
std::string riddleName(const LmAvatar& avatar, const LmMessage& message, bool wall)
{
    std::string photo(message.photo);
    if (!wall && photo.empty()) {
        for (int32_t idx = message.idx - 1; idx >= 0 && photo.empty(); --idx) {
            if (const LmMessage* earlier = avatar.getMessage(idx))
                photo = std::string(earlier->photo);
        }
    }
    // Riddles of one character that lead to the same picture, or to none, get the same name and so
    // share one tally, one failure count and one hint count.
    return avatar.name + "/謎/" + photo;
}

// Guards edits of single bytes, which would break a multi-byte UTF-8 character. Empty text passes
// too, so callers check the length themselves.
bool ascii(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The distance between two running counters in the settings: 7 written and 5 read leave 2.
long long pendingBatches()
{
    SettingsStore& settings = SettingsStore::instance();
    return settings.getIntegerForKey(KPIManager::kWriteCountKey, 0) - settings.getIntegerForKey(KPIManager::kReadCountKey, 0);
}

bool plainPost(const LmMessage& message)
{
    return !message.hasSelect() && message.dinput().empty() && message.dinputcon() <= 2;
}

} // namespace

// What the player is about to reply to. A wall post is addressed by position, its index in
// _newsfeeds_, a chat by aid. The index holds only until the wall changes, so step() looks the
// target up again after advancing the engine.
struct SimulatedPlayer::Target {
    std::string name;
    bool wall = false;
    std::string aid;
    int position = -1;
    ScreenRules::Offer offer;
};

// Run seed and player index together seed the generator, so a player draws the same sequence
// whichever players ran before. The arithmetic is unsigned and wraps. m_setup must stay declared
// before m_random, whose initialiser reads it.
SimulatedPlayer::SimulatedPlayer(Setup setup)
    : m_setup(std::move(setup))
    , m_random(m_setup.seed * 0x9e3779b97f4a7c15ULL + static_cast<uint64_t>(m_setup.index) * 0xbf58476d1ce4e5b9ULL + 1)
{
    m_name = kNames[pick(std::size(kNames))];
    // Between 0.3 and 0.85: a draw of 0.5 gives 0.575. The order of draws is part of what a seed
    // means, so an added or moved draw changes the whole play.
    m_skill = 0.3 + 0.55 * chance();
}

void SimulatedPlayer::settle()
{
    // Each upload is answered before the player goes on, so a run is the same however quickly
    // the collector answers.
    HttpClient::instance().waitForIdle();
    // Drained after the wait, so that callbacks queued by the finished requests run before the
    // next action.
    MainThreadQueue::instance().drain();
}

// A page is reported only when it differs from the last one, so several replies in a row on the
// wall make one view. The extra text is part of the comparison: going from one character's chat to
// another's counts as a new page.
void SimulatedPlayer::viewPage(const std::string& page, const std::string& extra)
{
    std::string shown = page + "|" + extra;
    if (shown == m_lastPage)
        return;
    m_lastPage = shown;
    if (page == "/personal") // a chat is opened from the message list
        KPIManager::sharedInstance().sendPage("/message", "");
    KPIManager::sharedInstance().sendPage(page, extra);
    settle();
}

// One draw chooses the kind of mistake, and a kind that does not fit falls through to the next: a
// draw of 0.2 on a non-ASCII answer makes a near miss instead of a typo. The result may still be
// accepted by chance, so the caller has to check it.
std::string SimulatedPlayer::wrongAnswer(const std::vector<std::string>& accepted)
{
    std::string base = accepted.empty() ? std::string("answer") : accepted[pick(accepted.size())];
    double kind = chance();
    if (kind < 0.35 && base.size() >= 2 && ascii(base)) {
        // A typo: two letters swapped, or one left out.
        size_t at = pick(base.size() - 1);
        // at + 1 stays inside the text: for "bell", at is 0 to 2. At 2 the swap exchanges two
        // equal letters and changes nothing.
        if (chance() < 0.5)
            std::swap(base[at], base[at + 1]);
        else
            base.erase(at, 1);
        return base;
    }
    if (kind < 0.6) {
        // A near miss: what a player who knows the answer types a little wrong.
        double how = chance();
        return how < 0.5 ? base + "." : how < 0.75 ? "the " + base : base + "s";
    }
    if (kind < 0.85 && m_setup.otherAnswers && !m_setup.otherAnswers->empty())
        return (*m_setup.otherAnswers)[pick(m_setup.otherAnswers->size())];
    return kMadeUpWords[pick(std::size(kMadeUpWords))];
}

// One visit to a riddle: take a hint, give up, or type something, tried in that order. At most one
// answer is sent per visit.
void SimulatedPlayer::answer(const Target& target, SimulationCounts& counts)
{
    LmSenario& engine = *LmSenario::getInstance();
    KPIManager& kpi = KPIManager::sharedInstance();
    const LmMessage& message = *target.offer.message;
    const std::string key = riddleName(*target.offer.avatar, message, target.wall);
    // The entry is created on the first visit, so a riddle the player never answered still
    // appears, with zeros. The reference stays valid because std::map does not move its elements.
    SimulationCounts::Riddle& riddle = counts.riddles[key];
    int& failures = m_failures[key];

    // Hints are taken only after a wrong answer, and one uses up the visit; an answer has to wait
    // for a later step.
    if (target.offer.hint && failures > 0 && chance() < 0.35) {
        kpi.sendHint(key);
        if (target.wall)
            engine.updateHintProfile(target.position);
        else
            engine.updateHintPersonal(target.aid);
        ++riddle.hints;
        ++m_hintsPending[key];
        settle();
        return;
    }
    // The odds of giving up grow with each wrong answer: 4% with none, 19% after three.
    if (chance() < 0.04 + 0.05 * failures) {
        m_gaveUp = true;
        return;
    }

    std::vector<std::string> accepted;
    if (message.dinputcon() == kDateMode) {
        // Taken at the moment of the answer, as simulated time may have passed midnight since the
        // last try.
        accepted.push_back(todaysCode(Clock::current().now()));
    } else {
        for (std::string_view text : message.dinput()) {
            if (!text.empty())
                accepted.emplace_back(text);
        }
        if (message.dinputcon() == kNameMode)
            accepted.push_back(m_name);
    }
    int& hintsPending = m_hintsPending[key];
    const bool hinted = hintsPending > 0;
    std::string typed;
    if (chance() < 0.06) {
        typed = "   "; // an empty try: the screen sends nothing
    } else if (chance() < m_skill + 0.15 * failures + (hinted ? 0.3 : 0.0) && !accepted.empty()) {
        // The odds of knowing the answer are the skill, plus 0.15 per earlier failure, plus 0.3
        // with a hint pending: skill 0.5, one failure and a hint give 0.95.
        typed = accepted[pick(accepted.size())];
        if (chance() < 0.3 && ascii(typed) && !typed.empty())
            typed[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(typed[0]))); // the riddles ignore case
    } else {
        typed = wrongAnswer(accepted);
    }
    const std::string sent = PlayerBridge::trim(typed);
    // A blank try, or one the screen objects to, ends here before it is reported or counted, so
    // failures and pending hints stay as they were.
    if (sent.empty() || !ScreenRules::typedProblem(target.offer, sent).empty())
        return;
    // checkSuccess() decides, not the way the text was made up: a deliberate mistake can turn out
    // right.
    const bool right = message.checkSuccess(sent);
    kpi.sendRiddle(key, right, sent);
    // insert() reports true only the first time, so a player counts once per riddle however many
    // tries they send.
    if (m_attempted.insert(key).second)
        ++riddle.players;
    ++riddle.attempts;
    // Hints are credited only if the very next answer sent is right, and are cleared either way:
    // two hints, a wrong answer, then a right one add 0.
    if (right)
        riddle.hintsFollowedByRight += hintsPending;
    hintsPending = 0;
    if (right) {
        ++riddle.solved;
        riddle.wrongBeforeRight += failures;
    } else {
        ++failures;
        ++riddle.wrongAnswers[sent];
    }
    if (target.wall)
        engine.inputProfileFeedComment(target.position, sent);
    else
        engine.inputPesonalComment(target.aid, sent);
    settle();
}

void SimulatedPlayer::choose(const Target& target)
{
    LmSenario& engine = *LmSenario::getInstance();
    const auto& options = target.offer.options;
    if (options.empty())
        return;
    // The offered list holds indexes into message.select(), and the engine expects such an index
    // too: with {0, 2} offered, picking the second place gives option 2.
    const int option = options[pick(options.size())];
    const LmMessage& message = *target.offer.message;
    KPIManager::sharedInstance().sendSelect(target.offer.avatar->name + "/選択肢/" + std::to_string(message.idx),
        std::string(message.select()[static_cast<size_t>(option)].reply));
    if (target.wall)
        engine.selectProfileFeedComment(target.position, option);
    else
        engine.selectPesonalComment(target.aid, option);
    settle();
}

// One move of the player. False ends the play: the player gave up, or there is no reply, delivery
// or share left.
bool SimulatedPlayer::step(SimulationCounts& counts)
{
    LmSenario& engine = *LmSenario::getInstance();
    KPIManager& kpi = KPIManager::sharedInstance();
    // Finds the first open item this player will reply to. It is not a pure lookup: it can draw
    // random numbers and add to m_left, and target may hold a skipped item when it returns false.
    auto firstOpen = [&](Target& target) {
        for (auto& item : ExploreAction::open(engine, m_name)) {
            if (item.replies.empty() || std::find(m_left.begin(), m_left.end(), item.name) != m_left.end())
                continue;
            const ExploreAction& reply = item.replies.front();
            target.name = item.name;
            target.wall = reply.wall;
            target.aid = reply.aid;
            target.position = reply.position;
            target.offer = reply.wall ? ScreenRules::wallPost(engine, _newsfeeds_[static_cast<size_t>(reply.position)].get())
                                      : ScreenRules::chat(engine, reply.aid);
            if (item.kind != ExploreAction::Open::Kind::Required) {
                // The story goes on without a reply: comments on plain posts are left to the
                // crowd, and half the polls and other posts too.
                if ((target.offer.panel == ScreenRules::Panel::Typed && plainPost(*target.offer.message)) || chance() < 0.5) {
                    // Remembered by name, so later calls pass over it without a new draw.
                    m_left.push_back(item.name);
                    continue;
                }
            }
            return true;
        }
        return false;
    };

    Target target;
    if (firstOpen(target)) {
        // Small per reply, but it adds up: over 100 such steps about a third of the players drop
        // out here.
        if (chance() < 0.004) {
            m_gaveUp = true; // puts the game down for good, anywhere in the story
            return false;
        }
        // Reading and thinking take a while; what falls due meanwhile arrives first.
        m_clock->advance(5 + static_cast<int32_t>(pick(90)));
        engine.checkAndAdvancedScenario();
        settle();
        // The 5 to 94 seconds just passed may have changed the wall or the offer, so the earlier
        // target is stale. If nothing is open now, the next step starts afresh.
        if (!firstOpen(target))
            return true;
        viewPage(target.wall ? "/wall" : "/personal", target.wall ? "" : target.aid);
        if (target.offer.panel == ScreenRules::Panel::Typed)
            answer(target, counts);
        else
            choose(target);
        return !m_gaveUp;
    }

    ArmedEntries armed(engine);
    if (auto due = armed.nextDue()) {
        const int32_t now = m_clock->now();
        // A wait of exactly 300 seconds keeps the game in the foreground; 301 sends it to the
        // background.
        const bool away = *due - now > kAwayAfter;
        if (away) {
            kpi.enterBackground();
            settle();
        }
        // At least one second forward, even for an overdue entry: now 1000 and due 990 give 1001.
        // The clock therefore never stands still or runs back between deliveries.
        m_clock->set(std::max<int32_t>(*due, now + 1));
        engine.checkAndAdvancedScenario();
        if (away) {
            kpi.enterForeground();
            // Forgotten so that the page is reported again on return, even if it is the one the
            // player left.
            m_lastPage.clear();
        }
        settle();
        return true;
    }
    // Tried only when the story has come to a stop, and at most once per player.
    if (m_willShare && !m_shared && !LabelFlags::isSet(FLAG_ID_SHARE)) {
        m_shared = true;
        ++counts.shares;
        kpi.sendShare(kAppShare, "");
        engine.setLabelFlag(FLAG_ID_SHARE);
        // Has to follow the flag, so that the check for new openings already sees it.
        engine.checkOpenScenario();
        settle();
        return true;
    }
    return false;
}

// An object is meant for one play: m_failures, m_left, m_gaveUp and the like are not reset here.
void SimulatedPlayer::play(SimulationCounts& counts)
{
    std::string dir = m_setup.dataDir;
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    // The stores move to this player's folder before the new engine and analytics start, so that
    // these work on this player's save.
    FileUtils::instance().setWritablePath(dir);
    SettingsStore::instance().setFilePath(dir + "settings.json");
    CredentialStore::instance().setDirectory(dir);
    LmSenario::deleteInstance();
    resetStoryState();
    VirtualClock clock(m_setup.start);
    ScopedClock scopedClock(clock);
    m_clock = &clock;
    // The engine gets its own generator, seeded from the player's: its draws repeat with the seed
    // but do not disturb the player's sequence.
    SystemRandom storyRandom(m_random());
    Random::install(&storyRandom);
    m_willShare = chance() < 0.4;

    KPIManager& kpi = KPIManager::sharedInstance();
    kpi.resetForTesting();
    kpi.setEndpoint(m_setup.server);
    // Seed 7 and index 12 give "sim-7-12", so players of one run keep distinct ids.
    kpi.init("sim-" + std::to_string(m_setup.seed) + "-" + std::to_string(m_setup.index));
    settle();
    LmSenario* engine = LmSenario::getInstance();
    engine->initNewsFeedSetting();
    viewPage("/login", "");
    ++counts.logins;
    // The same name that answer() offers in name mode, stored before the first friend is added.
    _savedataProfile_->setString("player_name", m_name);
    engine->addFriend("Tutorial");
    viewPage("/wall", "");

    for (int steps = 0; steps < kMaxSteps && step(counts); ++steps) {
    }
    if (LabelFlags::isSet(kClearedFlag))
        ++counts.finished;
    kpi.enterBackground();
    settle();
    // The game posts one batch file per trigger; coming back to it again and again sends them all.
    for (int round = 0; round < kFlushRounds && (kpi.isSending() || pendingBatches() > 0); ++round) {
        kpi.send();
        settle();
    }
    counts.undelivered += pendingBatches();
    counts.events += static_cast<long long>(kpi.recordedCount());
    ++counts.players;

    LmSenario::deleteInstance();
    resetStoryState();
    kpi.resetForTesting();
    // The installed source and m_clock both point to locals of this function, so they are cleared
    // before those go out of scope; the engine is deleted first.
    Random::install(nullptr);
    m_clock = nullptr;
}

// Plain sums, so partial counts can be merged in any order. Riddles and wrong answers not yet
// known here start from zero.
void SimulationCounts::add(const SimulationCounts& other)
{
    players += other.players;
    finished += other.finished;
    events += other.events;
    undelivered += other.undelivered;
    shares += other.shares;
    logins += other.logins;
    for (const auto& [name, theirs] : other.riddles) {
        Riddle& mine = riddles[name];
        mine.players += theirs.players;
        mine.solved += theirs.solved;
        mine.attempts += theirs.attempts;
        mine.wrongBeforeRight += theirs.wrongBeforeRight;
        mine.hints += theirs.hints;
        mine.hintsFollowedByRight += theirs.hintsFollowedByRight;
        for (const auto& [text, count] : theirs.wrongAnswers)
            mine.wrongAnswers[text] += count;
    }
}

// picojson holds numbers as doubles, exact for whole numbers up to 2^53, and sorts object keys, so
// equal counts give equal text. parseJson() reads the same key names; change both together.
std::string SimulationCounts::json() const
{
    auto number = [](long long n) { return picojson::value(static_cast<double>(n)); };
    picojson::object root;
    root["players"] = number(players);
    root["finished"] = number(finished);
    root["events"] = number(events);
    root["undelivered"] = number(undelivered);
    root["shares"] = number(shares);
    root["logins"] = number(logins);
    picojson::object list;
    for (const auto& [name, riddle] : riddles) {
        picojson::object r;
        r["players"] = number(riddle.players);
        r["solved"] = number(riddle.solved);
        r["attempts"] = number(riddle.attempts);
        r["wrong_before_right"] = number(riddle.wrongBeforeRight);
        r["hints"] = number(riddle.hints);
        r["hints_followed_by_right"] = number(riddle.hintsFollowedByRight);
        picojson::object wrong;
        for (const auto& [text, count] : riddle.wrongAnswers)
            wrong[text] = number(count);
        r["wrong_answers"] = picojson::value(wrong);
        list[name] = picojson::value(r);
    }
    root["riddles"] = picojson::value(list);
    return picojson::value(root).serialize(true);
}

// On text that does not parse or is not an object it returns false and leaves out untouched;
// otherwise it replaces out entirely.
bool SimulationCounts::parseJson(const std::string& text, SimulationCounts& out)
{
    picojson::value root;
    if (!picojson::parse(root, text).empty() || !root.is<picojson::object>())
        return false;
    // A missing or non-numeric field reads as 0 rather than failing, and a fraction is cut off:
    // 3.9 becomes 3.
    auto whole = [](const picojson::value& value, const char* key) -> long long {
        return value.contains(key) && value.get(key).is<double>() ? static_cast<long long>(value.get(key).get<double>()) : 0;
    };
    out = SimulationCounts {};
    out.players = whole(root, "players");
    out.finished = whole(root, "finished");
    out.events = whole(root, "events");
    out.undelivered = whole(root, "undelivered");
    out.shares = whole(root, "shares");
    out.logins = whole(root, "logins");
    if (root.contains("riddles") && root.get("riddles").is<picojson::object>()) {
        for (const auto& [name, value] : root.get("riddles").get<picojson::object>()) {
            Riddle& riddle = out.riddles[name];
            riddle.players = whole(value, "players");
            riddle.solved = whole(value, "solved");
            riddle.attempts = whole(value, "attempts");
            riddle.wrongBeforeRight = whole(value, "wrong_before_right");
            riddle.hints = whole(value, "hints");
            riddle.hintsFollowedByRight = whole(value, "hints_followed_by_right");
            if (value.contains("wrong_answers") && value.get("wrong_answers").is<picojson::object>()) {
                for (const auto& [answer, count] : value.get("wrong_answers").get<picojson::object>())
                    riddle.wrongAnswers[answer] = count.is<double>() ? static_cast<long long>(count.get<double>()) : 0;
            }
        }
    }
    return true;
}

} // namespace qh::story
