/*
 * Collects the translatable texts of a story folder and writes translated copies of its files.
 * loadStory parses the files into trees that can be changed and records one Slot per text, with an
 * id, context for the translator and a pointer to the text's place. extractStrings hands out the
 * slots' descriptions and stringsDocument writes them as JSON; mergeStrings loads the folder
 * afresh, matches translated entries to slots by id, and writes the result into the language's
 * layer. Ids come from places in the files, so both directions must use the same walk. No tree is
 * changed and no file written until every entry has passed the checks.
 */
#include "StoryStrings.h"

#include "foundation/TextUtils.h"
#include "platform/bridge/RecordingBridge.h"
#include "platform/json/Document.h"
#include "platform/storage/ContentLayers.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <utility>

namespace qh::story {

namespace fs = std::filesystem;

namespace {

// Limits of the screens, in characters: a name row takes 20, an option row 40.
constexpr int kNameLimit = 20;
constexpr int kReplyLimit = 40;
constexpr int kShownReplyLimit = 60;
constexpr int kCaptionLimit = 60;
// Holds for each accepted answer by itself, not for the list.
constexpr int kAnswerLimit = 30;

// A JSON value we can change and write back: the parsed nodes are read-only.
struct Value {
    json::NodeKind kind = json::NodeKind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    // A list of pairs and not a map, so that members are written back in the order in which they
    // were read.
    std::vector<std::pair<std::string, Value>> members;
    std::vector<Value> items;

    // Searches from the back, so the last of several members with one name wins. The pointer leads
    // into members and may go stale when a member is added.
    Value* member(std::string_view name)
    {
        for (auto it = members.rbegin(); it != members.rend(); ++it) {
            if (it->first == name)
                return &it->second;
        }
        return nullptr;
    }
    bool isString() const { return kind == json::NodeKind::String; }
    bool isArray() const { return kind == json::NodeKind::Array; }
    bool isObject() const { return kind == json::NodeKind::Object; }
};

// Copies the node and everything below it, so the result does not depend on the parsed document.
// Children go to members or items depending on the parent's kind.
Value toValue(const json::Node& node)
{
    Value v;
    v.kind = node.kind();
    v.boolean = node.boolValue();
    v.number = node.numberValue();
    v.text = std::string(node.stringValue());
    for (const json::Node& child : node.children()) {
        if (node.isObject())
            v.members.emplace_back(std::string(child.name()), toValue(child));
        else
            v.items.push_back(toValue(child));
    }
    return v;
}

// Whole numbers below 1e15 are written as integers, so 3.0 comes out as 3, and the bound keeps the
// cast within long long. Other values get the shortest digits that read back as the same double,
// which fit in the 32 characters.
void writeNumber(std::string& out, double value)
{
    char digits[32];
    std::to_chars_result r = value == std::trunc(value) && std::fabs(value) < 1e15
        ? std::to_chars(digits, digits + sizeof digits, static_cast<long long>(value))
        : std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, r.ptr);
}

// Looks one level down only; writeValue uses it to choose between one line and several.
bool hasContainer(const Value& v)
{
    for (const auto& m : v.members) {
        if (m.second.isArray() || m.second.isObject())
            return true;
    }
    for (const Value& i : v.items) {
        if (i.isArray() || i.isObject())
            return true;
    }
    return false;
}

// The layout of our scenario files: the top three levels one member a line, options and crowd
// comments one a line, everything deeper on one line.
void writeValue(std::string& out, const Value& v, int depth)
{
    switch (v.kind) {
    case json::NodeKind::Null: out += "null"; return;
    case json::NodeKind::Bool: out += v.boolean ? "true" : "false"; return;
    case json::NodeKind::Number: writeNumber(out, v.number); return;
    case json::NodeKind::String: appendJsonString(out, v.text); return;
    default: break;
    }
    const bool object = v.isObject();
    const size_t count = object ? v.members.size() : v.items.size();
    const char open = object ? '{' : '[', close = object ? '}' : ']';
    if (count == 0) {
        out += open;
        out += close;
        return;
    }
    // With the root at depth 0, "body" is at 1, a message at 2 and its "select" at 3. A message is
    // broken over lines even without containers, as an object above depth 3. "select" is broken
    // because it holds objects, while a "dinput" list of plain strings at the same depth stays on
    // one line. Each option is at depth 4, where nothing is broken.
    const bool broken = hasContainer(v) ? depth <= 3 : object && depth < 3;
    const std::string indent(static_cast<size_t>(depth + 1) * 2, ' ');
    out += open;
    for (size_t i = 0; i < count; ++i) {
        if (i)
            out += ',';
        if (broken) {
            out += '\n';
            out += indent;
        } else if (i) {
            out += ' ';
        }
        if (object) {
            appendJsonString(out, v.members[i].first);
            out += ": ";
        }
        writeValue(out, object ? v.members[i].second : v.items[i], depth + 1);
    }
    if (broken) {
        out += '\n';
        out.append(static_cast<size_t>(depth) * 2, ' ');
    }
    out += close;
}

// No value means that the file could not be opened; an empty file gives an empty string. Binary
// mode keeps the line ends as they are.
std::optional<std::string> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The folders the game searches for its data files, as far as stories use them.
fs::path findData(const fs::path& dir, const std::string& name)
{
    // GameData/ is tried first, so a file there hides one of the same name in the folder itself.
    // An error while looking counts as not found, and an empty path means that neither place has
    // the file.
    for (const char* folder : { "GameData/", "" }) {
        std::error_code ec;
        if (fs::is_regular_file(dir / folder / name, ec))
            return dir / folder / name;
    }
    return {};
}

// The name is also the path below the language layer to which mergeStrings writes, so the layer
// mirrors the content folder. If no relative path can be formed, the bare file name is used.
std::string relativeName(const fs::path& dir, const fs::path& path)
{
    std::error_code ec;
    fs::path rel = fs::relative(path, dir, ec);
    return ec ? path.filename().string() : rel.generic_string();
}

// Spans of the texts between single quotes in an artwork clue, as the art generator reads
// them: an apostrophe inside a word does not open or close a quote.
std::vector<std::pair<size_t, size_t>> quotedSpans(std::string_view text)
{
    std::vector<std::pair<size_t, size_t>> out;
    // Only ASCII letters and digits count as part of a word, so a quote beside any other byte can
    // open or close.
    auto word = [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'); };
    size_t i = 0;
    while (i < text.size()) {
        // In sign 'Don't run' here, the quote after the space opens, the one in Don't is followed
        // by a letter and is passed over, and the one before the last space closes. The span is
        // offset 6, length 9, without the quotes.
        if (text[i] == '\'' && (i == 0 || !word(text[i - 1]))) {
            size_t j = i + 1;
            while (j < text.size() && !(text[j] == '\'' && (j + 1 == text.size() || !word(text[j + 1]))))
                ++j;
            if (j < text.size()) {
                out.emplace_back(i + 1, j - i - 1);
                // Continues behind the closing quote, so that it cannot be taken for the next
                // opening one. Without a closing quote the scan moves on by a single character.
                i = j + 1;
                continue;
            }
        }
        ++i;
    }
    return out;
}

// One file of the story, parsed into values we can change.
struct SourceFile {
    std::string name; // relative to the content folder
    bool isText = false;
    std::vector<std::string> lines; // credit.txt
    Value root;
};

// Where a translated text goes.
struct Slot {
    StoryString meta;
    // Points to an object owned by Story::files, as target and mode point into that file's tree; a
    // slot must not outlive its story.
    SourceFile* file = nullptr;
    Value* target = nullptr;      // the string, or the list of accepted answers
    Value* mode = nullptr;        // the message, whose "dinputcon" the answers may change
    size_t line = 0;              // credit line
    size_t clueIndex = 0;         // quoted text of an artwork clue
};

// Files are held by pointer so that they stay at their addresses while the list grows and when the
// story is returned; the slots depend on that.
struct Story {
    std::vector<std::unique_ptr<SourceFile>> files;
    std::vector<Slot> slots;
    std::string error;
};

// A missing member or one that is not a number gives the fallback; a fraction is cut off.
int intMember(Value& object, std::string_view name, int fallback)
{
    Value* v = object.member(name);
    return v && v->kind == json::NodeKind::Number ? static_cast<int>(v->number) : fallback;
}

// Adds a slot only for a string that is there and not empty, so callers can pass the result of
// member() unchecked. A text skipped here gets no id, is never asked of the translator and goes
// into the language's copy unchanged.
void addText(Story& story, SourceFile& file, Value* target, std::string id, std::string who, std::string where,
    int limit = 0, std::string note = {})
{
    if (!target || !target->isString() || target->text.empty())
        return;
    Slot slot;
    slot.meta.id = std::move(id);
    slot.meta.text = target->text;
    slot.meta.who = std::move(who);
    slot.meta.where = std::move(where);
    slot.meta.limit = limit;
    slot.meta.note = std::move(note);
    // The note goes along with a rule: mergeStrings rejects a translation that does not hold the
    // same ones of these two tokens.
    if (slot.meta.text.find("{player_name}") != std::string::npos || slot.meta.text.find("{event_points}") != std::string::npos)
        slot.meta.note += std::string(slot.meta.note.empty() ? "" : "; ") + "keep {player_name} and {event_points} as they are";
    slot.file = &file;
    slot.target = target;
    story.slots.push_back(std::move(slot));
}

// Walks one character's file and adds its texts in file order: the profile, then each message with
// its options, crowd comments and accepted answers. The id's prefix is the character id, not the
// shown name, so renaming a character keeps the ids.
void walkCharacter(Story& story, SourceFile& file, const std::string& aid, const std::set<std::string>& characters)
{
    Value& root = file.root;
    std::string who = aid;
    if (Value* profile = root.member("profile"); profile && profile->isObject()) {
        // Settled before the first slot is added, so each text carries the shown name; the
        // character id stands in when there is none.
        if (Value* name = profile->member("name"); name && name->isString() && !name->text.empty())
            who = name->text;
        const std::string p = aid + ":profile:";
        addText(story, file, profile->member("name"), p + "name", who, "the character's name (profile, wall, chats, notices)", kNameLimit);
        addText(story, file, profile->member("age"), p + "age", who, "profile line: age");
        addText(story, file, profile->member("profinfo"), p + "profinfo", who, "profile line under the name");
        addText(story, file, profile->member("profile"), p + "profile", who, "profile text");
        addText(story, file, profile->member("sex"), p + "sex", who, "profile line");
    }
    Value* body = root.member("body");
    if (!body || !body->isArray())
        return;
    for (size_t pos = 0; pos < body->items.size(); ++pos) {
        Value& m = body->items[pos];
        if (!m.isObject())
            continue;
        const int idx = intMember(m, "idx", -1);
        // For character anna, a message with idx 12 gives ids such as anna:12:message, which
        // survive moving the message within the body. Without an idx the position is used, as in
        // anna:@3:message, and that id changes when messages before it are added or removed.
        const std::string p = aid + ":" + (idx >= 0 ? std::to_string(idx) : "@" + std::to_string(pos)) + ":";
        // The member's presence decides, whatever its value, and it takes precedence over a hint
        // id in the description below.
        const bool wall = m.member("wall") != nullptr;
        const bool hint = m.member("hintid") && !m.member("hintid")->text.empty();
        std::string speaker = who;
        // Changes the speaker for this message alone; the next one starts from the character's
        // name again.
        if (Value* dn = m.member("d_name"); dn && dn->isString() && !dn->text.empty())
            speaker = dn->text;
        addText(story, file, m.member("message"), p + "message", speaker,
            wall ? "wall post" : hint ? "hint message in the private chat" : "private chat message");
        addText(story, file, m.member("photoinfo"), p + "photoinfo", speaker, "caption of the post's photo", kCaptionLimit);
        addText(story, file, m.member("sharetext"), p + "sharetext", speaker, "text offered when the player shares the post");
        addText(story, file, m.member("d_name"), p + "d_name", speaker, "name the entry is shown under", kNameLimit);
        if (Value* select = m.member("select"); select && select->isArray()) {
            for (size_t i = 0; i < select->items.size(); ++i) {
                Value& option = select->items[i];
                if (!option.isObject())
                    continue;
                // The index is the place in the list, counting entries that are skipped, so it
                // matches the file.
                const std::string q = p + "select:" + std::to_string(i) + ":";
                addText(story, file, option.member("reply"), q + "reply", "the player", "reply option offered to the player", kReplyLimit,
                    "the chosen-option label shows its first 14 characters");
                addText(story, file, option.member("disprep"), q + "disprep", "the player", "the reply as shown once chosen", kShownReplyLimit);
            }
        }
        if (Value* gaya = m.member("gaya"); gaya && gaya->isArray()) {
            for (size_t i = 0; i < gaya->items.size(); ++i) {
                Value& g = gaya->items[i];
                // A row is used by position: 0 the commenter, 1 the text, 3 a number that tells
                // hints from comments. Shorter rows are left alone.
                if (!g.isArray() || g.items.size() < 4)
                    continue;
                const std::string q = p + "gaya:" + std::to_string(i) + ":";
                const int kind = g.items[3].kind == json::NodeKind::Number ? static_cast<int>(g.items[3].number) : 0;
                const std::string commenter = g.items[0].text;
                const bool isCharacter = characters.count(commenter) > 0;
                // 103 is described to the translator as wall hint 3; numbers outside 101 to 200
                // are ordinary comments.
                if (kind >= 101 && kind <= 200)
                    addText(story, file, &g.items[1], q + "text", commenter, "wall hint " + std::to_string(kind - 100) + " under the riddle",
                        0, "a hint for the accepted answers of this language");
                else
                    addText(story, file, &g.items[1], q + "text", commenter, "crowd comment under the post");
                // A commenter that matches a character id is left out, because it is an id and not
                // a name to translate.
                if (!isCharacter)
                    addText(story, file, &g.items[0], q + "name", commenter, "crowd commenter's name", kNameLimit);
            }
        }
        Value* dinput = m.member("dinput");
        const int mode = intMember(m, "dinputcon", 0);
        // Answers of mode 3 get no slot, so they go into each language as they stand.
        if (dinput && dinput->isArray() && mode != 3) {
            Slot slot;
            slot.meta.id = p + "dinput";
            slot.meta.isAnswers = true;
            slot.meta.mode = mode;
            for (const Value& a : dinput->items)
                slot.meta.answers.push_back(a.text);
            slot.meta.who = "the player";
            slot.meta.where = "accepted answers of the riddle";
            slot.meta.limit = kAnswerLimit;
            slot.meta.note = mode == 4
                ? "mode 4: the player's own name (its first 15 characters) is also right; the mode stays"
                : "mode 0 and 1 fold width, case and katakana to hiragana; mode 2 only lower-cases ASCII; give every form a player may type";
            slot.file = &file;
            slot.target = dinput;
            // The slot keeps the whole message because "dinputcon" may be absent and have to be
            // added to it.
            slot.mode = &m;
            story.slots.push_back(std::move(slot));
        }
    }
}

// Returns null with story.error set when the file cannot be read or parsed. The returned pointer
// stays good while the story holds the file.
SourceFile* addJsonFile(Story& story, const fs::path& dir, const fs::path& path)
{
    std::optional<std::string> bytes = readFile(path);
    const std::string name = relativeName(dir, path);
    if (!bytes) {
        story.error = name + " cannot be read";
        return nullptr;
    }
    json::Document document = json::Document::parse(*bytes);
    if (!document.ok()) {
        story.error = name + " is not JSON (line " + std::to_string(document.error()->line) + ")";
        return nullptr;
    }
    auto file = std::make_unique<SourceFile>();
    file->name = name;
    // The tree is complete and in its final place before any slot points into it.
    file->root = toValue(document.root());
    story.files.push_back(std::move(file));
    return story.files.back().get();
}

// Stops at the first file that fails and returns what it has with error set, so callers must look
// at error before relying on the slots. Only the scenario list is required; the other files are
// passed over when they are not found.
Story loadStory(const fs::path& dir)
{
    Story story;
    fs::path listPath = findData(dir, "scenariolist");
    if (listPath.empty()) {
        story.error = "no scenario list in " + dir.string() + " (expected GameData/scenariolist)";
        return story;
    }
    SourceFile* list = addJsonFile(story, dir, listPath);
    if (!list)
        return story;
    std::vector<std::string> ids;
    for (const Value& v : list->root.items) {
        if (v.isString() && !v.text.empty())
            ids.push_back(v.text);
    }
    // Built from the whole list before the first file is walked, so that a comment by a character
    // listed later is recognised too.
    const std::set<std::string> characters(ids.begin(), ids.end());
    // The list pointer is dead after this; ids and characters hold copies.
    story.files.clear(); // the list itself holds nothing to translate
    for (const std::string& aid : ids) {
        fs::path path = findData(dir, aid + ".scro");
        if (path.empty())
            continue; // the game skips a missing character too
        SourceFile* file = addJsonFile(story, dir, path);
        if (!file)
            return story;
        walkCharacter(story, *file, aid, characters);
    }
    if (fs::path path = findData(dir, "gayainfo.json"); !path.empty()) {
        SourceFile* file = addJsonFile(story, dir, path);
        if (!file)
            return story;
        for (size_t i = 0; i < file->root.items.size(); ++i) {
            Value& row = file->root.items[i];
            if (!row.isArray() || row.items.empty())
                continue;
            const std::string p = "gayainfo:" + std::to_string(i) + ":";
            const std::string who = row.items[0].text;
            addText(story, *file, &row.items[0], p + "name", who, "crowd commenter's name", kNameLimit);
            // The third column is optional; a row with only a name still gives that name.
            if (row.items.size() > 2)
                addText(story, *file, &row.items[2], p + "info", who, "crowd commenter's line");
        }
    }
    if (fs::path path = findData(dir, "credit.txt"); !path.empty()) {
        std::optional<std::string> bytes = readFile(path);
        if (!bytes) {
            story.error = relativeName(dir, path) + " cannot be read";
            return story;
        }
        auto file = std::make_unique<SourceFile>();
        file->name = relativeName(dir, path);
        file->isText = true;
        std::istringstream in(*bytes);
        for (std::string line; std::getline(in, line);)
            file->lines.push_back(line);
        // Blank lines get no slot but still count, so an id names the real line: credit:3 is
        // lines[2].
        for (size_t i = 0; i < file->lines.size(); ++i) {
            if (file->lines[i].empty())
                continue;
            Slot slot;
            slot.meta.id = "credit:" + std::to_string(i + 1);
            slot.meta.text = file->lines[i];
            slot.meta.who = "the credits";
            slot.meta.where = "line " + std::to_string(i + 1) + " of the credits";
            slot.meta.note = "one line; headings are between dashes";
            // Taken before the file is moved into the story; the move passes on ownership and
            // leaves the object where it is.
            slot.file = file.get();
            slot.line = i;
            story.slots.push_back(std::move(slot));
        }
        story.files.push_back(std::move(file));
    }
    if (fs::path path = dir / "art" / "story-art.json"; fs::is_regular_file(path)) {
        SourceFile* file = addJsonFile(story, dir, path);
        if (!file)
            return story;
        for (Value& entry : file->root.items) {
            Value* clue = entry.isObject() ? entry.member("clue") : nullptr;
            Value* name = entry.isObject() ? entry.member("file") : nullptr;
            if (!clue || !clue->isString() || !name || !name->isString())
                continue;
            auto spans = quotedSpans(clue->text);
            // Each quoted text is a slot of its own, but all those of one clue share a target. A
            // clue with 'Open' and 'Sale' for shop.png gives art:shop.png:clue:0 and
            // art:shop.png:clue:1, told apart by clueIndex.
            for (size_t k = 0; k < spans.size(); ++k) {
                Slot slot;
                slot.meta.id = "art:" + name->text + ":clue:" + std::to_string(k);
                slot.meta.text = clue->text.substr(spans[k].first, spans[k].second);
                slot.meta.who = name->text;
                slot.meta.where = "text drawn into the picture";
                slot.meta.note = "the picture: " + clue->text;
                slot.file = file;
                slot.target = clue;
                slot.clueIndex = k;
                story.slots.push_back(std::move(slot));
            }
        }
    }
    return story;
}

// Lists the tokens found in a fixed order and each once, so comparing two results ignores their
// order and number in the text. "{event_points} for {player_name}" and "{player_name}:
// {event_points}" give the same result.
std::string placeholders(const std::string& text)
{
    std::string found;
    for (const char* token : { "{player_name}", "{event_points}" }) {
        if (text.find(token) != std::string::npos)
            found += token;
    }
    return found;
}

// A translated entry as read from the translator's document.
struct Translation {
    bool isAnswers = false;
    std::string text;
    std::vector<std::string> answers;
    // Empty when the translator named no mode. The checks in mergeStrings fill it in before it is
    // used.
    std::optional<int> mode;
};

} // namespace

// Even with an error the texts found so far are returned, so the caller must check error first.
StoryStrings extractStrings(const std::string& contentDir)
{
    Story story = loadStory(contentDir);
    StoryStrings out;
    out.error = story.error;
    std::set<std::string> seen;
    for (Slot& slot : story.slots) {
        // Merging finds translations by id alone, so two texts with one id could not be told
        // apart. An earlier error is kept in preference to this one.
        if (!seen.insert(slot.meta.id).second && out.error.empty())
            out.error = "two texts share the id " + slot.meta.id + " (a message id used twice?)";
        out.strings.push_back(slot.meta);
    }
    return out;
}

// Writes each entry as either a text or a list of answers with its mode, the two shapes that
// mergeStrings reads back. The context is for the translator and is not read again; a limit of 0
// means none and is left out.
std::string stringsDocument(const StoryStrings& strings)
{
    std::string out = "{\n  \"strings\": [";
    for (size_t i = 0; i < strings.strings.size(); ++i) {
        const StoryString& s = strings.strings[i];
        out += i ? ",\n    {" : "\n    {";
        out += "\"id\": ";
        appendJsonString(out, s.id);
        if (s.isAnswers) {
            out += ", \"answers\": [";
            for (size_t a = 0; a < s.answers.size(); ++a) {
                if (a)
                    out += ", ";
                appendJsonString(out, s.answers[a]);
            }
            out += "], \"mode\": " + std::to_string(s.mode);
        } else {
            out += ", \"text\": ";
            appendJsonString(out, s.text);
        }
        out += ",\n     \"context\": {\"who\": ";
        appendJsonString(out, s.who);
        out += ", \"where\": ";
        appendJsonString(out, s.where);
        if (s.limit > 0)
            out += ", \"limit\": " + std::to_string(s.limit);
        if (!s.note.empty()) {
            out += ", \"note\": ";
            appendJsonString(out, s.note);
        }
        out += "}}";
    }
    out += strings.strings.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

// Works in four steps: read the translation, check it against the story, change the trees, write
// the files. An empty result means success. written receives each file as it is finished, so it
// can hold names even when a later file fails.
std::vector<std::string> mergeStrings(const std::string& contentDir, const std::string& lang,
    const std::string& translationText, std::vector<std::string>& written)
{
    std::vector<std::string> problems;
    // Checked before anything else, because the tag later chooses the folder that is written to.
    if (!isValidLanguageTag(lang))
        return { "\"" + lang + "\" is no language tag (letters, digits, '-' or '_')" };
    Story story = loadStory(contentDir);
    if (!story.error.empty())
        return { story.error };

    json::Document document = json::Document::parse(translationText);
    if (!document.ok())
        return { "the translation is not JSON (line " + std::to_string(document.error()->line) + ", column "
            + std::to_string(document.error()->column) + ")" };
    const json::Node* list = document.root().find("strings");
    if (!list || !list->isArray())
        return { "the translation has no \"strings\" list" };

    std::map<std::string, Translation> given;
    for (const json::Node& entry : list->children()) {
        const json::Node* id = entry.find("id");
        if (!id || !id->isString()) {
            problems.push_back("an entry of \"strings\" has no \"id\"");
            continue;
        }
        const std::string key(id->stringValue());
        Translation t;
        // An entry with "answers" is taken as a list even if it has a "text" as well.
        if (const json::Node* answers = entry.find("answers")) {
            t.isAnswers = true;
            for (const json::Node& a : answers->children())
                t.answers.emplace_back(a.stringValue());
            if (const json::Node* mode = entry.find("mode"); mode && mode->isNumber())
                t.mode = static_cast<int>(mode->numberValue());
        } else if (const json::Node* text = entry.find("text"); text && text->isString()) {
            t.text = std::string(text->stringValue());
        } else {
            problems.push_back(key + ": no \"text\"");
            continue;
        }
        // emplace keeps the first entry for an id; the second is reported and not used.
        if (!given.emplace(key, std::move(t)).second)
            problems.push_back(key + ": translated twice");
    }

    std::set<std::string> used;
    // Goes on after a problem, so one run lists everything that is wrong with the translation.
    for (Slot& slot : story.slots) {
        const StoryString& s = slot.meta;
        auto it = given.find(s.id);
        if (it == given.end()) {
            problems.push_back(s.id + ": missing from the translation");
            continue;
        }
        // Marked before the kind is compared, so an entry of the wrong kind is not reported a
        // second time as unknown.
        used.insert(s.id);
        Translation& t = it->second;
        if (t.isAnswers != s.isAnswers) {
            problems.push_back(s.id + (s.isAnswers ? ": needs \"answers\", a list of accepted answers" : ": needs a \"text\", not answers"));
            continue;
        }
        if (s.isAnswers) {
            bool any = false;
            for (const std::string& a : t.answers) {
                // One answer that is not empty is enough; empty ones beside it are accepted.
                any = any || !a.empty();
                if (utf8_strlen(a) > s.limit)
                    problems.push_back(s.id + ": the answer \"" + a + "\" is longer than " + std::to_string(s.limit) + " characters");
            }
            if (!any)
                problems.push_back(s.id + ": no accepted answer, so the riddle could never be solved");
            // Each language may choose how its answers compare, but a date or a name stays one.
            int mode = t.mode.value_or(s.mode);
            bool free = s.mode >= 0 && s.mode <= 2;
            // A story mode of 1 may become 2, and mode 4 may stay 4, but 4 to 0 and 1 to 4 are
            // both reported.
            if (mode != s.mode && (!free || mode < 0 || mode > 2))
                problems.push_back(s.id + ": answer mode " + std::to_string(mode) + " cannot replace mode " + std::to_string(s.mode)
                    + " (only 0, 1 and 2 are interchangeable)");
            // Stores the mode in effect, the translator's or the story's, so the later step can
            // read it without testing whether it was given.
            t.mode = mode;
            continue;
        }
        if (t.text.empty())
            problems.push_back(s.id + ": empty text");
        if (s.limit > 0 && utf8_strlen(t.text) > s.limit)
            problems.push_back(s.id + ": " + std::to_string(utf8_strlen(t.text)) + " characters, more than the " + std::to_string(s.limit)
                + " the screens take");
        if (placeholders(t.text) != placeholders(s.text))
            problems.push_back(s.id + ": keeps neither more nor fewer placeholders than the original (" + placeholders(s.text) + ")");
        // The credits are kept by line, so a break would turn one entry into two and move those
        // after it.
        if (s.id.rfind("credit:", 0) == 0 && t.text.find('\n') != std::string::npos)
            problems.push_back(s.id + ": a credit line cannot hold a line break");
        if (s.id.rfind("art:", 0) == 0) {
            // Reads the text as it will stand in the clue. Bob's gives one span over the whole
            // text and passes; the boys' den ends at the quote after boys, a span of 8 out of 13
            // characters, and is reported.
            auto spans = quotedSpans("'" + t.text + "'");
            if (spans.size() != 1 || spans[0].second != t.text.size())
                problems.push_back(s.id + ": a text drawn into a picture cannot hold a quote that ends it (an apostrophe only inside a word)");
        }
    }
    // Catches entries whose id is misspelt or whose text is no longer in the story.
    for (const auto& [id, t] : given) {
        if (!used.count(id))
            problems.push_back(id + ": no such text in the story");
    }
    // From here on each slot has an entry of the right kind, which the lookups with at() and the
    // reading of the mode below rely on.
    if (!problems.empty())
        return problems;

    // Clue texts are replaced from the last quote to the first, so the earlier spans stay put.
    std::map<Value*, std::vector<const Slot*>> clues;
    // A message's answer mode is set after every text: a new member would move the others.
    std::vector<std::pair<Value*, int>> modes;
    for (Slot& slot : story.slots) {
        const Translation& t = given.at(slot.meta.id);
        if (slot.meta.id.rfind("art:", 0) == 0) {
            // Set aside, because several slots may share this one string and replacing a text at
            // once would shift the spans of the others.
            clues[slot.target].push_back(&slot);
        } else if (slot.file->isText) {
            slot.file->lines[slot.line] = t.text;
        } else if (slot.meta.isAnswers) {
            // The list may be emptied without harm to other slots, since single answers have none
            // of their own; the new list may have a different length.
            slot.target->items.clear();
            for (const std::string& a : t.answers) {
                Value v;
                v.kind = json::NodeKind::String;
                v.text = a;
                slot.target->items.push_back(std::move(v));
            }
            // Only a changed mode is noted, so a message that had no "dinputcon" does not gain one
            // for nothing.
            if (*t.mode != slot.meta.mode)
                modes.emplace_back(slot.mode, *t.mode);
        } else {
            slot.target->text = t.text;
        }
    }
    for (auto& [message, mode] : modes) {
        // Within this loop given is the message's own member and hides the map of translations.
        if (Value* given = message->member("dinputcon")) {
            given->number = mode;
        } else {
            Value v;
            v.kind = json::NodeKind::Number;
            v.number = mode;
            message->members.emplace_back("dinputcon", std::move(v));
        }
    }
    std::set<SourceFile*> artFiles;
    for (auto& [clue, slots] : clues) {
        // Found once, before the clue is changed. loadStory added the slots in the order of the
        // quotes, so walking them backwards replaces 'Sale' before 'Open' and the offsets of
        // 'Open' still hold.
        auto spans = quotedSpans(clue->text);
        for (auto s = slots.rbegin(); s != slots.rend(); ++s) {
            const auto& span = spans.at((*s)->clueIndex);
            clue->text.replace(span.first, span.second, given.at((*s)->meta.id).text);
        }
        artFiles.insert(slots.front()->file);
    }

    const fs::path layer = languageLayerOf(contentDir, lang);
    // Each loaded file is written, even one whose texts came back unchanged. The scenario list is
    // not among them, as loadStory dropped it.
    for (auto& file : story.files) {
        std::string bytes;
        if (file->isText) {
            // Each line gets a line feed, the last one too, even if the source file ended without
            // it.
            for (const std::string& line : file->lines)
                bytes += line + "\n";
        } else if (artFiles.count(file.get())) {
            // Only the pictures with texts are drawn anew for a language.
            bytes = "[";
            bool first = true;
            for (const Value& entry : file->root.items) {
                // Copied because member() needs a value that can be changed, and the entry is
                // const here.
                Value copy = entry;
                if (!copy.isObject() || !copy.member("clue") || quotedSpans(copy.member("clue")->text).empty())
                    continue;
                bytes += first ? "\n  " : ",\n  ";
                first = false;
                // Depth 4 is past the point where writeValue breaks lines, so each picture takes
                // one line.
                writeValue(bytes, copy, 4);
            }
            bytes += "\n]\n";
        } else {
            writeValue(bytes, file->root, 0);
            bytes += "\n";
        }
        fs::path target = layer / file->name;
        std::error_code ec;
        // A failure here is not looked at; it shows when the file below cannot be opened.
        fs::create_directories(target.parent_path(), ec);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out << bytes;
        // Closed before the test, because buffered bytes may be written only now and a full disk
        // would otherwise go unnoticed.
        out.close();
        if (!out) {
            // Stops at the first file that fails; those already written stay in place and are
            // listed in written.
            problems.push_back("cannot write " + target.string());
            return problems;
        }
        written.push_back(target.string());
    }
    return problems;
}

} // namespace qh::story
