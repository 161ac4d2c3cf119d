// quietholm-story lsp as editors meet it: a scripted exchange over its standard input and output,
// and Neovim's own client, headless, against a copy of the sample story.

#include "story/ChildProcess.h"
#include "support/RunCommand.h"

#include "platform/bridge/RecordingBridge.h"
#include "platform/json/Document.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace qh::test {
namespace {

// Drives a running language server with hand-built JSON-RPC messages and checks what it publishes
// and answers. The free functions turn byte offsets into protocol positions and read JSON members
// with a fallback. The fixture gives each test its own copy of the story, and start() launches the
// server and does the handshake, so it must come before open(), change() or at(). Replies and
// notifications share one stream: request() puts messages that are not its answer into m_pending,
// and waitForDiagnostics() drains that list before it reads further. The last test instead runs
// Neovim through the shell and compares the text file its script writes.
std::string readText(const fs::path& path)
{
    // A file that cannot be opened gives an empty string rather than an exception, so a missing
    // output shows up as a failed comparison in the caller.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The result carries its own quotes and escapes, so callers paste it straight after a colon: a"b
// becomes "a\"b".
std::string jsonText(std::string_view text)
{
    std::string out;
    appendJsonString(out, text);
    return out;
}

// Changes the first occurrence only. Text that lacks the searched part fails the test and comes
// back unchanged, so a changed sample story is noticed here and not as a puzzling server answer.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    size_t at = text.find(from);
    // ASSERT_NE cannot be used here, since it returns without a value and this function returns a
    // string.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// 0-based line and column (the text is ASCII where the tests look) of a byte offset.
std::pair<int, int> lineAndColumn(const std::string& text, size_t offset)
{
    int line = 0;
    size_t start = 0;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            start = i + 1;
        }
    }
    return {line, static_cast<int>(offset - start)};
}

// Builds the protocol's position object, 0-based in both members; "ab\ncd" at offset 4 gives
// {"line":1,"character":1}.
std::string positionAt(const std::string& text, size_t offset)
{
    auto [line, column] = lineAndColumn(text, offset);
    return "{\"line\":" + std::to_string(line) + ",\"character\":" + std::to_string(column) + "}";
}

// A parsed message; the document's strings point into the text, so both stay together.
struct Message {
    // Held by pointer so that moving a Message, as m_pending does, leaves the characters where the
    // document's strings point. A plain std::string may keep short text inside itself, and a move
    // would then change its address.
    std::unique_ptr<std::string> text;
    json::Document document;

    const json::Node& root() const { return document.root(); }
    const json::Node* params() const { return root().find("params"); }
    // Null means the reply has no result member. A result that is JSON null still gives a node,
    // and the shutdown check depends on that difference.
    const json::Node* result() const { return root().find("result"); }
};

// A null node or a missing member gives an empty string, so lookups can be chained without checks
// and simply fail the comparison.
std::string stringOf(const json::Node* node, std::string_view name)
{
    const json::Node* member = node ? node->find(name) : nullptr;
    return member ? std::string(member->stringValue()) : std::string();
}

// The fallback of -1000 cannot be mistaken for a line, column, severity or request id. request()
// relies on this: a notification has no id, reads as -1000 and so matches no id, since those start
// at 1.
int numberOf(const json::Node* node, std::string_view name)
{
    const json::Node* member = node ? node->find(name) : nullptr;
    return member ? static_cast<int>(member->numberValue()) : -1000;
}

// Expects a node with a range that has a start; neither lookup is checked, so use it only on
// diagnostics, locations and text edits.
int rangeStart(const json::Node& withRange, std::string_view field)
{
    return numberOf(withRange.find("range")->find("start"), field);
}

class LanguageServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/qh-lsp-XXXXXX";
        m_root = ::mkdtemp(pattern);
        m_story = m_root / "story";
        // Tests delete folders and Neovim opens files for editing, so they work on a copy and
        // leave the source tree alone.
        fs::copy(fs::path(QH_SOURCE_DIR) / "content", m_story, fs::copy_options::recursive);
        m_bea = readText(m_story / "GameData/bea.scro");
    }
    // Runs before the fixture's members are destroyed, so m_server still exists while the folder
    // is removed.
    void TearDown() override { fs::remove_all(m_root); }

    // waitForDiagnostics() compares this text exactly with the uri the server publishes, so both
    // must spell the path the same way.
    std::string uriOf(const std::string& file) const { return "file://" + (m_story / file).string(); }

    // Can be called again within a test: the new process takes the place of the old one, while the
    // id and version counters go on. A failed ASSERT in here ends only this function, not the test
    // that called it.
    void start()
    {
        m_server = std::make_unique<ChildProcess>(std::vector<std::string>{QH_STORY_PLAYER, "lsp"}, (m_root / "errors.txt").string());
        ASSERT_TRUE(m_server->started());
        // The protocol wants initialize answered before anything else is sent, and the initialized
        // notification only after that answer.
        Message reply = request("initialize", "{\"processId\":null,\"rootUri\":" + jsonText("file://" + m_story.string()) + ",\"capabilities\":{}}");
        ASSERT_NE(reply.result(), nullptr) << *reply.text;
        EXPECT_TRUE(reply.result()->find("capabilities")->find("hoverProvider")->boolValue());
        notify("initialized", "{}");
    }

    // The length counts the bytes of the body, which is what size() gives even for text outside
    // ASCII. The empty line ends the headers, and nothing follows the body.
    void send(const std::string& body) { m_server->write("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body); }
    void notify(const std::string& method, const std::string& params)
    {
        // Without an id this is a notification, so there is no answer to read after it.
        send("{\"jsonrpc\":\"2.0\",\"method\":\"" + method + "\",\"params\":" + params + "}");
    }

    Message receive()
    {
        // Reads one framed message: header lines up to an empty one, then exactly as many bytes as
        // announced. If the stream ends first, the test fails and the returned message has empty
        // text, which callers detect through document.ok().
        Message message;
        std::optional<size_t> length;
        while (std::optional<std::string> line = m_server->readLine()) {
            if (line->empty() || *line == "\r")
                break;
            // The prefix is 16 characters long, and stoul stops at the carriage return:
            // "Content-Length: 57\r" gives 57. Other headers are skipped.
            if (line->rfind("Content-Length: ", 0) == 0)
                length = std::stoul(line->substr(16));
        }
        std::optional<std::string> body = length ? m_server->readBytes(*length) : std::nullopt;
        // The text must be in its final place before it is parsed, because the document keeps
        // pointing into it.
        message.text = std::make_unique<std::string>(body.value_or(""));
        message.document = json::Document::parse(*message.text);
        EXPECT_TRUE(body && message.document.ok()) << "no readable message from the server; stderr: " << readText(m_root / "errors.txt");
        return message;
    }

    // The answer to the request; notifications on the way are kept for waitForDiagnostics.
    Message request(const std::string& method, const std::string& params)
    {
        // Incremented before use, so the first id is 1 and each request of a test has its own,
        // even across a second start().
        int id = ++m_lastId;
        send("{\"jsonrpc\":\"2.0\",\"id\":" + std::to_string(id) + ",\"method\":\"" + method + "\",\"params\":" + params + "}");
        // An unreadable message is returned as well as the matching one; otherwise a server that
        // has closed its output would keep this loop turning forever.
        for (;;) {
            Message message = receive();
            if (!message.document.ok() || numberOf(&message.root(), "id") == id)
                return message;
            m_pending.push_back(std::move(message));
        }
    }

    // The next diagnostics published for file.
    Message waitForDiagnostics(const std::string& file)
    {
        // Takes messages in arrival order, the kept ones first. Those that do not match are
        // dropped, so a test that wants diagnostics for two files must wait for them in the order
        // they are published. Kept messages need no ok() check, since request() stores only
        // readable ones.
        for (;;) {
            Message message;
            if (!m_pending.empty()) {
                message = std::move(m_pending.front());
                m_pending.erase(m_pending.begin());
            } else {
                message = receive();
                if (!message.document.ok())
                    return message;
            }
            if (stringOf(&message.root(), "method") == "textDocument/publishDiagnostics" && stringOf(message.params(), "uri") == uriOf(file))
                return message;
        }
    }

    void open(const std::string& file, const std::string& text)
    {
        // Sends the whole editor text, which may differ from the file on disk. Version 1 here is
        // why m_version starts at 1: the first change() then sends 2.
        notify("textDocument/didOpen", "{\"textDocument\":{\"uri\":" + jsonText(uriOf(file)) + ",\"languageId\":\"json\",\"version\":1,\"text\":" + jsonText(text) + "}}");
    }
    void change(const std::string& file, const std::string& text)
    {
        // A change without a range replaces the entire document, so text is the full new content
        // and not a difference.
        notify("textDocument/didChange", "{\"textDocument\":{\"uri\":" + jsonText(uriOf(file)) + ",\"version\":" + std::to_string(++m_version)
            + "},\"contentChanges\":[{\"text\":" + jsonText(text) + "}]}");
    }
    // text must be what the server holds for file, either the last text sent or the file on disk
    // if it was not opened, or the position lands somewhere else.
    Message at(const std::string& method, const std::string& file, const std::string& text, size_t offset)
    {
        return request(method, "{\"textDocument\":{\"uri\":" + jsonText(uriOf(file)) + "},\"position\":" + positionAt(text, offset) + "}");
    }

    // A reply without a result or without items gives an empty list, which is also what the
    // free-text case of the completion test accepts.
    static std::vector<std::string> completionLabels(const Message& reply)
    {
        std::vector<std::string> labels;
        const json::Node* items = reply.result() ? reply.result()->find("items") : nullptr;
        for (const json::Node& item : items ? items->children() : std::span<const json::Node>())
            labels.push_back(stringOf(&item, "label"));
        return labels;
    }
    // The pointer leads into reply, so the Message must be kept in a variable for as long as the
    // item is used.
    static const json::Node* completionItem(const Message& reply, const std::string& label)
    {
        const json::Node* items = reply.result() ? reply.result()->find("items") : nullptr;
        for (const json::Node& item : items ? items->children() : std::span<const json::Node>()) {
            if (stringOf(&item, "label") == label)
                return &item;
        }
        return nullptr;
    }

    fs::path m_root;
    fs::path m_story;
    std::string m_bea;
    std::unique_ptr<ChildProcess> m_server;
    // Messages that arrived while request() waited for its answer, oldest first.
    std::vector<Message> m_pending;
    int m_lastId = 0;
    int m_version = 1;
};

bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

TEST_F(LanguageServerTest, PublishesTheCheckersProblemsAsTheWriterTypes)
{
    start();
    const std::string file = "GameData/bea.scro";
    // A misspelt option label, typed and not saved: reported at the label with the checker's code.
    std::string typo = replaced(m_bea, "\"label\": \"b_facts\"}", "\"label\": \"b_fatcs\"}");
    open(file, typo);
    Message first = waitForDiagnostics(file);
    const json::Node* list = first.params()->find("diagnostics");
    ASSERT_EQ(list->size(), 1u) << *first.text;
    const json::Node& problem = *list->at(0);
    EXPECT_EQ(stringOf(&problem, "code"), "unknown-label");
    // Severity 1 is an error in the protocol.
    EXPECT_EQ(numberOf(&problem, "severity"), 1);
    EXPECT_NE(stringOf(&problem, "message").find("\"b_facts\""), std::string::npos) << "the did-you-mean is kept";
    auto [line, column] = lineAndColumn(typo, typo.find("\"b_fatcs\""));
    EXPECT_EQ(rangeStart(problem, "line"), line);
    EXPECT_EQ(rangeStart(problem, "character"), column);
    // The misspelt label has 7 characters and its quotes add 2, and a range's end is exclusive,
    // hence column + 9.
    EXPECT_EQ(numberOf(problem.find("range")->find("end"), "character"), column + 9) << "the range covers the quoted label";
    // The disk still has the clean file: the check read the editor's text.
    EXPECT_EQ(readText(m_story / file), m_bea);

    // Going back to the right text must publish an empty list, since an editor keeps showing the
    // old problem until a new list replaces it.
    change(file, m_bea);
    Message fixed = waitForDiagnostics(file);
    EXPECT_EQ(fixed.params()->find("diagnostics")->size(), 0u) << *fixed.text;

    // A flag nobody sets any more closes a gate in another file: that file hears of it, and is
    // cleared again when the flag is back.
    std::string noFlag = m_bea;
    // The comma in the pattern keeps flags such as 110 out of it. The pattern is 14 characters
    // long, and the new text with 411 no longer contains it, so the loop ends once the last setter
    // is changed.
    for (size_t at; (at = noFlag.find("\"labelno\": 11,")) != std::string::npos;)
        noFlag.replace(at, 14, "\"labelno\": 411,");
    change(file, noFlag);
    // Diagnostics for other files that arrive first, the edited one included, are discarded by
    // this wait.
    Message june = waitForDiagnostics("GameData/june.scro");
    bool names11 = false;
    for (const json::Node& d : june.params()->find("diagnostics")->children())
        names11 = names11 || stringOf(&d, "message").find("11") != std::string::npos;
    EXPECT_TRUE(names11) << *june.text;
    change(file, m_bea);
    EXPECT_EQ(waitForDiagnostics("GameData/june.scro").params()->find("diagnostics")->size(), 0u);

    // Half-typed JSON: its syntax error, and completion goes on from the last readable text.
    size_t comma = m_bea.find("\"wait\": 10\n");
    std::string broken = m_bea;
    // comma is where the "wait" member begins; the search runs backwards from there to the comma
    // that separates it from the member before, and only that one is removed.
    broken.erase(broken.rfind(',', comma), 1);
    change(file, broken);
    Message syntax = waitForDiagnostics(file);
    ASSERT_GE(syntax.params()->find("diagnostics")->size(), 1u) << *syntax.text;
    EXPECT_EQ(stringOf(syntax.params()->find("diagnostics")->at(0), "code"), "json-syntax");
    // Offset 11 is the first letter of the label, so 12 puts the cursor between the b and the
    // underscore. It is counted in the broken text, because that is the text the editor shows.
    size_t nextto = broken.find("\"nextto\": \"b_facts\"") + 12;
    EXPECT_TRUE(contains(completionLabels(at("textDocument/completion", file, broken, nextto)), "b_gossip"));
}

TEST_F(LanguageServerTest, AStoryFolderWithoutPicturesOfItsOwnIsCheckedOverTheGamesContent)
{
    // Only the story files: the game gives the pictures, so none is unknown, while a misspelt
    // name still is.
    fs::remove_all(m_story / "GameImages");
    fs::remove_all(m_story / "art");
    // Started only after the folders are gone, so the server has not seen the story's own
    // pictures.
    start();
    const std::string file = "GameData/bea.scro";
    open(file, m_bea);
    Message clean = waitForDiagnostics(file);
    EXPECT_EQ(clean.params()->find("diagnostics")->size(), 0u) << *clean.text;
    change(file, replaced(m_bea, "\"bea_letter.png\"", "\"bea_leter.png\""));
    Message misspelt = waitForDiagnostics(file);
    const json::Node* list = misspelt.params()->find("diagnostics");
    // Exactly one problem: the misspelt name is reported, and the pictures used elsewhere in the
    // file are still found.
    ASSERT_EQ(list->size(), 1u) << *misspelt.text;
    EXPECT_EQ(stringOf(list->at(0), "code"), "unknown-image");
}

TEST_F(LanguageServerTest, CompletesWhatEachKeyNames)
{
    start();
    const std::string file = "GameData/bea.scro";
    // One message of every kind of reference, with the cursor where the writer would be (|).
    const std::string probe = "{\"idx\": 90, \"nextto\": \"b_|\", \"chkids\": [\"|\"], \"lfg\": [|], \"photo\": \"|\", \"dilabel\": |, \"message\": \"|\"},\n";
    // The probe becomes the first message of the body. Its trailing comma joins it to the messages
    // that follow, but the bare marks keep the text from being valid JSON.
    std::string text = replaced(m_bea, "\"body\": [\n", "\"body\": [\n" + probe);
    open(file, text);
    waitForDiagnostics(file);
    size_t probeAt = text.find(probe);
    // Gives the offset of a mark, counted from 0: the first search starts at the probe itself,
    // each later one just past the mark before. The marks stay in the text, so the cursor stands
    // right in front of one.
    auto cursor = [&](int nth) {
        size_t at = probeAt;
        for (int i = 0; i <= nth; ++i)
            at = text.find('|', at + (i ? 1 : 0));
        return at;
    };
    struct Case {
        int cursor;
        std::vector<std::string> offered;
        std::vector<std::string> notOffered;
    };
    // Cursor 4, the dilabel without a value, is left out here because its inserted text is checked
    // further down.
    const std::vector<Case> cases = {
        {0, {"b_gossip", "b_facts"}, {"j_help", "june"}},     // this character's labels only
        {1, {"june", "Tutorial", "wren"}, {"b_facts"}},       // character ids
        {2, {"11", "110"}, {"june"}},                          // flags set or with a role
        {3, {"bea_letter.png", "heron_map.png"}, {"b_facts"}}, // photos
        {5, {}, {"b_facts", "june", "11"}},                    // free text: nothing to offer
    };
    for (const Case& c : cases) {
        std::vector<std::string> labels = completionLabels(at("textDocument/completion", file, text, cursor(c.cursor)));
        for (const std::string& name : c.offered)
            EXPECT_TRUE(contains(labels, name)) << "cursor " << c.cursor << " lacks " << name;
        for (const std::string& name : c.notOffered)
            EXPECT_FALSE(contains(labels, name)) << "cursor " << c.cursor << " offers " << name;
    }
    Message flags = at("textDocument/completion", file, text, cursor(2));
    ASSERT_NE(completionItem(flags, "11"), nullptr);
    EXPECT_EQ(stringOf(completionItem(flags, "11"), "detail"), "set by bea idx 8 labelno");
    // A label typed in part is replaced whole; where no value is typed yet it comes with quotes.
    Message partial = at("textDocument/completion", file, text, cursor(0));
    const json::Node* edit = completionItem(partial, "b_facts")->find("textEdit");
    EXPECT_EQ(stringOf(edit, "newText"), "b_facts");
    // The edit starts 2 columns before the cursor and so covers the typed b_; starting at the
    // cursor would leave b_b_facts.
    EXPECT_EQ(rangeStart(*edit, "character"), lineAndColumn(text, cursor(0)).second - 2);
    Message bare = at("textDocument/completion", file, text, cursor(4));
    // The cursor stands after the colon with no quotes around it, so the inserted text has to
    // bring them to form a JSON string.
    EXPECT_EQ(stringOf(completionItem(bare, "b_facts")->find("textEdit"), "newText"), "\"b_facts\"");
}

TEST_F(LanguageServerTest, LeadsFromALabelOrFlagToWhereItIsWritten)
{
    start();
    const std::string file = "GameData/bea.scro";
    open(file, m_bea);
    waitForDiagnostics(file);
    // This file is not opened in the server, so positions in it are counted in the text on disk.
    const std::string june = readText(m_story / "GameData/june.scro");
    // 0-based line of the first match; the needle must occur in the text.
    auto lineOf = [](const std::string& text, const std::string& needle) { return lineAndColumn(text, text.find(needle)).first; };

    // A jump's label leads to the message that has it, not to the option that jumps there.
    Message label = at("textDocument/definition", file, m_bea, m_bea.find("\"nextto\": \"b_facts\"") + 13);
    ASSERT_NE(label.result(), nullptr);
    ASSERT_EQ(label.result()->size(), 1u) << *label.text;
    // The comma and line break pick out the message's own label; the option that jumps there has a
    // closing brace after the same label.
    EXPECT_EQ(rangeStart(*label.result()->at(0), "line"), lineOf(m_bea, "\"label\": \"b_facts\",\n"));

    // A flag read in another file leads to every message that sets it.
    size_t gate = june.find("\"lfg\": [7, 11, 16]");
    ASSERT_NE(gate, std::string::npos);
    // In "lfg": [7, 11, 16] the 7 is at offset 8 and the 11 at 11 and 12, so the cursor is on the
    // flag's second digit.
    Message flag = at("textDocument/definition", "GameData/june.scro", june, gate + 12);
    ASSERT_NE(flag.result(), nullptr);
    ASSERT_EQ(flag.result()->size(), 2u) << *flag.text;
    size_t setter = m_bea.find("\"labelno\": 11");
    // The locations are expected in file order: setter moves on to the next match after each one.
    // The key with its colon and space is 11 characters long, so the range must begin at the
    // number and not at the key.
    for (const json::Node& location : flag.result()->children()) {
        EXPECT_EQ(stringOf(&location, "uri"), uriOf(file));
        EXPECT_EQ(rangeStart(location, "line"), lineAndColumn(m_bea, setter).first);
        EXPECT_EQ(rangeStart(location, "character"), lineAndColumn(m_bea, setter).second + 11);
        setter = m_bea.find("\"labelno\": 11", setter + 1);
    }

    // The hover says where the flag is set and where it is read.
    Message hover = at("textDocument/hover", file, m_bea, m_bea.find("\"labelno\": 11") + 12);
    ASSERT_NE(hover.result(), nullptr) << *hover.text;
    std::string value = stringOf(hover.result()->find("contents"), "value");
    // The hover's text counts lines from 1, while lineOf counts from 0, hence the + 1.
    EXPECT_NE(value.find("set by:\n- bea idx 8 labelno (GameData/bea.scro:" + std::to_string(lineOf(m_bea, "\"labelno\": 11") + 1) + ")"), std::string::npos) << value;
    // The gated message's idx, as the sample story numbers it.
    size_t idxKey = june.rfind("\"idx\": ", gate);
    ASSERT_NE(idxKey, std::string::npos);
    // The backward search found the nearest idx key before the gate, which is the gated message's
    // own. The key is 7 characters long, and stoi stops at the first character after the digits.
    std::string gatedIdx = std::to_string(std::stoi(june.substr(idxKey + 7)));
    EXPECT_NE(value.find("read by:\n- june idx " + gatedIdx + " lfg (GameData/june.scro:" + std::to_string(lineAndColumn(june, gate).first + 1) + ")"), std::string::npos) << value;
}

TEST_F(LanguageServerTest, AnswersEveryRequestAndEndsAsAsked)
{
    start();
    // A client waits for an answer to each request: one the server does not know gets an error.
    Message unknown = request("textDocument/formatting", "{\"textDocument\":{\"uri\":" + jsonText(uriOf("GameData/bea.scro")) + "}}");
    ASSERT_NE(unknown.root().find("error"), nullptr) << *unknown.text;
    // JSON-RPC's code for a method that is not found.
    EXPECT_EQ(numberOf(unknown.root().find("error"), "code"), -32601);
    // Only the body is broken; the length before it is right, so the server can find where the
    // next message begins.
    send("{not json");
    // Read directly and not through request(), because a message that cannot be parsed has no id
    // to match the answer with.
    Message garbled = receive();
    // JSON-RPC's code for a parse error.
    EXPECT_EQ(numberOf(garbled.root().find("error"), "code"), -32700) << *garbled.text;
    Message shutdown = request("shutdown", "null");
    ASSERT_NE(shutdown.result(), nullptr);
    EXPECT_TRUE(shutdown.result()->isNull());
    notify("exit", "null");
    EXPECT_EQ(m_server->wait(), 0);

    // Without a shutdown first, exit reports a failure, as the protocol asks.
    start();
    notify("exit", "null");
    // The shutdown went to the earlier process; this one was only initialized, so its exit status
    // must be 1.
    EXPECT_EQ(m_server->wait(), 1);
}

// Neovim's client started from a small init file: it opens a story file, types a misspelt
// label into it and writes the diagnostics and completions it got to a file. Waits are on
// conditions (vim.wait), with timeouts only a hung server would reach.
constexpr const char* kNeovimInit = R"lua(
local server, root, out = os.getenv('QH_LSP_SERVER'), os.getenv('QH_LSP_ROOT'), os.getenv('QH_LSP_OUT')
local lines = {}
local function note(text) table.insert(lines, text) end
local ok, err = pcall(function()
  vim.cmd('edit ' .. root .. '/GameData/bea.scro')
  local buf = vim.api.nvim_get_current_buf()
  local client = vim.lsp.start_client({ name = 'quietholm-story', cmd = { server, 'lsp' }, root_dir = root })
  vim.lsp.buf_attach_client(buf, client)
  local row
  for i, l in ipairs(vim.api.nvim_buf_get_lines(buf, 0, -1, false)) do
    if l:find('"label": "b_facts"}', 1, true) then row = i - 1 break end
  end
  local typed = vim.api.nvim_buf_get_lines(buf, row, row + 1, false)[1]:gsub('"b_facts"', '"b_fatcs"')
  note('initialized ' .. tostring(vim.wait(60000, function()
    local c = vim.lsp.get_client_by_id(client)
    return c ~= nil and c.initialized
  end, 10)))
  vim.api.nvim_buf_set_lines(buf, row, row + 1, false, { typed })
  vim.wait(60000, function() return #vim.diagnostic.get(buf) > 0 end, 10)
  for _, d in ipairs(vim.diagnostic.get(buf)) do
    local code = d.code or (d.user_data and d.user_data.lsp and d.user_data.lsp.code) or ''
    note(string.format('diagnostic %d %d %s %s', d.lnum, d.col, code, d.message))
  end
  local params = { textDocument = { uri = vim.uri_from_bufnr(buf) }, position = { line = row, character = typed:find('b_fatcs', 1, true) + 1 } }
  for _, reply in pairs(vim.lsp.buf_request_sync(buf, 'textDocument/completion', params, 60000) or {}) do
    for _, item in ipairs((reply.result or {}).items or {}) do note('completion ' .. item.label) end
  end
end)
if not ok then note('failed ' .. tostring(err)) end
local f = io.open(out, 'w')
f:write(table.concat(lines, '\n') .. '\n')
f:close()
vim.cmd('qa!')
)lua";

TEST_F(LanguageServerTest, NeovimsClientShowsProblemsAndCompletesLabels)
{
    // A missing Neovim fails the test instead of skipping it.
    ASSERT_EQ(runCommand("command -v nvim").status, 0) << "Neovim is needed (the neovim package, scripts/debian-packages.txt)";
    // The unnamed stream closes at the end of this statement, so the file is complete before
    // Neovim reads it.
    std::ofstream(m_root / "init.lua") << kNeovimInit;
    fs::path out = m_root / "out.txt";
    // Its logs and state go to the test's folder, not the home of whoever runs the tests.
    const std::string home = "XDG_CACHE_HOME='" + m_root.string() + "' XDG_STATE_HOME='" + m_root.string() + "' XDG_DATA_HOME='" + m_root.string() + "' ";
    // The script's three waits take at most 60 seconds each, 180 in all, so it can still write
    // what it got before timeout ends Neovim at 300. Neovim's own output is thrown away; the
    // results come back through out.txt.
    CommandRun run = runCommand("cd '" + m_root.string() + "' && " + home + "QH_LSP_SERVER='" + std::string(QH_STORY_PLAYER) + "' QH_LSP_ROOT='" + m_story.string()
        + "' QH_LSP_OUT='" + out.string() + "' timeout 300 nvim --headless --clean -n -u init.lua </dev/null >/dev/null 2>&1");
    EXPECT_EQ(run.status, 0);
    std::string got = readText(out);
    // Makes the same misspelling as the script does, so the line and column expected below are
    // those of the buffer. Both sides count from 0.
    std::string typo = replaced(m_bea, "\"label\": \"b_facts\"}", "\"label\": \"b_fatcs\"}");
    auto [line, column] = lineAndColumn(typo, typo.find("\"b_fatcs\""));
    EXPECT_NE(got.find("initialized true\n"), std::string::npos) << got;
    EXPECT_NE(got.find("diagnostic " + std::to_string(line) + " " + std::to_string(column) + " unknown-label idx 1 option 1: "), std::string::npos) << got;
    // The line break at the end makes the whole label match, not just the beginning of a longer
    // one. The script asks with the cursor just after b_, inside the misspelt label.
    EXPECT_NE(got.find("completion b_facts\n"), std::string::npos) << got;
    EXPECT_NE(got.find("completion b_gossip\n"), std::string::npos) << got;
    // The script leaves with qa!, which drops the changed buffer.
    EXPECT_EQ(readText(m_story / "GameData/bea.scro"), m_bea) << "nothing was saved";
}

} // namespace
} // namespace qh::test
