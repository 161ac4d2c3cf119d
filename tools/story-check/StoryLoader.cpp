/*
 * Turns a content folder into a Story: the scenario list names the characters, and each id leads
 * to one .scro file holding a profile and a list of messages. Files are found through the search
 * folders, read whole and parsed before any field is looked at. Reading is forgiving: a fault is
 * reported, the field keeps a default, and the rest is still read, so one run shows many problems.
 * Only an unusable scenario list gives no story at all; an unusable character file just leaves
 * that character out. Malformed messages, options and crowd comments keep their places as default
 * entries, so positions match the JSON.
 */
#include "StoryLoader.h"

#include "JsonFields.h"

#include <exception>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

namespace qh::storycheck {

namespace fs = std::filesystem;

namespace {

// The game's resource search path, in order, relative to the content root.
const char* const kSearchFolders[] = {"GameData", "GameImages", "GameImages/icon", "GameImages/scenario", "GameImages/banner", ""};

} // namespace

fs::path findContentFile(const fs::path& contentDir, const std::string& name)
{
    // Only plain names are looked up. An id or file name containing a slash therefore ends up
    // reported as missing, even if such a path exists.
    if (name.empty() || name.find('/') != std::string::npos)
        return {};
    // The first folder holding the name wins, so a file in GameData hides one of the same name in
    // GameImages. The last, empty folder stands for the content root itself.
    for (const char* folder : kSearchFolders) {
        fs::path candidate = contentDir / folder / name;
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec))
            return candidate;
    }
    return {};
}

std::optional<std::string> readWholeFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    // For an empty file this sets the fail state of bytes, not of in, so the result is an empty
    // string and not a read failure.
    bytes << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return bytes.str();
}

std::string relativeName(const fs::path& contentDir, const fs::path& path)
{
    std::error_code ec;
    fs::path rel = fs::relative(path, contentDir, ec);
    // A path outside the content folder would come out starting with "..", which is harder to read
    // than the path as given, so that is returned instead.
    if (ec || rel.empty() || rel.native().rfind("..", 0) == 0)
        return path.string();
    return rel.generic_string();
}

// file is the name shown in problem lines, path the one opened. Whenever nothing is returned, the
// reason has already been reported, so callers just stop.
std::optional<picojson::value> parseJsonFile(const fs::path& path, const std::string& file, ProblemReport& report)
{
    std::optional<std::string> bytes = readWholeFile(path);
    if (!bytes) {
        report.error(file, "", "cannot be read");
        return std::nullopt;
    }
    picojson::value value;
    std::string err;
    std::string::const_iterator end;
    try {
        // The parser stops after the first complete value and returns where it stopped. If it
        // throws, end is never assigned; the err check below must return before end is used.
        end = picojson::parse(value, bytes->cbegin(), bytes->cend(), &err);
    } catch (const std::exception&) {
        // picojson throws (with an empty message) on numbers beyond double range.
        err = "a number is out of range";
    }
    if (!err.empty()) {
        // picojson's message starts with "syntax error at line N near: ..."
        report.error(file, "", "is not valid JSON: " + err);
        return std::nullopt;
    }
    // Only white space may follow the value: "[1] \n" passes, "[1] x" is refused.
    for (; end != bytes->cend(); ++end) {
        if (!std::isspace(static_cast<unsigned char>(*end))) {
            report.error(file, "", "is not valid JSON: text after the end of the document");
            return std::nullopt;
        }
    }
    return value;
}

StoryLoader::StoryLoader(fs::path contentDir, ProblemReport& report)
    : m_contentDir(std::move(contentDir))
    , m_report(report)
{
}

std::optional<Story> StoryLoader::load()
{
    Story story;
    fs::path listPath = findContentFile(m_contentDir, "scenariolist");
    // The story needs a file name for its problem lines even when the list is missing, so the
    // usual location stands in.
    story.scenarioListFile = listPath.empty() ? "GameData/scenariolist" : relativeName(m_contentDir, listPath);
    if (listPath.empty()) {
        m_report.error(story.scenarioListFile, "", "the scenario list is missing");
        return std::nullopt;
    }
    std::optional<picojson::value> list = parseJsonFile(listPath, story.scenarioListFile, m_report);
    if (!list)
        return std::nullopt;
    if (!list->is<picojson::array>()) {
        m_report.error(story.scenarioListFile, "", "must be a JSON array of character ids");
        return std::nullopt;
    }
    std::set<std::string> seen;
    size_t position = 0;
    for (const picojson::value& entry : list->get<picojson::array>()) {
        // Counts every entry, including those skipped below, so the number is the zero-based place
        // in the list.
        std::string where = "entry " + std::to_string(position++);
        if (!entry.is<std::string>()) {
            m_report.error(story.scenarioListFile, where, "must be a string (a character id)");
            continue;
        }
        const std::string& id = entry.get<std::string>();
        // The same id leads to the same file, so a repeat is not loaded again and the character
        // keeps its first position.
        if (!seen.insert(id).second) {
            m_report.warning(story.scenarioListFile, where, "\"" + id + "\" is listed twice; the second entry replaces the first");
            continue;
        }
        // A character that cannot be loaded has been reported by loadCharacter; the others are
        // still read.
        if (std::optional<Character> c = loadCharacter(id))
            story.characters.push_back(std::move(*c));
    }
    return story;
}

std::optional<Character> StoryLoader::loadCharacter(const std::string& id)
{
    std::string fileName = id + ".scro";
    fs::path path = findContentFile(m_contentDir, fileName);
    if (path.empty()) {
        m_report.error("GameData/" + fileName, "", "scenario file of listed character \"" + id + "\" is missing; the game skips the character");
        return std::nullopt;
    }
    Character c;
    c.id = id;
    c.file = relativeName(m_contentDir, path);
    std::optional<picojson::value> root = parseJsonFile(path, c.file, m_report);
    if (!root)
        return std::nullopt;
    if (!root->is<picojson::object>()) {
        m_report.error(c.file, "", "must be a JSON object with \"profile\" and \"body\"");
        return std::nullopt;
    }
    const picojson::object& object = root->get<picojson::object>();
    auto profile = object.find("profile");
    // A missing profile does not end the load: the character keeps a default profile and its
    // messages are still read and checked.
    if (profile == object.end() || !profile->second.is<picojson::object>())
        m_report.error(c.file, "profile", "\"profile\" must be an object");
    else
        readProfile(profile->second.get<picojson::object>(), c);
    auto body = object.find("body");
    if (body == object.end() || !body->second.is<picojson::array>()) {
        m_report.error(c.file, "body", "\"body\" must be an array of messages");
    } else {
        const picojson::array& messages = body->second.get<picojson::array>();
        // readMessage returns a message even for a malformed element, so the index in c.messages
        // equals the index in "body".
        for (size_t i = 0; i < messages.size(); ++i)
            c.messages.push_back(readMessage(messages[i], c.file, i));
    }
    // The top level is read without JsonFields, so its unknown keys have to be looked for by hand.
    for (const auto& [key, value] : object) {
        (void)value;
        if (key != "profile" && key != "body")
            m_report.warning(c.file, "", "unknown key \"" + key + "\" is ignored");
    }
    return c;
}

void StoryLoader::readProfile(const picojson::object& object, Character& c)
{
    JsonFields f(object, c.file, "profile", m_report);
    Profile& p = c.profile;
    p.name = f.text("name");
    p.age = f.text("age");
    p.proficon = f.text("proficon");
    p.profinfo = f.text("profinfo");
    p.profile = f.text("profile");
    p.sex = f.text("sex");
    p.scenario = f.text("scenario");
    // rarity and chf default to 1, not 0, both when the key is missing and when its value has the
    // wrong type.
    p.rarity = f.integer("rarity", 1);
    p.cidx = f.integer("cidx", 0);
    p.extraparam1 = f.text("extraparam1");
    p.messageBg = f.text("messageBg");
    p.profileBg = f.text("profileBg");
    p.wait = f.integer("wait", 0);
    p.chf = f.integer("chf", 1);
    std::vector<int> fg = f.integers("fg");
    if (fg.size() > 3)
        m_report.warning(c.file, "profile", "\"fg\" has more than three flags; only the first three count");
    // With fewer than three flags the remaining places keep their defaults; extra ones are dropped
    // after the warning above.
    for (size_t i = 0; i < fg.size() && i < 3; ++i)
        p.fg[i] = fg[i];
    f.reportUnknownKeys();
}

Message StoryLoader::readMessage(const picojson::value& value, const std::string& file, size_t position)
{
    Message m;
    m.position = position;
    if (!value.is<picojson::object>()) {
        // -1 makes messageWhere name the message by its place, such as "body[4]", because no id
        // can be read from it.
        m_report.error(file, messageWhere(-1, position), "a message must be a JSON object");
        return m;
    }
    const picojson::object& object = value.get<picojson::object>();
    auto idx = object.find("idx");
    // A silent first read, needed because the label given to JsonFields, such as "idx 12", depends
    // on the id. The second read through f below reports a wrong type and marks the key as seen.
    if (idx != object.end())
        jsonInteger(idx->second, m.idx);
    JsonFields f(object, file, messageWhere(m.idx, position), m_report);
    m.hasIdx = f.has("idx");
    m.idx = f.integer("idx", -1);
    m.text = f.text("message");
    m.label = f.text("label");
    m.labelno = f.integer("labelno");
    m.photo = f.text("photo");
    m.photoinfo = f.text("photoinfo");
    // For wall, end and stop the presence of the key is what counts; its value is not looked at,
    // so "wall": false also sets the flag.
    m.wall = f.raw("wall") != nullptr;
    m.end = f.raw("end") != nullptr;
    m.stop = f.raw("stop") != nullptr;
    m.wait = f.integer("wait");
    readEventGate(f, m);
    readOptions(f, m);
    m.nextto = f.text("nextto");
    m.friendId = f.text("friend");
    m.dinputcon = f.integer("dinputcon");
    m.dinputnum = f.integer("dinputnum");
    // Remembered apart from the list, since a missing key and an empty list both read as no
    // answers.
    m.hasDinput = f.has("dinput");
    m.dinput = f.texts("dinput");
    if (m.hasDinput) {
        m.dilabel = f.text("dilabel");
        m.dilabel2 = f.text("dilabel2");
        m.dintime = f.integer("dintime");
    } else {
        // These keys are not read without "dinput". Their presence is kept in hasDilabelKeys, and
        // known stops them from also being reported as unknown keys.
        for (const char* key : {"dilabel", "dilabel2", "dintime"}) {
            m.hasDilabelKeys |= f.has(key);
            f.known(key);
        }
    }
    readCrowdComments(f, m);
    if (const picojson::value* like = f.raw("like")) {
        m.hasLike = true;
        m.like = f.integers("like");
        // integers has already reported a value that is not an array, so the array test avoids a
        // second error for it. More than four numbers are accepted here.
        if (like->is<picojson::array>() && m.like.size() < 4)
            m_report.error(file, f.where(), "\"like\" must hold four whole numbers");
    }
    m.lfgcon = f.integer("lfgcon");
    std::vector<int> lfg = f.integers("lfg");
    if (lfg.size() > 3)
        m_report.warning(file, f.where(), "\"lfg\" has more than three flags; only the first three count");
    for (size_t i = 0; i < lfg.size() && i < 3; ++i)
        m.lfg[i] = lfg[i];
    m.read = f.integer("read");
    m.readlabel = f.integer("readlabel");
    m.hasChkids = f.has("chkids");
    m.chkids = f.texts("chkids");
    m.sharetext = f.text("sharetext");
    m.hint = f.text("hint");
    m.hintid = f.text("hintid");
    m.dLabel = f.text("d_label");
    m.dName = f.text("d_name");
    m.dIcon = f.text("d_icon");
    m.ePoint = f.integer("e_point");
    m.hasEPointTargetKey = f.has("e_point_target");
    // The target is read only when there are points to give. With 0 points the key is just marked
    // as known, and hasEPointTargetKey still tells that it was there.
    if (m.ePoint != 0)
        m.ePointTarget = f.text("e_point_target");
    else
        f.known("e_point_target");
    m.tprogress = f.integer("tprogress");
    // Must follow every read above, including those in the helper functions, which share f and its
    // set of seen keys.
    f.reportUnknownKeys();
    return m;
}

void StoryLoader::readEventGate(JsonFields& f, Message& m)
{
    const picojson::value* v = f.raw("event");
    if (!v)
        return;
    m.hasEvent = true;
    const picojson::array empty;
    // Both branches are const arrays, so a refers to one of them without copying, and the size
    // test below also works when the value is not an array.
    const picojson::array& a = v->is<picojson::array>() ? v->get<picojson::array>() : empty;
    bool wellFormed = v->is<picojson::array>() && a.size() >= 3 && a[0].is<std::string>() && a[1].is<std::string>();
    if (wellFormed) {
        m.event.counterName = a[0].get<std::string>();
        m.event.comparison = a[1].get<std::string>();
        // The two names are stored before the number is tested, so a gate with a bad number still
        // has its counter and comparison.
        wellFormed = jsonInteger(a[2], m.event.value);
    }
    if (!wellFormed)
        m_report.error(f.file(), f.where(), "\"event\" must be [counter name, comparison, whole number]");
    // ["wparam", "gt", 3] gives the wall counter, value 3 and atLeast true. Any name other than
    // the two tested here selects the sum, and any comparison other than "gt" leaves atLeast
    // false; neither is reported at this point.
    if (m.event.counterName == "wparam")
        m.event.counter = Counter::Wall;
    else if (m.event.counterName == "mparam")
        m.event.counter = Counter::Message;
    else
        m.event.counter = Counter::Sum;
    m.event.atLeast = m.event.comparison == "gt";
}

void StoryLoader::readOptions(JsonFields& f, Message& m)
{
    const picojson::value* v = f.raw("select");
    if (!v)
        return;
    // Set before the type check, so a malformed "select" still counts as present, with no options.
    m.hasSelect = true;
    if (!v->is<picojson::array>()) {
        m_report.error(f.file(), f.where(), "\"select\" must be an array of options");
        return;
    }
    size_t n = 0;
    for (const picojson::value& e : v->get<picojson::array>()) {
        std::string where = f.where() + " option " + std::to_string(n++);
        ReplyOption o;
        if (!e.is<picojson::object>()) {
            m_report.error(f.file(), where, "an option must be a JSON object");
            // The default option holds the place, so later options keep the index used in their
            // labels, such as "idx 12 option 1".
            m.select.push_back(o);
            continue;
        }
        JsonFields of(e.get<picojson::object>(), f.file(), where, m_report);
        o.reply = of.text("reply");
        o.disprep = of.text("disprep");
        o.point = of.integer("point");
        if (o.point != 0)
            o.pointTarget = of.text("point_target");
        else
            of.known("point_target");
        o.time = of.integer("time");
        o.label = of.text("label");
        o.hasLabel2 = of.has("label2");
        o.hasTime2 = of.has("time2");
        // label2 decides whether the second pair is read. A lone time2 is not read, only
        // remembered in hasTime2 and marked as known.
        if (o.hasLabel2) {
            o.label2 = of.text("label2");
            o.time2 = of.integer("time2");
        } else {
            of.known("time2");
        }
        of.reportUnknownKeys();
        m.select.push_back(o);
    }
}

void StoryLoader::readCrowdComments(JsonFields& f, Message& m)
{
    const picojson::value* v = f.raw("gaya");
    if (!v)
        return;
    m.hasGaya = true;
    if (!v->is<picojson::array>()) {
        m_report.error(f.file(), f.where(), "\"gaya\" must be an array of crowd comments");
        return;
    }
    size_t n = 0;
    for (const picojson::value& e : v->get<picojson::array>()) {
        CrowdComment g;
        g.position = n;
        std::string where = f.where() + " gaya " + std::to_string(n++);
        const picojson::array empty;
        const picojson::array& a = e.is<picojson::array>() ? e.get<picojson::array>() : empty;
        // The order matters: the size is tested before any element is touched, and the && chain
        // stops at the first mismatch. If only the kind is wrong, the delay has already been
        // stored.
        bool ok = e.is<picojson::array>() && a.size() >= 4 && a[0].is<std::string>() && a[1].is<std::string>()
            && jsonInteger(a[2], g.delay) && jsonInteger(a[3], g.kind);
        if (ok) {
            g.commenter = a[0].get<std::string>();
            g.text = a[1].get<std::string>();
            // The fifth element is optional, but a wrong one is reported; commenter and text are
            // kept all the same.
            if (a.size() >= 5 && !jsonInteger(a[4], g.extra))
                ok = false;
        }
        if (!ok)
            m_report.error(f.file(), where, "a crowd comment must be [commenter, text, delay, kind] with an optional icon number");
        m.gaya.push_back(g);
    }
}

} // namespace qh::storycheck
