/*
 * Gives an engine test its own world on disk and in memory. SetUp points the process-wide file,
 * settings, credential and analytics singletons at a fresh temporary folder, drops the engine left
 * by an earlier test and captures the log; TearDown drops the engine again, puts the old sink back
 * and deletes the folder. A test writes its scenario files first, then calls start(), moves time
 * on with run(), and reads the outcome through privateIds(), wallIds(), transcript() or logged().
 * Because the engine and its story state are global, two of these fixtures cannot be live at once
 * in one process.
 */
#pragma once

// A tiny story world for engine tests: scenario files written by the test into a fresh content
// folder, a fresh writable folder for the saves, a virtual clock, a recording bridge that answers
// as the desktop platform layer does, and the engine's log captured.

#include "analytics/KPIManager.h"
#include "engine/LmSenario.h"
#include "engine/StoryState.h"
#include "host/WordNormalizer.h"
#include "platform/bridge/RecordingBridge.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/storage/CredentialStore.h"
#include "platform/storage/FileUtils.h"
#include "platform/storage/SettingsStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace qh::test {

inline constexpr const char* kBridge = "zavo/vynapp/lumora";
// A JNI descriptor: string, int, string and int go in, and the final V means nothing is returned.
inline constexpr const char* kNotifySignature = "(Ljava/lang/String;ILjava/lang/String;I)V";
inline constexpr const char* kEventSignature = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V";
// 2023-11-14 22:13:20 UTC; tests run with TZ=UTC.
inline constexpr int32_t kStart = 1700000000;

class StoryTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so clock has to stay declared above
    // m_scopedClock, which is built from it and is destroyed before it.
    StoryTest()
        : m_scopedClock(clock)
    {
    }

    void SetUp() override
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        // mkdtemp overwrites the six X characters in place, so this must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/qh-engine-XXXXXX";
        root = ::mkdtemp(pattern);
        // The trailing slashes matter: writeContent(), fileBytes() and dataFileExists() append a
        // bare file name to these strings.
        content = root + "/content/";
        data = root + "/data/";
        std::filesystem::create_directories(content + "GameData");
        std::filesystem::create_directories(data);
        FileUtils& files = FileUtils::instance();
        files.setResourceRoot(content);
        files.setSearchPaths({ "GameData/" });
        files.setWritablePath(data);
        SettingsStore::instance().setFilePath(data + "settings.json");
        CredentialStore::instance().setDirectory(data);
        KPIManager::sharedInstance().resetForTesting();
        // A loopback endpoint keeps whatever the analytics code sends on this machine.
        KPIManager::sharedInstance().setEndpoint("http://127.0.0.1:1/");

        LmSenario::deleteInstance();
        resetStoryState();
        // The sink captures this fixture, so TearDown has to replace it before the fixture is
        // destroyed. What was logged earlier in SetUp is not in logs.
        m_previousSink = setLogSink([this](std::string_view line) { logs.emplace_back(line); });

        bridge.answer(kBridge, "getGameVersion", "()Ljava/lang/String;", std::string("1.0.0"));
        // Answered by calculation instead of a fixed value: the word passed in comes back through
        // the host's own normalizeWord(). A missing or non-string argument throws here.
        bridge.onCall(kBridge, "convertWord", "(Ljava/lang/String;)Ljava/lang/String;",
            [](const std::vector<BridgeValue>& args) -> BridgeValue { return normalizeWord(std::get<std::string>(args.at(0))); });
        bridge.answer(kBridge, "showLocalNotification", kNotifySignature);
        bridge.answer(kBridge, "sendEvent", kEventSignature);
    }

    void TearDown() override
    {
        // The engine goes while the sink and the folder still exist, so anything logged or written
        // on its way out lands in this test's own world. The folder is removed last.
        LmSenario::deleteInstance();
        resetStoryState();
        setLogSink(m_previousSink);
        KPIManager::sharedInstance().resetForTesting();
        std::filesystem::remove_all(root);
    }

    void writeContent(const std::string& name, const std::string& text)
    {
        // Replaces a file of the same name. The temporary stream closes at the end of this
        // statement, so the text is on disk when the method returns.
        std::ofstream(content + "GameData/" + name, std::ios::binary) << text;
    }
    void writeList(std::initializer_list<const char*> ids)
    {
        std::string text = "[";
        for (const char* id : ids) {
            // Anything beyond the opening bracket means an id was already added and a comma is
            // due. The ids mira and tom give ["mira","tom"]; an empty list gives [].
            if (text.size() > 1)
                text += ",";
            text += std::string("\"") + id + "\"";
        }
        writeContent("scenariolist", text + "]");
    }
    // A scenario file for id with the given profile members (without braces) and body.
    void writeScenario(const std::string& id, const std::string& profileMembers, const std::string& body)
    {
        std::string profile = "\"scenario\":\"" + id + "\",\"name\":\"" + id + " Name\"";
        // The comma is added only when members follow, since a trailing one would make the JSON
        // invalid.
        if (!profileMembers.empty())
            profile += "," + profileMembers;
        // The body is pasted in unchanged and must be a complete JSON value, normally the array of
        // entries. Ids and members are not escaped either.
        writeContent(id + ".scro", "{\"profile\":{" + profile + "},\"body\":" + body + "}");
    }

    // Builds the engine as the start-up screen does.
    LmSenario& start()
    {
        LmSenario* engine = LmSenario::getInstance();
        engine->initNewsFeedSetting();
        return *engine;
    }
    // The next process: saves stay, memory goes.
    LmSenario& restart()
    {
        // The reference from an earlier start() must not be used past this point; take the one
        // returned here.
        LmSenario::deleteInstance();
        resetStoryState();
        return start();
    }
    // Advances the clock one second at a time, checking after each, as the periodic driver does.
    void run(LmSenario& engine, int seconds)
    {
        // Checking after each second matters: run(engine, 3) gives three checks at three different
        // times, where a single advance of 3 would give one. With 0 seconds nothing happens.
        for (int i = 0; i < seconds; ++i) {
            clock.advance(1);
            engine.checkAndAdvancedScenario();
        }
    }

    // Delivered ids of a character's private entries, oldest first.
    static std::vector<int> privateIds(const LmAvatar& avatar)
    {
        std::vector<int> ids;
        for (const auto& entry : avatar.newsfeed)
            ids.push_back(entry->idx);
        return ids;
    }
    // Wall entries as "aid:idx", in wall order.
    static std::vector<std::string> wallIds()
    {
        std::vector<std::string> ids;
        for (const auto& entry : _newsfeeds_)
            ids.push_back(entry->aid + ":" + std::to_string(entry->idx));
        return ids;
    }
    // What was delivered and answered, one line per entry: what a save and load must keep.
    static std::string transcript(LmSenario& engine)
    {
        std::string out;
        // Flags are printed only when set and numbers always, so a change in one of these fields
        // shows up as a different line when two transcripts are compared.
        auto entryLine = [&](const LmNewsFeed& e) {
            out += "  " + e.aid + ":" + std::to_string(e.idx) + " at " + std::to_string(e.posttime) + " srt " + std::to_string(e.srt)
                + (e.isRead ? " read" : "") + (e.isAnswered ? " answered" : "") + " select " + std::to_string(e.selectIndex)
                + (e.isCorrect ? " correct" : "") + (e.isLatest ? " latest" : "") + " hints " + std::to_string(e.hintNum)
                + " hintEnd " + std::to_string(e.isHintEnd) + " dispaid " + e.dispaid + " inputs";
            // Answers and their times are separate lists matched by index. If the times run short,
            // a question mark is printed instead of reading past the end, so the mismatch stays
            // visible.
            for (size_t i = 0; i < e.inputs().size(); ++i)
                out += " " + e.inputs()[i] + "@" + (i < e.inputTimes().size() ? e.inputTimes()[i] : "?");
            out += "\n";
        };
        for (const auto& avatar : engine.avatarList()) {
            const LmAvatar& a = *avatar;
            out += a.scenario + (a.pending ? " pending" : "") + (a.isFriend ? " friend" : "") + " w" + std::to_string(a.wparam)
                + " m" + std::to_string(a.mparam) + " msg " + std::to_string(a.lastmsgid) + "/" + std::to_string(a.nextmsgid) + "@"
                + std::to_string(a.nextposttime) + " wall " + std::to_string(a.lastwallid) + "/" + std::to_string(a.nextwallid) + "@"
                + std::to_string(a.nextwalltime) + "\n";
            for (const auto& entry : a.newsfeed)
                entryLine(*entry);
        }
        out += "wall\n";
        for (const auto& entry : _newsfeeds_)
            entryLine(*entry);
        out += "flags";
        // Lists the numbers of the set flags, starting at 1; slot 0 is left out of the transcript.
        for (int flag = 1; flag < kLabelFlagCount; ++flag) {
            if (_lfg_[flag])
                out += " " + std::to_string(flag);
        }
        out += "\ntutorial " + std::to_string(_tutorialProgress_) + " srtmx " + std::to_string(engine.srtmx) + "\n";
        return out;
    }
    bool logged(std::string_view part) const
    {
        for (const auto& line : logs) {
            if (line.find(part) != std::string::npos)
                return true;
        }
        return false;
    }
    std::string fileBytes(const std::string& name) const
    {
        // A missing file yields an empty string just as an empty file does; dataFileExists() tells
        // the two apart.
        std::ifstream in(data + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool dataFileExists(const std::string& name) const { return std::filesystem::exists(data + name); }

    VirtualClock clock { kStart };
    RecordingBridge bridge;
    std::string root;
    std::string content;
    std::string data;
    std::vector<std::string> logs;

private:
    ScopedClock m_scopedClock;
    LogSink m_previousSink;
};

} // namespace qh::test
