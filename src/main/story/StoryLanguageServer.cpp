/*
 * Serves an editor over JSON-RPC: it checks the story with the editor's unsaved texts, publishes
 * the problems and answers completion, definition and hover. handle() takes one message body and
 * dispatch() routes it; whatever goes back passes through m_send. Opening, changing, saving or
 * closing a document runs check(), which also refreshes m_index, the source of the three answers.
 * check() does nothing until m_contentDir is known, be it from the constructor, from initialize()
 * or from an opened file. m_open holds the editor's texts by normalized path, and they win over
 * the files on disk.
 */
#include "StoryLanguageServer.h"

#include "ProblemCodes.h"
#include "StoryChecker.h"
#include "StoryLoader.h"

#include "platform/bridge/RecordingBridge.h"
#include "platform/json/Document.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace qh::story {

namespace fs = std::filesystem;
using namespace storycheck;

namespace {

// JSON-RPC error codes the protocol fixes.
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidRequest = -32600;
constexpr int kParseError = -32700;

// The kind of name the value of a JSON key holds. It decides what completion offers and where
// definition and hover look.
enum class Names { None, Labels, Flags, Characters, Photos };

// A key that is not in the table gives None, which leads to an empty completion list and to null
// for definition and hover.
Names namesFor(const std::string& key)
{
    static const std::map<std::string, Names, std::less<>> kinds = {
        {"nextto", Names::Labels}, {"label", Names::Labels}, {"label2", Names::Labels}, {"dilabel", Names::Labels},
        {"dilabel2", Names::Labels}, {"labelno", Names::Flags}, {"lfg", Names::Flags}, {"fg", Names::Flags},
        {"readlabel", Names::Flags}, {"chkids", Names::Characters}, {"point_target", Names::Characters},
        {"e_point_target", Names::Characters}, {"d_label", Names::Characters}, {"friend", Names::Characters},
        {"scenario", Names::Characters}, {"photo", Names::Photos}};
    auto it = kinds.find(key);
    return it == kinds.end() ? Names::None : it->second;
}

std::string jsonText(std::string_view text)
{
    std::string out;
    appendJsonString(out, text);
    return out;
}

// A null node, a missing member and a member of another type all give an empty string, so callers
// can read a message without validating it first.
std::string stringOf(const json::Node* node, std::string_view name)
{
    const json::Node* member = node ? node->find(name) : nullptr;
    return member && member->isString() ? std::string(member->stringValue()) : std::string();
}

// Anything missing or not a number counts as 0, which as a position means the first line or the
// first character.
int intOf(const json::Node* node, std::string_view name)
{
    const json::Node* member = node ? node->find(name) : nullptr;
    return member && member->isNumber() ? static_cast<int>(member->numberValue()) : 0;
}

std::string positionJson(EditorPos pos)
{
    return "{\"line\":" + std::to_string(pos.line) + ",\"character\":" + std::to_string(pos.character) + "}";
}

// start and end are offsets into this very text; with another version of the text the range would
// point elsewhere.
std::string rangeJson(std::string_view text, size_t start, size_t end)
{
    return "{\"start\":" + positionJson(editorPosOf(text, start)) + ",\"end\":" + positionJson(editorPosOf(text, end)) + "}";
}

int severityNumber(Severity severity)
{
    switch (severity) {
    case Severity::Error: return 1;
    case Severity::Warning: return 2;
    // Notes go out as the protocol's information level.
    case Severity::Note: return 3;
    }
    return 1;
}

std::string flagLine(const FlagUse& use)
{
    return "- " + use.character + " " + use.where + " (" + use.place.file + ":" + std::to_string(use.place.pos.line) + ")\n";
}

// A request's id as it came: a number or a string.
std::string idJson(const json::Node* id)
{
    if (id && id->isString())
        return jsonText(id->stringValue());
    // Going through an integer sends the id 7 back as 7 and not as 7.000000, so the client can
    // match the answer to its request.
    if (id && id->isNumber())
        return std::to_string(static_cast<long long>(std::llround(id->numberValue())));
    return "null";
}

} // namespace

fs::path pathOfUri(std::string_view uri)
{
    constexpr std::string_view kScheme = "file://";
    if (uri.substr(0, kScheme.size()) == kScheme)
        uri.remove_prefix(kScheme.size());
    std::string path;
    for (size_t i = 0; i < uri.size(); ++i) {
        auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
        if (uri[i] == '%' && i + 2 < uri.size() && hex(uri[i + 1]) >= 0 && hex(uri[i + 2]) >= 0) {
            path += static_cast<char>(hex(uri[i + 1]) * 16 + hex(uri[i + 2]));
            i += 2;
        } else {
            path += uri[i];
        }
    }
    // Normalizing makes different spellings of a path, such as /s/./x and /s/x, the same key in
    // m_open.
    return fs::path(path).lexically_normal();
}

std::string uriOfPath(const fs::path& path)
{
    std::string uri = "file://";
    // The unsigned type matters: a byte such as 0xC3 could otherwise be negative and print as more
    // than two hex digits. Multi-byte characters are escaped byte by byte, so C3 A9 gives %C3%A9.
    for (unsigned char c : path.generic_string()) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            // Room for the percent sign, two digits and the closing null.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    return uri;
}

StoryLanguageServer::StoryLanguageServer(fs::path contentDir, Send send, fs::path gameContentDir)
    : m_gameContentDir(std::move(gameContentDir))
    , m_send(std::move(send))
{
    // Without a folder the member stays empty, which is the sign for initialize() and
    // findContentDir() to look for one.
    if (!contentDir.empty())
        m_contentDir = fs::absolute(contentDir).lexically_normal();
}

// Returns false only for "exit", which tells the caller to stop; a message that cannot be used is
// answered and the server goes on.
bool StoryLanguageServer::handle(const std::string& body)
{
    json::Document document = json::Document::parse(body);
    if (!document.ok() || !document.root().isObject()) {
        std::fprintf(stderr, "quietholm-story lsp: a message that is not a JSON object was ignored\n");
        // Broken JSON gives the parse error, while valid JSON that is no object, such as an array,
        // gives the invalid request error. No id can be read in either case, so the answer carries
        // null.
        replyError(nullptr, document.ok() ? kInvalidRequest : kParseError, "not a JSON-RPC message");
        return true;
    }
    const json::Node& root = document.root();
    std::string method = stringOf(&root, "method");
    const json::Node* id = root.find("id");
    if (method.empty()) {
        if (!root.find("result") && !root.find("error"))
            replyError(id, kInvalidRequest, "a message without a method");
        return true; // answers to requests of ours: none are sent
    }
    if (method == "exit")
        return false;
    dispatch(method, id, root.find("params"));
    return true;
}

void StoryLanguageServer::dispatch(const std::string& method, const json::Node* id, const json::Node* params)
{
    const json::Node* document = params ? params->find("textDocument") : nullptr;
    if (method == "initialize") {
        initialize(params);
        // What is announced here has to match the branches below. Change 1 asks for the whole text
        // at every change, and the quote as trigger character makes the editor ask for completions
        // as soon as a string is opened.
        reply(id,
            "{\"capabilities\":{\"textDocumentSync\":{\"openClose\":true,\"change\":1,\"save\":{\"includeText\":false}},"
            "\"completionProvider\":{\"triggerCharacters\":[\"\\\"\"]},\"definitionProvider\":true,\"hoverProvider\":true},"
            "\"serverInfo\":{\"name\":\"quietholm-story lsp\"}}");
    } else if (method == "initialized") {
        // The first diagnostics wait for this notification, because the protocol does not let a
        // server send them before the handshake is done.
        if (!m_contentDir.empty())
            check();
    } else if (method == "shutdown") {
        m_shutdown = true;
        reply(id, "null");
    } else if (method == "textDocument/didOpen" || method == "textDocument/didChange") {
        fs::path path = pathOfUri(stringOf(document, "uri"));
        if (method == "textDocument/didOpen") {
            m_open[path] = stringOf(document, "text");
        } else if (const json::Node* changes = params->find("contentChanges"); changes && changes->size() > 0) {
            // Whole texts only, as announced; the last one is the document now.
            m_open[path] = stringOf(changes->at(changes->size() - 1), "text");
        }
        // The new text is already in m_open here, so the check judges what the editor shows now.
        findContentDir(path);
        check();
    } else if (method == "textDocument/didClose") {
        // From here on the file on disk counts again, so the check is run once more without the
        // editor's text.
        m_open.erase(pathOfUri(stringOf(document, "uri")));
        check();
    } else if (method == "textDocument/didSave") {
        check();
    } else if (method == "textDocument/completion") {
        reply(id, completion(params));
    } else if (method == "textDocument/definition") {
        reply(id, definition(params));
    } else if (method == "textDocument/hover") {
        reply(id, hover(params));
    } else if (id && method.rfind("$/", 0) != 0) {
        // Unknown notifications have no id and are dropped silently, and so is any method that
        // starts with "$/", even with an id.
        replyError(id, kMethodNotFound, "quietholm-story lsp does not handle " + method);
    }
}

void StoryLanguageServer::initialize(const json::Node* params)
{
    // A folder given to the constructor wins over the one the client names.
    if (!m_contentDir.empty() || !params)
        return;
    std::string root = stringOf(params, "rootUri");
    fs::path folder = !root.empty() ? pathOfUri(root) : fs::path(stringOf(params, "rootPath"));
    if (folder.empty())
        return;
    // The folder itself is tried before its content subfolder: for /w/game with only
    // /w/game/content/GameData the result is /w/game/content. If neither fits, m_contentDir stays
    // empty and an opened file can still settle it.
    for (const fs::path& candidate : {folder, folder / "content"}) {
        std::error_code ec;
        if (fs::is_directory(candidate / "GameData", ec)) {
            m_contentDir = fs::absolute(candidate).lexically_normal();
            return;
        }
    }
}

void StoryLanguageServer::findContentDir(const fs::path& file)
{
    if (!m_contentDir.empty())
        return;
    // A story file sits in GameData/ (or another folder of the search path) of its story folder.
    for (fs::path folder = file.parent_path(); !folder.empty() && folder != folder.root_path(); folder = folder.parent_path()) {
        // The climb starts at the file's own folder, and the nearest match wins: for
        // /w/s/GameData/x it tests /w/s/GameData and then /w/s. It ends before the root folder, or
        // at an empty path if the file's path is relative.
        std::error_code ec;
        if (fs::is_regular_file(folder / "GameData" / "scenariolist", ec)) {
            m_contentDir = folder;
            std::fprintf(stderr, "quietholm-story lsp: checking the story in %s\n", folder.c_str());
            return;
        }
    }
}

void StoryLanguageServer::check()
{
    if (m_contentDir.empty())
        return;
    // The reset to nullptr further down has to be reached, so no return may be put between the two
    // calls.
    setUnsavedTexts(&m_open);
    CheckResult result = checkStory({m_contentDir, {}, m_gameContentDir});
    // When the check yields no story, the index keeps what it had and goes on serving completion
    // and hover.
    if (result.story)
        m_index.update(*result.story, m_contentDir);
    std::map<std::string, std::string> diagnostics; // by document
    std::map<std::string, std::string> texts;
    for (const Problem& p : result.report.sorted()) {
        fs::path path = (m_contentDir / p.file).lexically_normal();
        std::string uri = uriOfPath(path);
        // Each document's text is fetched once, however many problems it has.
        auto [text, fresh] = texts.try_emplace(uri);
        if (fresh)
            text->second = textOf(path);
        size_t start = offsetOf(text->second, p.pos);
        // A problem without a known position gets an empty range, with its end equal to its start.
        size_t end = p.pos.known() ? tokenEnd(text->second, start) : start;
        std::string& list = diagnostics[uri];
        // Entries are joined by commas without the outer brackets, which publish() adds.
        list += list.empty() ? "" : ",";
        list += "{\"range\":" + rangeJson(text->second, start, end) + ",\"severity\":" + std::to_string(severityNumber(p.severity))
            + ",\"code\":" + jsonText(codeInfo(p.code).name) + ",\"source\":\"story-check\",\"message\":"
            + jsonText(p.where.empty() ? p.text : p.where + ": " + p.text) + "}";
    }
    setUnsavedTexts(nullptr);
    // Documents that had problems and have none now are told so; open ones always are.
    std::set<std::string> targets = m_published;
    for (const auto& [path, text] : m_open)
        targets.insert(uriOfPath(path));
    for (const auto& [uri, list] : diagnostics)
        targets.insert(uri);
    // From here the set is filled afresh with just the documents that have problems in this run.
    m_published.clear();
    for (const std::string& uri : targets) {
        auto it = diagnostics.find(uri);
        // A document that had problems last time and has none now is still among the targets
        // through m_published. It is sent an empty list, which clears its marks in the editor, and
        // is not remembered again.
        publish(uri, it == diagnostics.end() ? std::string() : it->second);
        if (it != diagnostics.end())
            m_published.insert(uri);
    }
}

// diagnostics is the inside of a JSON array; an empty string makes it "[]".
void StoryLanguageServer::publish(const std::string& uri, const std::string& diagnostics)
{
    m_send("{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\",\"params\":{\"uri\":" + jsonText(uri)
        + ",\"diagnostics\":[" + diagnostics + "]}}");
}

// The path has to be normalized the way pathOfUri() does it, or an open document is missed and the
// text on disk is used.
std::string StoryLanguageServer::textOf(const fs::path& path) const
{
    if (auto it = m_open.find(path); it != m_open.end())
        return it->second;
    return readWholeFile(path).value_or("");
}

// Fills at only when the request has both a document and a position; on false the callers give
// their empty answer.
bool StoryLanguageServer::locate(const json::Node* params, At& at) const
{
    const json::Node* document = params ? params->find("textDocument") : nullptr;
    const json::Node* position = params ? params->find("position") : nullptr;
    if (!document || !position)
        return false;
    at.path = pathOfUri(stringOf(document, "uri"));
    // The index stores content-relative names, so characterOfFile() needs the file in this form.
    at.file = relativeName(m_contentDir, at.path);
    at.text = textOf(at.path);
    at.offset = offsetOf(at.text, EditorPos{intOf(position, "line"), intOf(position, "character")});
    at.token = tokenAt(at.text, at.offset);
    return true;
}

std::string StoryLanguageServer::location(const NamedPlace& place) const
{
    fs::path path = (m_contentDir / place.file).lexically_normal();
    // The position is turned into a range on the text as it is now, with an open document's
    // unsaved text before the one on disk.
    std::string text = textOf(path);
    size_t start = offsetOf(text, place.pos);
    return "{\"uri\":" + jsonText(uriOfPath(path)) + ",\"range\":" + rangeJson(text, start, place.pos.known() ? tokenEnd(text, start) : start) + "}";
}

std::string StoryLanguageServer::completion(const json::Node* params)
{
    At at;
    // Only values are completed, so a cursor on a key gets nothing.
    if (!locate(params, at) || at.token.kind == CursorToken::Kind::Key)
        return "[]";
    Names names = namesFor(at.token.key);
    const CursorToken& token = at.token;
    // Flags are written as numbers, the other names as strings.
    bool stringValue = names != Names::Flags;
    // Replace the name typed so far; where nothing is typed yet, insert a whole value.
    size_t start = token.kind == CursorToken::Kind::None ? at.offset : token.contentStart();
    // A string without its closing quote may run on over the text that follows, so only the part
    // up to the cursor is replaced. Otherwise the rest of the old value goes too, and the end
    // never lies before the cursor.
    size_t end = token.kind == CursorToken::Kind::String && !token.terminated ? at.offset : std::max(at.offset, token.contentEnd());
    bool bare = token.kind == CursorToken::Kind::None && stringValue;
    std::string range = rangeJson(at.text, start, end);
    std::string items;
    auto item = [&](const std::string& label, int kind, const std::string& detail) {
        // Where no value has been started the quotes are inserted with the name; inside a string
        // that is already open only the name goes in. Flag numbers never get quotes.
        std::string text = bare ? jsonText(label) : label;
        items += items.empty() ? "" : ",";
        items += "{\"label\":" + jsonText(label) + ",\"kind\":" + std::to_string(kind) + ",\"detail\":" + jsonText(detail)
            + ",\"textEdit\":{\"range\":" + range + ",\"newText\":" + jsonText(text) + "}}";
    };
    constexpr int kValue = 12, kFile = 17, kReference = 18, kConstant = 21;
    switch (names) {
    case Names::Labels:
        // Labels are offered only from the character whose file is being edited. One that stands
        // on several messages is offered once, described by the first.
        if (const CharacterEntry* c = m_index.characterOfFile(at.file)) {
            std::set<std::string> seen;
            for (const LabelDefinition& label : c->labels) {
                if (seen.insert(label.label).second)
                    item(label.label, kReference, label.where + " of " + c->id);
            }
        }
        break;
    case Names::Flags:
        for (int flag : m_index.flags()) {
            std::string setBy;
            for (const FlagUse& use : m_index.flagUses(flag)) {
                if (use.sets && setBy.empty())
                    setBy = "set by " + use.character + " " + use.where;
            }
            std::optional<std::string> role = StoryIndex::fixedRole(flag);
            // A flag with a role and a setter shows both, as in "the story is cleared; set by ..."
            // with the character and place. With only one of them it shows that one, and with
            // neither "never set".
            std::string detail = role ? *role + (setBy.empty() ? "" : "; " + setBy) : setBy.empty() ? "never set" : setBy;
            item(std::to_string(flag), kConstant, detail);
        }
        break;
    case Names::Characters:
        for (const auto& [id, entry] : m_index.characters())
            item(id, kValue, entry.name);
        break;
    case Names::Photos:
        for (const std::string& photo : m_index.photos())
            item(photo, kFile, "photo");
        break;
    case Names::None:
        break;
    }
    // Calling the list complete lets the editor narrow it by itself as more letters are typed.
    return "{\"isIncomplete\":false,\"items\":[" + items + "]}";
}

std::string StoryLanguageServer::definition(const json::Node* params)
{
    At at;
    if (!locate(params, at) || (at.token.kind != CursorToken::Kind::String && at.token.kind != CursorToken::Kind::Number))
        return "null";
    std::string locations;
    auto add = [&](const NamedPlace& place) { locations += (locations.empty() ? "" : ",") + location(place); };
    switch (namesFor(at.token.key)) {
    case Names::Labels:
        if (const CharacterEntry* c = m_index.characterOfFile(at.file)) {
            // Every message with the label is returned, so the editor can offer a choice when
            // there are several.
            for (const LabelDefinition* label : m_index.labels(c->id, at.token.text))
                add(label->place);
        }
        break;
    case Names::Flags:
        // Text that is no number becomes 0, and the index holds no use of flag 0, so the answer is
        // then null. Only the places that set the flag are returned, not those that read it.
        for (const FlagUse& use : m_index.flagUses(std::atoi(at.token.text.c_str()))) {
            if (use.sets)
                add(use.place);
        }
        break;
    case Names::Characters:
        if (const CharacterEntry* c = m_index.character(at.token.text))
            add(c->place);
        break;
    // Photos and unknown keys have no place to go to and end up as null.
    default:
        break;
    }
    return locations.empty() ? "null" : "[" + locations + "]";
}

std::string StoryLanguageServer::hover(const json::Node* params)
{
    At at;
    if (!locate(params, at) || (at.token.kind != CursorToken::Kind::String && at.token.kind != CursorToken::Kind::Number))
        return "null";
    std::string text;
    switch (namesFor(at.token.key)) {
    case Names::Flags: {
        int flag = std::atoi(at.token.text.c_str());
        if (flag <= 0)
            return "null";
        std::string sets, reads;
        // One pass sorts the uses into two lists, keeping the order of the index.
        for (const FlagUse& use : m_index.flagUses(flag))
            (use.sets ? sets : reads) += flagLine(use);
        std::optional<std::string> role = StoryIndex::fixedRole(flag);
        // A flag that no message sets is put down to the game if it has a fixed role, and
        // otherwise described as never set.
        text = "**flag " + std::to_string(flag) + "**" + (role ? ": " + *role : "") + "\n\nset by:\n"
            + (sets.empty() ? std::string(role ? "- the game\n" : "- no message (it is never set)\n") : sets) + "\nread by:\n"
            + (reads.empty() ? "- no gate or profile\n" : reads);
        break;
    }
    case Names::Labels: {
        const CharacterEntry* c = m_index.characterOfFile(at.file);
        // A file that belongs to no character gives an empty list, so the hover then says that no
        // message has the label.
        std::vector<const LabelDefinition*> labels = c ? m_index.labels(c->id, at.token.text) : std::vector<const LabelDefinition*>{};
        if (labels.empty())
            text = "**label " + at.token.text + "**: no message of this character has it";
        else
            text = "**label " + at.token.text + "**: " + labels.front()->where + " of " + c->id + " (" + labels.front()->place.file + ":"
                + std::to_string(labels.front()->place.pos.line) + ")";
        break;
    }
    case Names::Characters:
        if (const CharacterEntry* c = m_index.character(at.token.text))
            text = "**" + c->id + "**: " + c->name + " (" + c->place.file + ")";
        break;
    default:
        break;
    }
    // An unknown character id or a key without hover text arrives here with nothing to show.
    if (text.empty())
        return "null";
    return "{\"contents\":{\"kind\":\"markdown\",\"value\":" + jsonText(text) + "},\"range\":" + rangeJson(at.text, at.token.start, at.token.end) + "}";
}

// result must already be JSON, since it is inserted as it is. Without an id the message was a
// notification, which must not be answered.
void StoryLanguageServer::reply(const json::Node* id, const std::string& result)
{
    if (id)
        m_send("{\"jsonrpc\":\"2.0\",\"id\":" + idJson(id) + ",\"result\":" + result + "}");
}

// Unlike reply(), this also sends without an id, writing null, so that a message that could not be
// read still gets an answer.
void StoryLanguageServer::replyError(const json::Node* id, int code, const std::string& message)
{
    m_send("{\"jsonrpc\":\"2.0\",\"id\":" + idJson(id) + ",\"error\":{\"code\":" + std::to_string(code) + ",\"message\":" + jsonText(message) + "}}");
}

} // namespace qh::story
