/*
 * Builds a story in two halves that must agree: scenario files holding the messages, and save
 * files that claim a first stretch of those messages was already delivered. Text comes from a
 * seeded generator, so the same shape gives the same bytes in any process. Scenario JSON is
 * concatenated by hand, while saves are built from LmNewsFeed entries, turned into dictionaries
 * and written scrambled. The link between the halves is message parity, odd for the wall and even
 * for private chat, which the scenario writer, the message count and the save counters all rely
 * on.
 */
#include "LargeStory.h"

#include "engine/LmNewsFeed.h"
#include "engine/SaveStore.h"
#include "foundation/DictionaryText.h"
#include "platform/core/Array.h"
#include "platform/core/Dictionary.h"
#include "platform/core/String.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace qh::bench {

namespace {

constexpr int32_t kStoryStart = 1700000000;
// Far enough ahead that nothing is due during a benchmark.
constexpr int32_t kFarFuture = 2000000000;

// Adding, removing or reordering words changes nearly all generated text, so kStoryStamp in the
// engine benchmark must change too, or stories already on disk are reused. The last three words
// put multi-byte UTF-8 into the messages.
const char* const kWords[] = { "lantern", "harbour", "the", "quiet", "keeper", "salt", "tide", "night", "north", "gull",
    "rope", "bell", "fog", "lamp", "pier", "window", "letter", "someone", "again", "光", "灯台", "静か" };

// Steps a linear congruential generator once per word; unsigned arithmetic wraps by definition, so
// a seed gives the same sentence everywhere. Zero words give an empty string.
std::string sentence(int seed, int words)
{
    std::string text;
    unsigned state = static_cast<unsigned>(seed) * 2654435761u + 12345u;
    for (int i = 0; i < words; ++i) {
        state = state * 1103515245u + 12345u;
        if (i)
            text += (state >> 24) % 11 == 0 ? "\n" : " ";
        // The word comes from the upper bits because the low bits of such a generator repeat after
        // short cycles.
        text += kWords[(state >> 16) % (sizeof kWords / sizeof kWords[0])];
    }
    return text;
}

// Escapes quotes, backslashes and newlines only, so text must hold no other control characters.
// UTF-8 bytes pass through unchanged.
std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// Enough messages for every saved entry and a few hundred deliveries after them: wall entries
// are posts 1, 3, 5, ... and private entries messages 0, 2, 4, ...
int messagesPerCharacter(const LargeStoryShape& shape)
{
    int wall = shape.wallEntries / shape.characters;
    int chats = shape.privateEntries / shape.characters;
    // Doubled because each kind uses every second index. For 30,000 wall and 4,000 private entries
    // over 40 characters: max(500, 2 * max(750, 100) + 400) = 1900.
    return std::max(shape.messagesPerCharacter, 2 * std::max(wall, chats) + 400);
}

std::string scenarioFile(int n, const LargeStoryShape& shape)
{
    std::string id = characterId(n);
    std::string text = "{\"profile\":{\"name\":" + jsonString("Character " + std::to_string(n)) + ",\"scenario\":\"" + id
        + "\",\"cidx\":" + std::to_string(100 + n) + ",\"profile\":" + jsonString(sentence(n, 30)) + "},\"body\":[";
    const int messages = messagesPerCharacter(shape);
    for (int idx = 0; idx < messages; ++idx) {
        if (idx)
            text += ",";
        // Must match the indices writeLargeStory saves, 2 * round + 1 for the wall and 2 * i for
        // private entries; otherwise saved entries would point at messages of the other kind.
        const bool wall = idx % 2 == 1;
        int seed = n * 1000 + idx;
        text += "{\"idx\":" + std::to_string(idx) + ",\"message\":" + jsonString(sentence(seed, 8 + seed % 25));
        if (wall) {
            text += ",\"wall\":1,\"like\":[1,3,9,2],\"gaya\":[[\"c1\"," + jsonString(sentence(seed + 1, 6)) + ",600,0],[\"c2\","
                + jsonString(sentence(seed + 2, 9)) + ",0,2],[\"c3\"," + jsonString(sentence(seed + 3, 5)) + ",0,101]]";
            if (idx % 6 == 1)
                text += ",\"photo\":\"photo" + std::to_string(idx % 7) + ".png\"";
        } else if (idx % 8 == 0) {
            // Of the even messages, 0, 8, 16, ... offer replies and 4, 12, 20, ... take typed
            // input; 2, 6, 10, ... are plain.
            text += ",\"select\":[{\"reply\":" + jsonString(sentence(seed + 4, 4)) + "},{\"reply\":" + jsonString(sentence(seed + 5, 3))
                + ",\"disprep\":\"fine\"}]";
        } else if (idx % 8 == 4) {
            text += ",\"dinput\":[\"lantern\",\"lamp\"],\"dinputnum\":2";
        }
        text += "}";
    }
    return text + "]}";
}

void writeSave(const std::string& path, const Dictionary& dictionary)
{
    std::string text;
    outputDictionary(dictionary, text);
    SaveStore::writeScrambled(path, text);
}

} // namespace

std::string characterId(int n)
{
    char id[16];
    // Pads to two digits, so 7 gives "c07" and 100 gives "c100"; the buffer has room for any int.
    std::snprintf(id, sizeof id, "c%02d", n);
    return id;
}

// Both directories must end in a slash, since file names are appended directly, and
// shape.characters must not be zero, as the counts are divided by it.
void writeLargeStory(const std::string& contentDir, const std::string& dataDir, const LargeStoryShape& shape)
{
    std::filesystem::create_directories(contentDir + "GameData");
    std::filesystem::create_directories(dataDir);
    std::string list = "[";
    for (int n = 0; n < shape.characters; ++n) {
        list += (n ? ",\"" : "\"") + characterId(n) + "\"";
        std::ofstream(contentDir + "GameData/" + characterId(n) + ".scro") << scenarioFile(n, shape);
    }
    std::ofstream(contentDir + "GameData/scenariolist") << list + "]";

    // Integer division drops the remainder: 300 wall entries over 40 characters become 7 each, 280
    // in all.
    const int wallPerCharacter = shape.wallEntries / shape.characters;
    const int privatePerCharacter = shape.privateEntries / shape.characters;
    auto wall = Array::create();
    auto friends = Array::create();
    int srt = 0;
    for (int round = 0; round < wallPerCharacter; ++round) {
        // Characters take turns within a round, so srt and the post time rise together along the
        // wall. With 40 characters, c02 in round 1 gets message 3, srt 42 and a time 2520 seconds
        // after the start.
        for (int n = 0; n < shape.characters; ++n) {
            LmNewsFeed entry(characterId(n), 2 * round + 1, kStoryStart + srt * 60, 0, 0);
            entry.srt = srt++;
            entry.isRead = round % 3 != 0;
            entry.readTime = entry.posttime + 30;
            if (round % 5 == 0) {
                entry.isAnswered = true;
                entry.selecttime = entry.posttime + 100;
                entry.editInputs() = { "lamp" };
                entry.editInputTimes() = { "0" };
            }
            auto saved = Dictionary::create();
            entry.makeSaveData(*saved);
            wall->addObject(saved);
        }
    }
    for (int n = 0; n < shape.characters; ++n) {
        friends->addObject(String::create(characterId(n)));
        auto character = Dictionary::create();
        character->setString("new", "1");
        character->setString("wparam", "0");
        character->setString("mparam", "0");
        // The counters continue the saved entries with the same parity: 100 private entries end at
        // message 198 with 200 next, and 75 wall entries end at 149 with 151 next.
        character->setString("lastmsgid", std::to_string(2 * (privatePerCharacter - 1)));
        character->setString("nextmsgid", std::to_string(2 * privatePerCharacter));
        character->setString("nextposttime", std::to_string(kFarFuture));
        character->setString("lastposttime", "0");
        character->setString("lastwallid", std::to_string(2 * wallPerCharacter - 1));
        character->setString("nextwallid", std::to_string(2 * wallPerCharacter + 1));
        character->setString("nextwalltime", std::to_string(kFarFuture));
        auto entries = Array::create();
        for (int i = 0; i < privatePerCharacter; ++i) {
            LmNewsFeed entry(characterId(n), 2 * i, kStoryStart + i * 120, 0, 0);
            // Only the newest private entry stays unread, and it alone is marked latest.
            entry.isRead = i + 1 < privatePerCharacter;
            entry.readTime = entry.posttime + 5;
            entry.isLatest = i + 1 == privatePerCharacter;
            // Every fourth entry is message 0, 8, 16, ..., exactly those that scenarioFile gives a
            // select list, so the answers recorded here belong to messages that offer replies.
            if (i % 4 == 0) {
                entry.isAnswered = true;
                entry.selectIndex = 1;
                entry.selecttime = entry.posttime + 20;
            }
            auto saved = Dictionary::create();
            entry.makeSaveData(*saved);
            entries->addObject(saved);
        }
        // Private entries are stored in the character's own file, whereas the wall entries of all
        // characters share profile.svd.
        character->setObject(entries, "newsfeed");
        writeSave(dataDir + characterId(n) + ".svd", *character);
        writeSave(dataDir + characterId(n) + ".svd.bak", *character);
    }
    auto profile = Dictionary::create();
    profile->setString("player_name", "Bench Player");
    profile->setObject(wall, "newsfeed");
    profile->setObject(friends, "friends");
    std::string flags(500, '0');
    for (int flag = 113; flag <= 117; ++flag)
        flags[flag] = '1';
    profile->setString("lfg", flags);
    // One past the highest srt on the wall: entries 0 to 2999 give 3000.
    profile->setString("srtmx", std::to_string(srt));
    profile->setString("version", "1.0.0");
    writeSave(dataDir + "profile.svd", *profile);
    writeSave(dataDir + "profile.svd.bak", *profile);
}

} // namespace qh::bench
