/*
 * Builds a small, self-consistent story data set in a temporary directory for tests to alter and
 * check. The constructor parses the scenario and art JSON into editable trees in m_json and keeps
 * the other files as raw strings in m_text. The accessors return references into those trees, so a
 * change made through them reaches disk only at the next write(), which returns the directory to
 * read from. The destructor deletes that directory, so the path is usable only while the fixture
 * lives.
 */
#include "content/StoryFixture.h"

#include <fstream>
#include <random>
#include <stdexcept>

namespace qh::storycheck::test {

namespace fs = std::filesystem;

namespace {

// The tutorial flow the screens need, then one more character that ends the story.
const char* const kTutorial = R"({
  "profile": {"name": "Guide", "scenario": "Tutorial", "cidx": 0, "proficon": "guide.png"},
  "body": [
    {"idx": 0, "message": "Hello {player_name}.", "wait": 1},
    {"idx": 1, "label": "tutorial_progress1", "message": "Ready?",
     "select": [{"reply": "Yes", "label": "ready", "label2": "Tutorial_2", "time2": 2}]},
    {"idx": 2, "label": "ready", "message": "Look at the wall.", "stop": 1},
    {"idx": 3, "wall": 1, "label": "Tutorial_2", "message": "What colour is the door?", "photo": "door.png",
     "dinput": ["red"], "dinputnum": 2, "dilabel": "Tprog1", "dilabel2": "Tprog1",
     "gaya": [["Tutorial", "Hint: look at the door.", 0, 101, 0], ["Neighbour", "Welcome!", 30, 0, 1]]},
    {"idx": 4, "label": "Tprog1", "message": "Now open Messages.", "select": [{"reply": "Done", "label": "tutorial_end"}]},
    {"idx": 5, "label": "tutorial_end", "message": "That's all.", "wait": 1},
    {"idx": 6, "labelno": 109, "chkids": ["mira"], "message": "Off you go.", "end": 1}
  ]
})";

// The 109 in "fg" matches the labelno of the tutorial's last message, whose chkids names "mira";
// change them together. The question and both hints take "moon" and point to "won", the label of
// idx 3.
const char* const kMira = R"({
  "profile": {"name": "Mira", "scenario": "mira", "cidx": 1, "proficon": "mira.png", "chf": 1, "fg": [109]},
  "body": [
    {"idx": 0, "message": "What is the secret word?", "hint": "h1",
     "dinput": ["moon"], "dinputnum": 2, "dilabel": "won", "dilabel2": "won"},
    {"idx": 1, "hintid": "h1", "hint": "h1", "message": "Hint one.",
     "dinput": ["moon"], "dinputnum": 2, "dilabel": "won", "dilabel2": "won"},
    {"idx": 2, "hintid": "h1", "hint": "h1", "message": "Hint two.",
     "dinput": ["moon"], "dinputnum": 2, "dilabel": "won", "dilabel2": "won"},
    {"idx": 3, "label": "won", "labelno": 110, "message": "The end.", "end": 1}
  ]
})";

// Each file name here is used elsewhere in the fixture, as a proficon, a photo or the icon in
// gayainfo.json. A new entry also needs its picture added to the list in write().
const char* const kArt = R"([
  {"file": "guide.png", "kind": "icon", "width": 180, "height": 180, "palette": ["#112233"], "subject": "a guide"},
  {"file": "mira.png", "kind": "icon", "width": 180, "height": 180, "palette": ["#112233"], "subject": "Mira"},
  {"file": "door.png", "kind": "photo", "width": 450, "height": 300, "palette": ["#aa0000"], "subject": "a red door"},
  {"file": "crowd.png", "kind": "gaya_icon", "width": 128, "height": 128, "palette": ["#112233"], "subject": "a neighbour"}
])";

} // namespace

picojson::value parseJson(const std::string& text)
{
    picojson::value v;
    std::string err = picojson::parse(v, text);
    // picojson reports a parse failure through the returned string, which is empty on success.
    if (!err.empty())
        throw std::runtime_error("fixture JSON: " + err);
    return v;
}

StoryFixture::StoryFixture()
{
    std::random_device rd;
    // Two random numbers in the name keep fixtures that run at the same time from sharing a
    // directory.
    m_dir = fs::temp_directory_path() / ("qh-story-check-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(m_dir);
    m_json["GameData/Tutorial.scro"] = parseJson(kTutorial);
    m_json["GameData/mira.scro"] = parseJson(kMira);
    m_json["art/story-art.json"] = parseJson(kArt);
    m_text["GameData/scenariolist"] = R"(["Tutorial", "mira"])";
    // door.png is 450 by 300 in the art manifest and is listed here under its height, 300.
    m_text["GameData/imginfo.json"] = R"({"300": ["door.png"], "450": []})";
    m_text["GameData/gayainfo.json"] = R"([["Neighbour", "crowd.png", "next door"]])";
    m_text["GameData/credit.txt"] = "Director\nA. Person\n";
}

StoryFixture::~StoryFixture()
{
    std::error_code ec;
    // The error_code overload reports failure without throwing a filesystem error, which would end
    // the program if it escaped a destructor.
    fs::remove_all(m_dir, ec);
}

picojson::object& StoryFixture::scenario(const std::string& id)
{
    auto it = m_json.find("GameData/" + id + ".scro");
    if (it == m_json.end())
        throw std::runtime_error("no fixture character " + id);
    return it->second.get<picojson::object>();
}

picojson::array& StoryFixture::body(const std::string& id)
{
    return scenario(id)["body"].get<picojson::array>();
}

picojson::object& StoryFixture::profile(const std::string& id)
{
    return scenario(id)["profile"].get<picojson::object>();
}

// Finds a message by its "idx" value, not its position, so message("mira", 3) still works after
// entries are inserted or reordered. With duplicates the first wins. Adding to or removing from
// body() can invalidate the returned reference.
picojson::object& StoryFixture::message(const std::string& id, int idx)
{
    for (picojson::value& m : body(id)) {
        picojson::object& o = m.get<picojson::object>();
        if (o["idx"].get<double>() == idx)
            return o;
    }
    throw std::runtime_error("no fixture message " + std::to_string(idx));
}

void StoryFixture::setFile(const std::string& relativePath, const std::string& text)
{
    // Dropping the parsed tree makes the raw text the sole source for this path, so it may be
    // malformed JSON. For a .scro file, references taken earlier dangle and scenario() throws from
    // then on.
    m_json.erase(relativePath);
    m_text[relativePath] = text;
}

fs::path StoryFixture::write()
{
    auto put = [&](const std::string& rel, const std::string& text) {
        fs::path p = m_dir / rel;
        fs::create_directories(p.parent_path());
        // Binary mode keeps line endings as given, and the temporary stream closes the file at the
        // end of the statement.
        std::ofstream(p, std::ios::binary) << text;
    };
    for (const auto& [rel, value] : m_json) {
        // Raw text takes precedence over a tree with the same path.
        if (!m_text.count(rel))
            put(rel, value.serialize(true));
    }
    for (const auto& [rel, text] : m_text)
        put(rel, text);
    // The manifest's pictures as drawn (the checker looks only for the files).
    for (const char* picture : {"icon/guide.png", "icon/mira.png", "scenario/door.png", "icon/crowd.png"})
        put(std::string("GameImages/") + picture, "");
    return m_dir;
}

} // namespace qh::storycheck::test
