/*
 * Turns a content directory into a Story that the checks can walk, and reports each shape problem
 * it meets on the way. load() reads the list of ids, then each id's scenario file through
 * loadCharacter(), which hands the profile and the body elements to their own readers; last, it
 * looks for scenario files the list doesn't name. A broken list ends the load, while a broken
 * character, message or option costs as little as possible: it is reported and the rest is still
 * read. File lookups take the first hit in one fixed folder order, and unsaved text stands in for
 * the file on disk.
 */
#include "StoryLoader.h"

#include "ScenarioKeys.h"
#include "Suggestion.h"
#include "UnsavedTexts.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace qh::storycheck {

namespace fs = std::filesystem;

namespace {

// The order matters: the first folder holding a name wins. The empty last entry is the content
// directory itself.
const char* const kSearchFolders[] = {"GameData", "GameImages", "GameImages/icon", "GameImages/scenario", "GameImages/banner", ""};

constexpr std::string_view kScenarioSuffix = ".scro";

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// The reader stops where it cannot go on, which for a missing comma is the start of the next
// member, often on the next line. Writers need the place where the comma belongs, and a comma
// before a closing bracket (allowed in many editors, not in JSON) is named as such.
void reportSyntax(const SourceText& source, const json::ParseError& error, ProblemReport& report)
{
    const std::string& bytes = source.bytes();
    // The error offset may lie past the last byte, so it is clamped before it serves as an index.
    size_t offset = std::min(error.offset, bytes.size());
    size_t before = offset;
    // Ends just after the last character that isn't white space. With a line break and a space
    // between {"a": 1 and "b", an error at offset 9 (the quote of "b") moves back to 7, right
    // behind the 1.
    while (before > 0 && isSpace(bytes[before - 1]))
        --before;
    std::string text = std::string("not valid JSON: ") + error.message;
    bool closes = offset < bytes.size() && (bytes[offset] == '}' || bytes[offset] == ']');
    // For [1, 2, ] with the error at the bracket (offset 7), the walk back gives 6 and byte 5 is
    // the comma, so the comma's own position is reported.
    if (closes && before > 0 && bytes[before - 1] == ',') {
        report.add(Code::JsonSyntax, source.file(), source.at(before - 1), "",
            std::string("not valid JSON: a comma before '") + bytes[offset] + "' (JSON allows no comma after the last member or element)");
        return;
    }
    // Depends on the wording of the JSON reader's message; if that text changes, the comma hint
    // disappears and the plain report below takes over.
    bool missingSeparator = std::strstr(error.message, "expected ','") != nullptr;
    // Only when white space was skipped does the place differ from where the reader stopped;
    // otherwise the general report already points at the right spot.
    if (missingSeparator && before > 0 && before < offset) {
        report.add(Code::JsonSyntax, source.file(), source.at(before), "", text + " (is a comma missing here?)");
        return;
    }
    report.add(Code::JsonSyntax, source.file(), source.at(offset), "", text);
}

} // namespace

std::span<const char* const> searchFolders()
{
    return kSearchFolders;
}

// Returns the first match in folder order, or an empty path when there is none. Names with a slash
// are refused, so content can't reach into other folders. A file that exists only as unsaved text
// counts as found.
fs::path findContentFile(const fs::path& contentDir, const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos)
        return {};
    for (const char* folder : kSearchFolders) {
        fs::path candidate = contentDir / folder / name;
        // The overload with an error code makes a missing folder count as "not here" instead of
        // throwing.
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec) || unsavedText(candidate))
            return candidate;
    }
    return {};
}

// Gives nullopt only when the file can't be opened or read; an empty file gives an empty string.
// Unsaved text is asked first, so the checks see what is being edited rather than the last saved
// state.
std::optional<std::string> readWholeFile(const fs::path& path)
{
    if (const std::string* text = unsavedText(path))
        return *text;
    // Binary mode keeps the bytes as they are on disk, so parser offsets aren't shifted by
    // line-end translation.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return bytes.str();
}

// Gives the name used in reports, with forward slashes. Falls back to the path as passed in when
// no relative form exists or when it would start with "..", that is, lie outside the content
// directory.
std::string relativeName(const fs::path& contentDir, const fs::path& path)
{
    std::error_code ec;
    fs::path rel = fs::relative(path, contentDir, ec);
    if (ec || rel.empty() || rel.native().rfind("..", 0) == 0)
        return path.string();
    return rel.generic_string();
}

// A null result means the problem has already been reported, so callers only have to stop. On
// success the returned source holds both the text and its parsed document, and must outlive any
// use of its nodes.
std::unique_ptr<SourceText> loadJsonFile(const fs::path& path, const std::string& file, ProblemReport& report)
{
    std::optional<std::string> bytes = readWholeFile(path);
    if (!bytes) {
        report.add(Code::FileUnreadable, file, {}, "", "cannot be read");
        return nullptr;
    }
    auto source = std::make_unique<SourceText>(file, std::move(*bytes));
    const json::Document& document = source->parse();
    if (!document.ok()) {
        reportSyntax(*source, *document.error(), report);
        return nullptr;
    }
    return source;
}

StoryLoader::StoryLoader(fs::path contentDir, ProblemReport& report)
    : m_contentDir(std::move(contentDir))
    , m_report(report)
{
}

// Gives nullopt only when the list itself is missing, unreadable or not an array. Trouble with
// single characters still yields a Story, so a caller has to look at the report as well.
std::optional<Story> StoryLoader::load()
{
    Story story;
    fs::path listPath = findContentFile(m_contentDir, "scenariolist");
    story.scenarioListFile = listPath.empty() ? "GameData/scenariolist" : relativeName(m_contentDir, listPath);
    if (listPath.empty()) {
        m_report.add(Code::MissingFile, story.scenarioListFile, {}, "", "the scenario list is missing");
        return std::nullopt;
    }
    std::unique_ptr<SourceText> list = loadJsonFile(listPath, story.scenarioListFile, m_report);
    if (!list)
        return std::nullopt;
    const json::Node& root = list->document().root();
    if (!root.isArray()) {
        m_report.add(Code::WrongType, story.scenarioListFile, list->at(size_t{0}), "",
            std::string("the scenario list must be a JSON array of character ids, not ") + kindName(root));
        return std::nullopt;
    }
    std::set<std::string> seen;
    std::vector<std::string> listed;
    size_t position = 0;
    for (const json::Node& entry : root.children()) {
        // Counts from zero and includes entries that are rejected below, so the number matches the
        // place in the array.
        std::string where = "entry " + std::to_string(position++);
        SourcePos pos = list->valueOf(entry);
        if (!pos.known())
            pos = list->valueOf(root);
        if (!entry.isString()) {
            m_report.add(Code::WrongType, story.scenarioListFile, pos, where, std::string("must be a string (a character id), not ") + kindName(entry));
            continue;
        }
        std::string id(entry.stringValue());
        // Recorded before the duplicate check and before loading, so that a character whose file
        // turns out broken isn't also reported as unlisted.
        listed.push_back(id);
        // A repeated id leads to the same file; loading it again would add the character twice and
        // repeat its problems.
        if (!seen.insert(id).second) {
            m_report.add(Code::DuplicateCharacter, story.scenarioListFile, pos, where, inQuotes(id) + " is listed twice; the second entry replaces the first");
            continue;
        }
        if (std::optional<Character> c = loadCharacter(story, id, pos))
            story.characters.push_back(std::move(*c));
    }
    // Has to come after the loop, since it needs the complete list of ids.
    findUnlisted(story, listed);
    return story;
}

// Looks at the files directly in each search folder, without descending. An id found in several
// folders is reported once, for the first of them in search order.
void StoryLoader::findUnlisted(Story& story, const std::vector<std::string>& listed)
{
    std::set<std::string> found;
    for (const char* folder : kSearchFolders) {
        std::error_code ec;
        // A folder that can't be opened sets the error code and is skipped. The increment sets the
        // code anew, so a failed file test below costs only that one entry.
        for (fs::directory_iterator it(m_contentDir / folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::string name = it->path().filename().string();
            if (!name.ends_with(kScenarioSuffix) || !it->is_regular_file(ec))
                continue;
            // "june.scro" has 9 characters and the suffix 5, which leaves "june".
            std::string id = name.substr(0, name.size() - kScenarioSuffix.size());
            if (std::find(listed.begin(), listed.end(), id) != listed.end() || !found.insert(id).second)
                continue;
            story.unlisted.push_back(id);
            m_report.add(Code::UnlistedCharacter, relativeName(m_contentDir, it->path()), {}, "",
                inQuotes(id) + " is not in " + story.scenarioListFile + ", so the game never loads this file");
        }
    }
}

// Without a file that parses to an object there is no character: the id goes to story.unusable and
// the result is nullopt. With one, a character is returned even if its profile or body is wrong,
// so the remaining parts can still be checked. New early exits should record the id in the same
// way.
std::optional<Character> StoryLoader::loadCharacter(Story& story, const std::string& id, SourcePos listPos)
{
    std::string fileName = id + std::string(kScenarioSuffix);
    fs::path path = findContentFile(m_contentDir, fileName);
    if (path.empty()) {
        // A file under another spelling is the likeliest cause ("June.scro").
        std::vector<std::string> present;
        for (const char* folder : kSearchFolders) {
            std::error_code ec;
            for (fs::directory_iterator it(m_contentDir / folder, ec), end; !ec && it != end; it.increment(ec)) {
                std::string name = it->path().filename().string();
                if (name.ends_with(kScenarioSuffix))
                    present.push_back(name);
            }
        }
        m_report.add(Code::MissingCharacterFile, story.scenarioListFile, listPos, "",
            "the scenario file " + inQuotes(fileName) + " of listed character " + inQuotes(id) + " is missing; the game skips the character"
                + didYouMean(closestMatch(fileName, present)));
        // No real path exists here, so the entry names the first search folder as the expected
        // place.
        story.unusable.push_back({id, "GameData/" + fileName});
        return std::nullopt;
    }
    Character c;
    c.id = id;
    c.file = relativeName(m_contentDir, path);
    c.listPos = listPos;
    std::unique_ptr<SourceText> source = loadJsonFile(path, c.file, m_report);
    if (!source) {
        story.unusable.push_back({id, c.file});
        return std::nullopt;
    }
    const json::Node& root = source->document().root();
    if (!root.isObject()) {
        m_report.add(Code::WrongType, c.file, source->at(size_t{0}), "",
            std::string("a scenario file must be a JSON object with \"profile\" and \"body\", not ") + kindName(root));
        story.unusable.push_back({id, c.file});
        return std::nullopt;
    }
    JsonFields f(root, *source, "", m_report, keys::kScenario, nullptr, source->at(size_t{0}));
    const json::Node* profile = f.raw("profile");
    // A missing profile and one of the wrong type are handled alike: reported once, and the
    // character keeps its default profile.
    if (!profile || !profile->isObject())
        f.typeError("profile", "an object");
    else
        readProfile(*profile, *source, c);
    const json::Node* body = f.raw("body");
    if (!body || !body->isArray()) {
        f.typeError("body", "an array of messages");
    } else {
        // Handed down as the position for messages that have none of their own.
        SourcePos bodyPos = f.valuePos("body");
        // Each array element yields one message, malformed or not, so the index in c.messages
        // equals the place in the body.
        for (size_t i = 0; i < body->size(); ++i)
            c.messages.push_back(readMessage(*body->at(i), *source, i, bodyPos));
    }
    f.reportUnknownKeys();
    return c;
}

void StoryLoader::readProfile(const json::Node& object, const SourceText& source, Character& c)
{
    Profile& p = c.profile;
    JsonFields f(object, source, "profile", m_report, keys::kProfile, &p.place);
    p.name = f.text("name");
    p.age = f.text("age");
    p.proficon = f.text("proficon");
    p.profinfo = f.text("profinfo");
    p.profile = f.text("profile");
    p.sex = f.text("sex");
    p.scenario = f.text("scenario");
    p.rarity = f.integer("rarity", 1);
    p.cidx = f.integer("cidx", 0);
    p.extraparam1 = f.text("extraparam1");
    p.messageBg = f.text("messageBg");
    p.profileBg = f.text("profileBg");
    p.wait = f.integer("wait", 0);
    p.chf = f.integer("chf", 1);
    std::vector<int> fg = f.integers("fg");
    if (fg.size() > 3)
        m_report.add(Code::TooManyFlags, c.file, f.valuePos("fg"), "profile", "\"fg\" has more than three flags; only the first three count");
    // Five flags fill slots 0 to 2 and the rest is dropped; with one flag, the other two slots
    // keep their defaults.
    for (size_t i = 0; i < fg.size() && i < 3; ++i)
        p.fg[i] = fg[i];
    f.reportUnknownKeys();
}

// An element that isn't an object still returns a Message, holding just its position and place, so
// the messages after it keep their index.
Message StoryLoader::readMessage(const json::Node& value, const SourceText& source, size_t position, SourcePos fallback)
{
    Message m;
    m.position = position;
    if (!value.isObject()) {
        SourcePos pos = source.valueOf(value);
        m.place.at = pos.known() ? pos : fallback;
        m_report.add(Code::WrongType, source.file(), m.place.at, messageWhere(-1, position),
            std::string("a message must be a JSON object, not ") + kindName(value));
        return m;
    }
    // Read ahead without reporting, because the field reader needs the idx for its location text.
    // The regular read below goes through that reader.
    if (const json::Node* idx = value.find("idx"))
        jsonInteger(*idx, m.idx);
    JsonFields f(value, source, messageWhere(m.idx, position), m_report, keys::kMessage, &m.place, fallback);
    const std::string& file = source.file();
    m.hasIdx = f.has("idx");
    m.idx = f.integer("idx", -1);
    m.text = f.text("message");
    m.label = f.text("label");
    m.labelno = f.integer("labelno");
    m.photo = f.text("photo");
    m.photoinfo = f.text("photoinfo");
    // These three follow the presence of the key, not its value: "wall": 0 sets m.wall to true.
    m.wall = f.has("wall");
    m.end = f.has("end");
    m.stop = f.has("stop");
    for (const char* key : {"wall", "end", "stop"}) {
        const json::Node* flag = f.raw(key);
        // Catches values a writer would take for "off": false, 0, "", "0" and "false". The flag
        // itself stays set; this only leads to a report.
        bool looksOff = flag && ((flag->isBool() && !flag->boolValue()) || (flag->isNumber() && flag->numberValue() == 0)
            || (flag->isString() && (flag->stringValue().empty() || flag->stringValue() == "0" || flag->stringValue() == "false")));
        if (looksOff)
            m_report.add(Code::PresenceKey, file, f.valuePos(key), f.where(), inQuotes(key) + " is set: the game reads only that the key is there, whatever its value"
                    + "; remove the key to turn it off");
    }
    m.wait = f.integer("wait");
    readEventGate(f, m);
    readOptions(f, m);
    m.nextto = f.text("nextto");
    m.friendId = f.text("friend");
    m.dinputcon = f.integer("dinputcon");
    m.dinputnum = f.integer("dinputnum");
    // Stays false for a "dinput" that isn't an array, and then the label and time keys below
    // aren't read.
    m.hasDinput = f.raw("dinput") && f.raw("dinput")->isArray();
    m.dinput = f.texts("dinput");
    if (m.hasDinput) {
        m.dilabel = f.text("dilabel");
        m.dilabel2 = f.text("dilabel2");
        m.dintime = f.integer("dintime");
    } else {
        // Without an input array only the presence of these keys is kept; one of the three is
        // enough to set the flag.
        for (const char* key : {"dilabel", "dilabel2", "dintime"})
            m.hasDilabelKeys |= f.has(key);
    }
    readCrowdComments(f, m);
    if (const json::Node* like = f.raw("like")) {
        m.hasLike = true;
        m.like = f.integers("like");
        // [1, 2] converts fully but is too short, so it is reported. When fewer values came back
        // than the array has elements, or it isn't an array, this message is held back.
        if (like->isArray() && m.like.size() < 4 && m.like.size() == like->size())
            m_report.add(Code::WrongType, file, f.valuePos("like"), f.where(), "\"like\" must hold four whole numbers [a, b, c, d]");
    }
    m.lfgcon = f.integer("lfgcon");
    std::vector<int> lfg = f.integers("lfg");
    if (lfg.size() > 3)
        m_report.add(Code::TooManyFlags, file, f.valuePos("lfg"), f.where(), "\"lfg\" has more than three flags; only the first three count");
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
    // Presence is noted even when the points are 0 and the target text is left unread, so a target
    // without points can still be noticed.
    m.hasEPointTargetKey = f.has("e_point_target");
    if (m.ePoint != 0)
        m.ePointTarget = f.text("e_point_target");
    m.tprogress = f.integer("tprogress");
    f.reportUnknownKeys();
    return m;
}

// hasEvent is set as soon as the key yields a value, even a malformed one, so a broken gate isn't
// mistaken for no gate. ["wparam", "gt", 5] becomes the Wall counter with atLeast true and value
// 5.
void StoryLoader::readEventGate(JsonFields& f, Message& m)
{
    const json::Node* v = f.raw("event");
    if (!v)
        return;
    m.hasEvent = true;
    // The size is tested first, so the element accesses after it stay within the array.
    bool wellFormed = v->isArray() && v->size() >= 3 && v->at(0)->isString() && v->at(1)->isString();
    if (wellFormed) {
        m.event.counterName = std::string(v->at(0)->stringValue());
        m.event.comparison = std::string(v->at(1)->stringValue());
        wellFormed = jsonInteger(*v->at(2), m.event.value);
    }
    if (!wellFormed)
        m_report.add(Code::WrongType, f.file(), f.valuePos("event"), f.where(), "\"event\" must be [counter name, comparison, whole number]");
    // Any other name, including the empty one left by a malformed gate, falls through to Sum. The
    // name is kept beside it, so an unknown one can still be told apart.
    if (m.event.counterName == "wparam")
        m.event.counter = Counter::Wall;
    else if (m.event.counterName == "mparam")
        m.event.counter = Counter::Message;
    else
        m.event.counter = Counter::Sum;
    // Any comparison other than "gt" leaves this false, misspelled ones included.
    m.event.atLeast = m.event.comparison == "gt";
}

// An empty array still sets hasSelect, while a value that isn't an array is reported and leaves no
// options.
void StoryLoader::readOptions(JsonFields& f, Message& m)
{
    const json::Node* v = f.raw("select");
    if (!v)
        return;
    if (!v->isArray()) {
        f.typeError("select", "an array of options");
        return;
    }
    m.hasSelect = true;
    size_t n = 0;
    for (const json::Node& e : v->children()) {
        std::string where = f.where() + " option " + std::to_string(n++);
        ReplyOption o;
        o.place.at = f.elementPos("select", e);
        if (!e.isObject()) {
            m_report.add(Code::WrongType, f.file(), o.place.at, where, std::string("an option must be a JSON object, not ") + kindName(e));
            // A malformed option is kept as a placeholder with just its place, so the index in
            // m.select still matches the number in the reports.
            m.select.push_back(o);
            continue;
        }
        JsonFields of(e, f.source(), where, m_report, keys::kOption, &o.place, o.place.at);
        o.reply = of.text("reply");
        o.disprep = of.text("disprep");
        o.point = of.integer("point");
        if (o.point != 0)
            o.pointTarget = of.text("point_target");
        o.time = of.integer("time");
        o.label = of.text("label");
        o.hasLabel2 = of.has("label2");
        o.hasTime2 = of.has("time2");
        // time2 is read only together with label2; the two presence flags are set separately, so a
        // time2 on its own remains visible.
        if (o.hasLabel2) {
            o.label2 = of.text("label2");
            o.time2 = of.integer("time2");
        }
        of.reportUnknownKeys();
        m.select.push_back(o);
    }
}

// Malformed arrays are reported but kept with whatever was read; elements that aren't arrays are
// reported and dropped. So position is the place in the JSON, not in m.gaya: after a dropped first
// element, the next comment has position 1 at index 0.
void StoryLoader::readCrowdComments(JsonFields& f, Message& m)
{
    const json::Node* v = f.raw("gaya");
    if (!v)
        return;
    if (!v->isArray()) {
        f.typeError("gaya", "an array of crowd comments");
        return;
    }
    m.hasGaya = true;
    size_t n = 0;
    for (const json::Node& e : v->children()) {
        CrowdComment g;
        g.position = n;
        g.pos = f.elementPos("gaya", e);
        std::string where = f.where() + " gaya " + std::to_string(n++);
        // Evaluation stops at the first failed test, which guards the element accesses. Delay and
        // kind are converted here, commenter and text only once all of it holds, so a comment with
        // a bad delay keeps both texts empty.
        bool ok = e.isArray() && e.size() >= 4 && e.at(0)->isString() && e.at(1)->isString() && jsonInteger(*e.at(2), g.delay)
            && jsonInteger(*e.at(3), g.kind);
        if (ok) {
            g.commenter = std::string(e.at(0)->stringValue());
            g.text = std::string(e.at(1)->stringValue());
            // A wrong fifth element makes the comment malformed, but the four values already read
            // stay in it.
            if (e.size() >= 5 && !jsonInteger(*e.at(4), g.extra))
                ok = false;
        }
        if (!ok)
            m_report.add(Code::WrongType, f.file(), g.pos, where, "a crowd comment must be [commenter, text, delay, kind] with an optional icon number");
        if (e.isArray())
            m.gaya.push_back(g);
    }
}

} // namespace qh::storycheck
