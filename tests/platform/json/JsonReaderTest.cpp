/*
 * Tests the JSON reader from text to tree, and the byte scanner that looks for the end of plain
 * string runs. A parse gives a Document that holds either a root node or an error with offset,
 * line and column. The cases fix what the reader accepts beyond strict JSON, such as raw control
 * bytes in strings, and where it places the blame for malformed text. Nodes belong to their
 * document, so pointers taken from it are used only while it, or the document it was moved into,
 * is alive.
 */
#include "platform/json/ByteScan.h"
#include "platform/json/Document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace qh::json;
using namespace std::string_literals;

TEST(JsonReader, BuildsTreeInDocumentOrderAndKeepsRepeatedNames)
{
    std::string text = R"( {"a": 1, "b": [true, false, null, {}], "a": "x", "c": {"d": -1.5e2, "": []}} )";
    Document doc = Document::parse(text);
    ASSERT_TRUE(doc.ok()) << doc.error()->describe();
    const Node& root = doc.root();
    ASSERT_TRUE(root.isObject());
    // An unnamed node is told apart from one whose name is empty; the "" member further down has a
    // name.
    EXPECT_FALSE(root.hasName());
    ASSERT_EQ(root.size(), 4u);
    EXPECT_EQ(root.at(0)->name(), "a");
    EXPECT_EQ(root.at(0)->numberValue(), 1.0);
    EXPECT_EQ(root.at(2)->name(), "a");
    EXPECT_EQ(root.at(2)->stringValue(), "x");
    // Both members called "a" stay in the tree, but a lookup by name yields the later one.
    EXPECT_EQ(root.find("a"), root.at(2));
    EXPECT_EQ(root.find("missing"), nullptr);

    const Node* b = root.find("b");
    ASSERT_TRUE(b && b->isArray());
    ASSERT_EQ(b->size(), 4u);
    EXPECT_TRUE(b->at(0)->boolValue());
    EXPECT_TRUE(b->at(1)->isBool());
    EXPECT_FALSE(b->at(1)->boolValue());
    EXPECT_TRUE(b->at(2)->isNull());
    EXPECT_TRUE(b->at(3)->isObject());
    EXPECT_EQ(b->at(3)->size(), 0u);
    EXPECT_FALSE(b->at(0)->hasName());
    // One past the last child gives null, so callers can probe an index without checking the size
    // first.
    EXPECT_EQ(b->at(4), nullptr);

    const Node* c = root.find("c");
    ASSERT_TRUE(c && c->isObject());
    EXPECT_EQ(c->find("d")->numberValue(), -150.0);
    ASSERT_NE(c->find(""), nullptr);
    EXPECT_TRUE(c->find("")->hasName());
    EXPECT_TRUE(c->find("")->isArray());

    // Accessors of the wrong kind give neutral values instead of garbage.
    EXPECT_EQ(c->stringValue(), "");
    EXPECT_EQ(c->numberValue(), 0.0);
    // Looking up a name in an array finds nothing instead of failing.
    EXPECT_TRUE(root.at(1)->find("x") == nullptr);
    EXPECT_TRUE(root.at(0)->children().empty());

    // Nodes live in the document's arena: moving the document keeps them valid.
    Document moved = std::move(doc);
    EXPECT_EQ(moved.root().find("c")->find("d")->numberValue(), -150.0);
}

TEST(JsonReader, DecodesEscapesAndKeepsRawControlBytes)
{
    struct Case {
        std::string json;
        std::string bytes;
    };
    const Case cases[] = {
        { R"("plain")", "plain" },
        { R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t" },
        { R"("a\u00e9b")", "a\xC3\xA9" "b" },
        { R"("\u3042\u30FC")", "\xE3\x81\x82\xE3\x83\xBC" },
        { R"("\ud83d\ude00!")", "\xF0\x9F\x98\x80!" },
        { R"("x\u0000y")", "x\0y"s },
        { R"("\u007f\u0080\u07ff\u0800\uffff")", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF" },
        // Raw line feeds, tabs, other control bytes and NUL pass through untouched, as saves hold them.
        { "\"line1\nline2\r\t\x01\x1f\"", "line1\nline2\r\t\x01\x1f" },
        { "\"a\0b\""s, "a\0b"s },
        { "\"raw\nand\\nescaped\"", "raw\nand\nescaped" },
        // Bytes that are not UTF-8 are kept as they are.
        { "\"\xFF\xC3\"", "\xFF\xC3" },
        { "\"a long text of more than sixteen bytes with \\\"quotes\\\" late in it\"", "a long text of more than sixteen bytes with \"quotes\" late in it" },
    };
    for (const auto& c : cases) {
        Document doc = Document::parse(c.json);
        ASSERT_TRUE(doc.ok()) << c.json << ": " << doc.error()->describe();
        EXPECT_EQ(doc.root().stringValue(), c.bytes) << c.json;
    }

    // Member names go through the same unescaping as string values.
    Document member = Document::parse("{\"k\\ney\":\"v\"}");
    ASSERT_TRUE(member.ok());
    EXPECT_EQ(member.root().at(0)->name(), "k\ney");
}

TEST(JsonReader, ReadsNumbersOfEveryForm)
{
    struct Case {
        std::string json;
        double value;
    };
    // Numbers too large for a double become infinity and those too small become zero; neither is a
    // parse error. The 400-zero rows reach the same limits by sheer digit count, without an
    // exponent.
    const Case cases[] = {
        { "0", 0.0 },
        { "-0", -0.0 },
        { "7", 7.0 },
        { "-42", -42.0 },
        { "1700000000", 1700000000.0 },
        { "999999999999999", 999999999999999.0 },
        { "12345678901234567890", 12345678901234567890.0 },
        { "0.1", 0.1 },
        { "1.5", 1.5 },
        { "-2.5e-3", -0.0025 },
        { "1E3", 1000.0 },
        { "1e+2", 100.0 },
        { "6.02214076e23", 6.02214076e23 },
        { "4.9e-324", 4.9e-324 },
        { "1e400", HUGE_VAL },
        { "-1e400", -HUGE_VAL },
        { "1e-400", 0.0 },
        { "0." + std::string(400, '0') + "1", 0.0 },
        { "-1" + std::string(400, '0'), -HUGE_VAL },
    };
    for (const auto& c : cases) {
        Document doc = Document::parse(c.json);
        ASSERT_TRUE(doc.ok()) << c.json << ": " << doc.error()->describe();
        ASSERT_TRUE(doc.root().isNumber()) << c.json;
        EXPECT_EQ(doc.root().numberValue(), c.value) << c.json;
        // Minus zero compares equal to zero, so only the sign bit shows whether the minus of "-0"
        // was kept.
        EXPECT_EQ(std::signbit(doc.root().numberValue()), std::signbit(c.value)) << c.json;
    }
}

TEST(JsonReader, RejectsMalformedTextWithPositionAndNeverCrashes)
{
    struct Case {
        std::string json;
        size_t offset;
    };
    const Case cases[] = {
        { "", 0 },
        { "  \n ", 4 },
        { "{", 0 },
        { "[", 0 },
        { "]", 0 },
        { "[1,]", 3 },
        { "[1,,2]", 3 },
        { "[1 2]", 3 },
        { "{\"a\"}", 4 },
        { "{\"a\" 1}", 5 },
        { "{\"a\":}", 5 },
        { "{\"a\":1,}", 7 },
        { "{\"a\":1", 0 },
        { "{a:1}", 1 },
        { "{1:1}", 1 },
        { "'a'", 0 },
        { "\"abc", 0 },
        { "\"a\\", 0 },
        { "\"\\x\"", 1 },
        { "\"\\u12\"", 1 },
        { "\"\\u12g4\"", 1 },
        { "\"ok\\ud800\"", 3 },
        { "\"\\udc00\"", 1 },
        { "\"\\ud800\\u0041\"", 1 },
        { "01", 1 },
        { "1.", 2 },
        { ".5", 0 },
        { "-", 0 },
        { "-a", 0 },
        { "+1", 0 },
        { "1e", 2 },
        { "1e+", 3 },
        { "tru", 0 },
        { "nul", 0 },
        { "True", 0 },
        { "NaN", 0 },
        { "Infinity", 0 },
        { "[1]x", 3 },
        { "{}{}", 2 },
        { "\"a\" \"b\"", 4 },
        { "[\"a\"\n,\"b\" : 1]", 10 },
        { "\x01", 0 },
        { "\xEF\xBB", 0 },
        { "\0"s, 0 },
    };
    for (const auto& c : cases) {
        Document doc = Document::parse(c.json);
        // An assertion is used because error() is dereferenced below and is only there after a
        // failed parse.
        ASSERT_FALSE(doc.ok()) << c.json;
        // A failed document still has a root, a null node, so reading it is defined.
        EXPECT_TRUE(doc.root().isNull());
        EXPECT_EQ(doc.error()->offset, c.offset) << c.json << ": " << doc.error()->describe();
        EXPECT_STRNE(doc.error()->message, "") << c.json;
    }
}

TEST(JsonReader, ReportsLineAndColumnOfTheFault)
{
    Document doc = Document::parse("{\n  \"a\": 1,\n  \"b\": x\n}");
    ASSERT_FALSE(doc.ok());
    EXPECT_EQ(doc.error()->line, 3u);
    EXPECT_EQ(doc.error()->column, 8u);
    EXPECT_EQ(doc.error()->describe(), "unexpected character at line 3, column 8 (offset 19)");
}

TEST(JsonReader, LimitsNestingDepth)
{
    // Builds depth openers, the inner text and as many closers, so the text is well formed and
    // only its depth can be refused.
    auto nested = [](size_t depth, char open, char close, const std::string& inner) {
        return std::string(depth, open) + inner + std::string(depth, close);
    };
    EXPECT_TRUE(Document::parse(nested(512, '[', ']', "1")).ok());
    Document tooDeep = Document::parse(nested(513, '[', ']', "1"));
    ASSERT_FALSE(tooDeep.ok());
    EXPECT_STREQ(tooDeep.error()->message, "nesting too deep");
    // Brackets 1 to 512 sit at offsets 0 to 511, so the first one over the limit is at 512.
    EXPECT_EQ(tooDeep.error()->offset, 512u);

    std::string objects;
    for (int i = 0; i < 600; ++i)
        objects += "{\"k\":";
    // Objects count toward the same default limit as arrays; 600 levels are over it.
    EXPECT_FALSE(Document::parse(objects + "1" + std::string(600, '}')).ok());

    // Hostile depth fails fast instead of exhausting the stack.
    EXPECT_FALSE(Document::parse(std::string(1'000'000, '[')).ok());

    ParseOptions shallow;
    shallow.maxDepth = 2;
    EXPECT_TRUE(Document::parse("[[1]]", shallow).ok());
    EXPECT_FALSE(Document::parse("[[[1]]]", shallow).ok());
    // Three nested objects against a limit of two: the empty innermost one counts as a level too.
    EXPECT_FALSE(Document::parse("{\"a\":{\"b\":{}}}", shallow).ok());
}

TEST(JsonReader, AcceptsWhitespaceAndByteOrderMarkAroundTheRoot)
{
    // A complete three-byte mark is skipped ahead of the white space; a cut-off one is refused at
    // offset 0 in the malformed cases.
    Document doc = Document::parse("\xEF\xBB\xBF \t\r\n[ 1 , \"a\" ]\n\n");
    ASSERT_TRUE(doc.ok()) << doc.error()->describe();
    EXPECT_EQ(doc.root().size(), 2u);
    EXPECT_TRUE(Document::parse("\"top-level string\"").root().isString());
    EXPECT_TRUE(Document::parse("null").ok());
}

TEST(JsonReader, ReadsLargeDocumentsWithManyContainers)
{
    // Each item holds an object, a list and an empty inner list, so with the root there are 60001
    // containers. The escaped quote in every list makes the reader decode a string each time as
    // well.
    std::string text = "[";
    for (int i = 0; i < 20000; ++i) {
        if (i)
            text += ',';
        text += "{\"id\":\"" + std::to_string(i) + "\",\"n\":" + std::to_string(i) + ",\"list\":[\"a\\\"\",[]]}";
    }
    text += "]";
    Document doc = Document::parse(text);
    ASSERT_TRUE(doc.ok());
    ASSERT_EQ(doc.root().size(), 20000u);
    // Samples every 997th item, which reaches from the start to item 19940 without checking all
    // 20000.
    for (size_t i = 0; i < 20000; i += 997) {
        const Node& item = *doc.root().at(i);
        EXPECT_EQ(item.find("id")->stringValue(), std::to_string(i));
        EXPECT_EQ(item.find("n")->numberValue(), static_cast<double>(i));
        EXPECT_EQ(item.find("list")->at(0)->stringValue(), "a\"");
    }
}

TEST(ByteScan, FindsFirstQuoteOrBackslashAtEveryOffset)
{
    // Neighbours of the two targets in value and in high bit, which word tricks could confuse.
    const char fillers[] = { 'a', '\0', '!', '#', '[', ']', '\x7f', '\x80', '\xa2', '\xdc', '\xff', '\x21', '\x5d' };
    for (char filler : fillers) {
        // Lengths up to 40 with the target at each position cover short tails as well as texts of
        // several machine words.
        for (size_t length = 0; length <= 40; ++length) {
            // When at equals length no target is written, and the scanner must return the end
            // pointer.
            for (size_t at = 0; at <= length; ++at) {
                for (char target : { '"', '\\' }) {
                    std::string text(length, filler);
                    if (at < length)
                        text[at] = target;
                    // Puts the other target right behind the first, so a scanner that prefers one
                    // of the two kinds over the earlier position is caught.
                    if (at + 1 < length)
                        text[at + 1] = target == '"' ? '\\' : '"';
                    const char* found = findQuoteOrBackslash(text.data(), text.data() + text.size());
                    ASSERT_EQ(static_cast<size_t>(found - text.data()), at) << "filler " << int(filler) << " length " << length;
                }
            }
        }
    }
}
