#include "StoryPlayer.h"

#include "StateDump.h"
#include "engine/LmSenario.h"
#include "engine/StoryState.h"
#include "platform/core/String.h"
#include "platform/storage/CredentialStore.h"
#include "platform/storage/FileUtils.h"
#include "platform/storage/SettingsStore.h"

#include <charconv>
#include <iostream>

namespace qh::story {

namespace {

// The next space-separated word of line, removed from it.
std::string_view nextWord(std::string_view& line)
{
    size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    size_t end = line.find(' ');
    std::string_view word = line.substr(0, end);
    line = end == std::string_view::npos ? std::string_view() : line.substr(end);
    return word;
}

// The rest of the line after the separating spaces.
std::string_view restOf(std::string_view line)
{
    size_t start = line.find_first_not_of(' ');
    return start == std::string_view::npos ? std::string_view() : line.substr(start);
}

std::optional<int32_t> integer(std::string_view word)
{
    int32_t value = 0;
    auto result = std::from_chars(word.data(), word.data() + word.size(), value);
    if (word.empty() || result.ec != std::errc() || result.ptr != word.data() + word.size())
        return std::nullopt;
    return value;
}

std::string withSlash(std::string dir)
{
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir;
}

} // namespace

StoryPlayer::StoryPlayer(Options options)
    : m_options(std::move(options))
    , m_clock(m_options.start)
{
    m_scopedClock = std::make_unique<ScopedClock>(m_clock);
    FileUtils& files = FileUtils::instance();
    files.setResourceRoot(withSlash(m_options.contentDir));
    files.setSearchPaths({ "GameData/", "GameImages/", "GameImages/icon/", "GameImages/scenario/", "GameImages/banner/", "" });
    files.setWritablePath(withSlash(m_options.dataDir));
    SettingsStore::instance().setFilePath(files.getWritablePath() + "settings.json");
    CredentialStore::instance().setDirectory(files.getWritablePath());
    if (m_options.transcript)
        m_transcript.emplace(stdout, m_options.start);
    build();
}

StoryPlayer::~StoryPlayer()
{
    LmSenario::deleteInstance();
}

void StoryPlayer::build()
{
    m_engine = LmSenario::getInstance();
    m_engine->initNewsFeedSetting();
    if (m_transcript)
        m_transcript->sync(*m_engine);
}

void StoryPlayer::restart()
{
    LmSenario::deleteInstance();
    resetStoryState();
    build();
}

void StoryPlayer::check()
{
    m_engine->checkAndAdvancedScenario();
    if (m_transcript)
        m_transcript->report(*m_engine);
}

void StoryPlayer::afterAction()
{
    if (m_transcript)
        m_transcript->report(*m_engine);
}

LmNewsFeed* StoryPlayer::newestEntry(std::string_view aid) const
{
    LmAvatar* avatar = m_engine->getAvatar(aid);
    return avatar ? avatar->latestEntry() : nullptr;
}

LmNewsFeed* StoryPlayer::wallEntry(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= _newsfeeds_.size())
        return nullptr;
    return _newsfeeds_[static_cast<size_t>(index)].get();
}

std::string StoryPlayer::answerOutcome(const LmNewsFeed* entry, bool wasAnswered, size_t inputsBefore) const
{
    if (!entry || wasAnswered || entry->inputs.size() == inputsBefore)
        return "ignored";
    if (entry->isCorrect)
        return "correct";
    return entry->isAnswered ? "wrong" : "wrong, try again";
}

bool StoryPlayer::execute(std::string_view line)
{
    std::string_view rest = line;
    std::string_view command = nextWord(rest);
    auto needInteger = [&](std::string_view what) -> std::optional<int32_t> {
        auto value = integer(nextWord(rest));
        if (!value)
            m_error = "\"" + std::string(command) + "\" needs " + std::string(what);
        return value;
    };
    auto needWord = [&](std::string_view what) -> std::optional<std::string> {
        std::string_view word = nextWord(rest);
        if (word.empty()) {
            m_error = "\"" + std::string(command) + "\" needs " + std::string(what);
            return std::nullopt;
        }
        return std::string(word);
    };
    auto noMore = [&]() {
        if (!restOf(rest).empty()) {
            m_error = "\"" + std::string(command) + "\" takes no more arguments";
            return false;
        }
        return true;
    };
    const auto name = [&](std::string_view aid) { return StoryTranscript::nameOf(*m_engine, aid); };
    // The entry a reply goes to: a wall index for the "wall-" commands, else a character id.
    struct Target {
        bool onWall = false;
        int32_t index = 0;
        std::string aid;
    };
    auto needTarget = [&](bool onWall) -> std::optional<Target> {
        Target target { onWall, 0, {} };
        if (onWall) {
            auto value = needInteger("a wall index");
            if (!value)
                return std::nullopt;
            target.index = *value;
        } else {
            auto word = needWord("a character id");
            if (!word)
                return std::nullopt;
            target.aid = *word;
        }
        return target;
    };
    const auto entryOf = [&](const Target& target) { return target.onWall ? wallEntry(target.index) : newestEntry(target.aid); };

    if (command == "now" || command == "wait" || command == "run") {
        auto value = needInteger("a number of seconds");
        if (!value || !noMore())
            return false;
        if (command == "now") {
            m_clock.set(*value);
            // A script that begins by setting the clock starts its times there.
            if (m_transcript && !m_started)
                m_transcript->setStart(*value);
        } else if (command == "wait") {
            m_clock.advance(*value);
        } else {
            if (*value < 0) {
                m_error = "\"run\" needs a number of seconds of 0 or more";
                return false;
            }
            for (int32_t i = 0; i < *value; ++i) {
                m_clock.advance(1);
                check();
            }
        }
        return true;
    }
    if (command == "check") {
        if (!noMore())
            return false;
        check();
        return true;
    }
    if (command == "name") {
        std::string text(restOf(rest));
        _savedataProfile_->setString("player_name", text);
        if (m_transcript)
            m_transcript->you("my name is now \"" + text + "\"");
        return true;
    }
    if (command == "friend") {
        auto aid = needWord("a character id");
        if (!aid || !noMore())
            return false;
        m_engine->addFriend(*aid);
        if (m_transcript)
            m_transcript->you("added " + name(*aid) + " as a friend");
        afterAction();
        return true;
    }
    if (command == "answer" || command == "wall-answer") {
        auto target = needTarget(command == "wall-answer");
        if (!target)
            return false;
        const bool onWall = target->onWall;
        std::string text(restOf(rest));
        LmNewsFeed* entry = entryOf(*target);
        RefPtr<LmNewsFeed> keep(entry);
        bool wasAnswered = entry && entry->isAnswered;
        size_t inputsBefore = entry ? entry->inputs.size() : 0;
        if (onWall)
            m_engine->inputProfileFeedComment(target->index, text);
        else
            m_engine->inputPesonalComment(target->aid, text);
        if (m_transcript) {
            std::string whom = entry ? name(entry->aid) : (onWall ? "wall post " + std::to_string(target->index) : name(target->aid));
            m_transcript->you((onWall ? "answer on " + whom + "'s post: \"" : "answer to " + whom + ": \"") + text + "\" -> "
                + answerOutcome(entry, wasAnswered, inputsBefore));
        }
        afterAction();
        return true;
    }
    if (command == "choose" || command == "wall-choose") {
        auto target = needTarget(command == "wall-choose");
        if (!target)
            return false;
        auto option = needInteger("an option number");
        if (!option || !noMore())
            return false;
        LmNewsFeed* entry = entryOf(*target);
        RefPtr<LmNewsFeed> keep(entry);
        bool wasAnswered = entry && entry->isAnswered;
        if (target->onWall)
            m_engine->selectProfileFeedComment(target->index, *option);
        else
            m_engine->selectPesonalComment(target->aid, *option);
        if (m_transcript) {
            std::string choice = std::to_string(*option);
            if (entry) {
                LmAvatar* avatar = m_engine->getAvatar(entry->aid);
                const LmMessage* message = avatar ? avatar->getMessage(entry->idx) : nullptr;
                if (message && message->select && *option >= 0 && static_cast<size_t>(*option) < message->select->size())
                    choice += ") " + StoryTranscript::shown((*message->select)[static_cast<size_t>(*option)]->shownText(), entry);
            }
            bool taken = entry && !wasAnswered && entry->selectIndex == *option;
            m_transcript->you("chose " + choice + " for " + (entry ? name(entry->aid) : name(target->aid)) + (taken ? "" : " -> ignored"));
        }
        afterAction();
        return true;
    }
    if (command == "hint" || command == "wall-hint") {
        auto target = needTarget(command == "wall-hint");
        if (!target || !noMore())
            return false;
        LmNewsFeed* entry = entryOf(*target);
        if (target->onWall)
            m_engine->updateHintProfile(target->index);
        else
            m_engine->updateHintPersonal(target->aid);
        if (m_transcript)
            m_transcript->you("asked " + (entry ? name(entry->aid) : name(target->aid)) + " for a hint");
        afterAction();
        return true;
    }
    if (command == "share" || command == "save" || command == "reset" || command == "restart" || command == "dump" || command == "calls") {
        if (!noMore())
            return false;
        if (command == "share") {
            m_engine->share();
            if (m_transcript)
                m_transcript->you("shared the story");
            afterAction();
        } else if (command == "save") {
            m_engine->save();
        } else if (command == "reset") {
            m_engine->reset();
            if (m_transcript)
                m_transcript->sync(*m_engine);
        } else if (command == "restart") {
            restart();
        } else if (command == "dump") {
            std::fputs((dumpState(*m_engine) + "\n").c_str(), stdout);
        } else {
            std::fputs((m_bridge.takeCallsText() + "\n").c_str(), stdout);
        }
        return true;
    }
    m_error = "unknown command \"" + std::string(command) + "\"";
    return false;
}

int StoryPlayer::run(std::istream& script)
{
    std::string line;
    int number = 0;
    while (std::getline(script, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string_view text = restOf(line);
        if (text.empty() || text.front() == '#')
            continue;
        bool ok = execute(text);
        if (!text.starts_with("now"))
            m_started = true;
        if (!ok) {
            std::fflush(stdout);
            std::fprintf(stderr, "quietholm-story: line %d: %s\n", number, m_error.c_str());
            return 2;
        }
    }
    std::fflush(stdout);
    return 0;
}

} // namespace qh::story
