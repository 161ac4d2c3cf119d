/*
 * Builds a lookup of the story's typed riddles from the scenario list and the .scro files it
 * names, then uses it to bring players' answers to a comparable form. read() fills the map and
 * adds to what is already there; find() and normalise() only consult it, so before a read every
 * riddle is unknown and gets mode 0. A riddle's key is built from the character's name and a
 * picture, so the order in which messages are walked decides which picture a chat riddle is filed
 * under.
 */
#include "RiddleBook.h"

#include "host/WordNormalizer.h"
#include "platform/json/OutsideJson.h"

#include <fstream>

namespace qh::report {

namespace {

constexpr int kExactMode = 2;
constexpr int kDateMode = 3;
constexpr int kNameMode = 4;

std::string readAll(const std::string& path, bool& ok)
{
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    // Opening decides ok; an empty file gives ok with an empty text, which is left to the JSON
    // parse to judge.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string text(const picojson::value& object, const char* key)
{
    // A missing or wrongly typed member reads as "", so callers can pass the result of a failed
    // lookup straight in.
    if (!object.is<picojson::object>() || !object.contains(key) || !object.get(key).is<std::string>())
        return {};
    return object.get(key).get<std::string>();
}

int whole(const picojson::value& object, const char* key)
{
    if (!object.is<picojson::object>() || !object.contains(key) || !object.get(key).is<double>())
        return 0;
    return static_cast<int>(object.get(key).get<double>());
}

// The message must already be known to be an object. Date and name riddles count even without
// listed answers; other modes, kExactMode among them, need a non-empty "dinput".
bool typedRiddle(const picojson::value& message)
{
    const auto& object = message.get<picojson::object>();
    auto answers = object.find("dinput");
    const bool hasAnswers = answers != object.end() && answers->second.is<picojson::array>() && !answers->second.get<picojson::array>().empty();
    const int mode = whole(message, "dinputcon");
    return hasAnswers || mode == kDateMode || mode == kNameMode;
}

void lowerAscii(std::string& text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
}

} // namespace

bool RiddleBook::read(const std::string& contentDir, std::string& error)
{
    std::string root = contentDir.empty() || contentDir.back() == '/' ? contentDir : contentDir + "/";
    bool ok = false;
    std::string listText = readAll(root + "GameData/scenariolist", ok);
    picojson::value list;
    if (!ok || !json::OutsideJson::parse(listText, list).empty() || !list.is<picojson::array>()) {
        error = "no readable scenario list in " + root + "GameData/";
        return false;
    }
    int order = 0;
    for (const auto& id : list.get<picojson::array>()) {
        if (!id.is<std::string>())
            continue;
        std::string path = root + "GameData/" + id.get<std::string>() + ".scro";
        picojson::value scenario;
        std::string bytes = readAll(path, ok);
        if (!ok || !json::OutsideJson::parse(bytes, scenario).empty() || !scenario.is<picojson::object>() || !scenario.contains("body")
            || !scenario.get("body").is<picojson::array>()) {
            error += (error.empty() ? "cannot read " : ", ") + path;
            continue;
        }
        const std::string name = text(scenario.get("profile"), "name");
        // Starts empty for each scenario, so a chat never borrows a picture from another
        // character's file.
        std::string lastPhoto;
        for (const auto& message : scenario.get("body").get<picojson::array>()) {
            if (!message.is<picojson::object>())
                continue;
            const std::string photo = text(message, "photo");
            const bool wall = message.contains("wall") && !message.get("wall").is<picojson::null>();
            if (typedRiddle(message)) {
                // A wall post names its own picture; a chat the nearest earlier picture.
                std::string key = name + "/謎/" + (wall || !photo.empty() ? photo : lastPhoto);
                // emplace keeps the first riddle filed under a key; a later message with the same
                // name and picture changes neither its mode nor its order.
                m_riddles.emplace(key, Riddle { whole(message, "dinputcon"), order });
            }
            // Counts every object message, riddle or not, and runs on across files. Orders
            // therefore have gaps but still sort by scenario list, then by message.
            ++order;
            if (!photo.empty())
                lastPhoto = photo;
        }
    }
    return true;
}

const RiddleBook::Riddle* RiddleBook::find(const std::string& name) const
{
    auto found = m_riddles.find(name);
    return found == m_riddles.end() ? nullptr : &found->second;
}

std::string RiddleBook::normalise(const std::string& name, const std::string& answer) const
{
    const Riddle* riddle = find(name);
    const int mode = riddle ? riddle->mode : 0;
    if (mode == kDateMode) {
        size_t digits = 0;
        while (digits < answer.size() && answer[digits] >= '0' && answer[digits] <= '9')
            ++digits;
        // In date mode "24th" and "24 Dec" both become "24". An answer with no leading digit falls
        // through to the usual word form below.
        if (digits > 0)
            return answer.substr(0, digits);
    }
    std::string typed = answer;
    lowerAscii(typed);
    if (mode == kExactMode)
        return typed;
    return normalizeWord(typed);
}

} // namespace qh::report
