/*
 * Tests the text form of the engine's values in both directions. The writer appends compact
 * JSON-like text that escapes only quotes and backslashes and leaves control characters raw, so
 * the reader has to accept them. Numbers are read as Float, and nulls disappear on reading.
 * Failures show up as an empty result or a null in the text, together with a log line that
 * LogCapture collects. The last test joins both halves by writing, reading and writing again.
 */
#include "foundation/DictionaryText.h"
#include "foundation/ObjectEquality.h"
#include "platform/core/Log.h"
#include "platform/json/Document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace qh;
using namespace std::string_literals;

namespace {

RefPtr<String> str(std::string value) { return String::create(std::move(value)); }

std::string textOf(const Dictionary& dictionary)
{
    std::string out;
    outputDictionary(dictionary, out);
    return out;
}

RefPtr<Dictionary> readDictionary(std::string_view text)
{
    // The new RefPtr takes its own reference within this expression, while the parser's temporary
    // result still holds the object.
    return RefPtr<Dictionary>(objectCast<Dictionary>(JSONObjectWithString(text)));
}

// Collects log lines for as long as it lives and then restores the earlier sink. The sink points
// at this object, so a copy would not collect anything and the object must stay where it was
// built.
class LogCapture {
public:
    LogCapture()
    {
        m_previous = setLogSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() { setLogSink(std::move(m_previous)); }
    std::vector<std::string> lines;

private:
    LogSink m_previous;
};

} // namespace

TEST(DictionaryTextWriter, EscapesOnlyBackslashAndQuoteAndWritesNoSpaces)
{
    struct Case {
        std::string value;
        std::string written;
    };
    // The first value has five characters and is written as nine: two added backslashes and the
    // two enclosing quotes. The s suffix on the nul case keeps the bytes after the zero, which a
    // plain literal would lose. In the block case the characters to escape sit at offsets 17, 33
    // and 50 of the value.
    const Case cases[] = {
        { "a\"b\\c", R"("a\"b\\c")" },
        // A backslash before a quote becomes two backslashes, then backslash-quote.
        { "\\\"", R"("\\\"")" },
        { "", R"("")" },
        { "line1\nline2\r\ttab\x01", "\"line1\nline2\r\ttab\x01\"" },
        { "\xE3\x81\x82\xE3\x81\x84 / \xC3\xA9", "\"\xE3\x81\x82\xE3\x81\x84 / \xC3\xA9\"" },
        { "nul\0byte"s, "\"nul\0byte\""s },
        { "a fairly long text without anything to escape at all", "\"a fairly long text without anything to escape at all\"" },
        { std::string(40, '\\'), "\"" + std::string(80, '\\') + "\"" },
        // Escapes inside and between the sixteen-byte blocks the writer copies at once.
        { std::string(17, 'a') + "\"" + std::string(15, 'b') + "\\" + std::string(16, 'c') + "\"",
            "\"" + std::string(17, 'a') + "\\\"" + std::string(15, 'b') + "\\\\" + std::string(16, 'c') + "\\\"\"" },
        // Escapes past the room the writer sized for: the output grows mid-string.
        { std::string(10000, '\\'), "\"" + std::string(20000, '\\') + "\"" },
    };
    for (const auto& c : cases) {
        // Starting with text already in out shows that the writer appends and keeps what was
        // there.
        std::string out = "prefix";
        outputObject(*str(c.value), "", out);
        EXPECT_EQ(out, "prefix" + c.written) << c.value;
    }

    auto d = Dictionary::create();
    d->setObject(str("a\"b\\c"), "aid");
    d->setObject(Array::create(), "newsfeed");
    EXPECT_EQ(textOf(*d), R"({"aid":"a\"b\\c","newsfeed":[]})");
    EXPECT_EQ(textOf(*Dictionary::create()), "{}");
}

TEST(DictionaryTextWriter, WritesKeysAsStoredInStoreOrderAndNestsContainers)
{
    auto inner = Dictionary::create();
    inner->setString("idx", "3");
    inner->setString("readime", "1");
    auto list = Array::create();
    list->addObject(inner);
    list->addObject(str("x"));
    list->addObject(Array::create());

    // Keys come out in the order they were stored, not sorted. Storing z again removes its first
    // place, so newsfeed leads, followed by a, z and the empty key.
    auto d = Dictionary::create();
    d->setString("z", "1");
    d->setObject(list, "newsfeed");
    d->setString("a", "2");
    d->setString("z", "3"); // re-stored: moves to the end
    d->setString("", "empty key");
    EXPECT_EQ(textOf(*d), R"({"newsfeed":[{"idx":"3","readime":"1"},"x",[]],"a":"2","z":"3","":"empty key"})");

    std::string out;
    outputArray(*list, out);
    EXPECT_EQ(out, R"([{"idx":"3","readime":"1"},"x",[]])");

    out.clear();
    // With a key given, the name and a colon precede the value; the earlier calls without one
    // wrote the value alone.
    outputObject(*str("v"), "key", out);
    EXPECT_EQ(out, R"("key":"v")");
}

TEST(DictionaryTextWriter, WritesOtherKindsAsJsonThatReadsBack)
{
    // Whole numbers are written without a fraction or exponent, and 0.1 in a short form that reads
    // back to exactly the same double. JSON has no infinity, so it becomes null, and since the
    // reader drops nulls the key is missing afterwards.
    auto d = Dictionary::create();
    d->setObject(Float::create(1.5), "f");
    d->setObject(Float::create(1700000000), "t");
    d->setObject(Float::create(0.1), "p");
    d->setObject(Bool::create(true), "b");
    d->setObject(Float::create(HUGE_VAL), "inf");
    EXPECT_EQ(textOf(*d), R"({"f":1.5,"t":1700000000,"p":0.1,"b":true,"inf":null})");

    auto back = readDictionary(textOf(*d));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->objectForKeyAs<Float>("p")->doubleValue(), 0.1);
    EXPECT_FALSE(back->contains("inf"));
}

TEST(DictionaryTextWriter, WritesAContainerThatHoldsItselfAsNullAndStopsAtDepthLimit)
{
    LogCapture log;
    auto d = Dictionary::create();
    auto list = Array::create();
    d->setString("k", "v");
    // The dictionary holds itself and a list, and the list holds both the dictionary and itself.
    // Each container met again while it is still being written becomes null, which gives self as
    // null and the list as two nulls. The three cuts share one log line.
    d->setObject(d, "self");
    d->setObject(list, "list");
    list->addObject(d);
    list->addObject(list);
    std::string text = textOf(*d);
    // Reference counting cannot free objects that hold each other, so the cycles are broken as
    // soon as the text is taken and before an assertion can leave the test early.
    d->removeAllObjects(); // break the cycles
    list->removeAllObjects();
    EXPECT_EQ(text, R"({"k":"v","self":null,"list":[null,null]})");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("DictionaryText: ", 0), 0u);

    // Nesting is cut where the reader's limit would refuse the text.
    auto deepest = Dictionary::create();
    RefPtr<Object> top = deepest;
    // Wraps an empty dictionary in 600 arrays, more than the writer will follow. The missing brace
    // shows that the innermost value was cut off, while the result is still text the reader
    // accepts. The second write adds the second log line.
    for (int i = 0; i < 600; ++i) {
        auto wrapper = Array::create();
        wrapper->addObject(top);
        top = wrapper;
    }
    std::string deep;
    outputArray(*objectCast<Array>(top), deep);
    EXPECT_EQ(deep.find('{'), std::string::npos);
    EXPECT_TRUE(JSONObjectWithString(deep));
    EXPECT_EQ(log.lines.size(), 2u);
}

TEST(DictionaryTextReader, ConvertsEveryKindAndDropsNulls)
{
    // Dropping a null from an array closes the gap: three elements become two and "s" moves from
    // index 2 to 1. In a dictionary the key goes too, so a is absent. The number -2.5e1 reads as
    // -25.
    auto d = readDictionary(R"({"a":null,"b":[1,null,"s"],"c":{"t":true,"f":false,"n":-2.5e1}})");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->allKeys(), (std::vector<std::string> { "b", "c" }));
    auto* b = d->objectForKeyAs<Array>("b");
    ASSERT_TRUE(b);
    ASSERT_EQ(b->count(), 2u);
    ASSERT_TRUE(b->objectAtIndexAs<Float>(0));
    EXPECT_EQ(b->objectAtIndexAs<Float>(0)->doubleValue(), 1.0);
    EXPECT_EQ(b->objectAtIndexAs<String>(1)->value(), "s");
    auto* c = d->objectForKeyAs<Dictionary>("c");
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->objectForKeyAs<Bool>("t")->value());
    EXPECT_FALSE(c->objectForKeyAs<Bool>("f")->value());
    EXPECT_EQ(c->objectForKeyAs<Float>("n")->doubleValue(), -25.0);
}

TEST(DictionaryTextReader, ConvertsAnyRootKind)
{
    auto array = JSONObjectWithString(R"([{"k":"v"},"x"])");
    ASSERT_TRUE(objectCast<Array>(array));
    EXPECT_EQ(objectCast<Array>(array)->count(), 2u);
    auto string = JSONObjectWithString(R"("text")");
    ASSERT_TRUE(objectCast<String>(string));
    EXPECT_EQ(objectCast<String>(string)->value(), "text");
    auto number = JSONObjectWithString("12");
    ASSERT_TRUE(objectCast<Float>(number));
    EXPECT_EQ(objectCast<Float>(number)->doubleValue(), 12.0);
    EXPECT_TRUE(objectCast<Bool>(JSONObjectWithString("true")));
    // A null root gives an empty pointer, as unreadable text does, so the pointer alone does not
    // tell a caller which it was.
    EXPECT_FALSE(JSONObjectWithString("null"));
    EXPECT_TRUE(objectCast<Dictionary>(JSONObjectWithString(std::string("{}"))));
    // The cast picks the overload for C strings, which has to accept a null pointer.
    EXPECT_FALSE(JSONObjectWithString(static_cast<const char*>(nullptr)));
}

TEST(DictionaryTextReader, RepeatedNameKeepsTheLastValue)
{
    // Five members leave two keys: a goes from 1 to 3, and b from 2 to 4.
    auto d = readDictionary(R"({"a":"1","b":"2","a":"3","b":"4","b":null})");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->count(), 2u);
    EXPECT_EQ(d->stringForKey("a"), "3");
    // A later null is dropped like any null: it leaves the earlier value in place.
    EXPECT_EQ(d->stringForKey("b"), "4");
}

TEST(DictionaryTextReader, WrapsANamedNodeInADictionaryUnderItsName)
{
    json::Document doc = json::Document::parse(R"({"x":{"k":"v"},"y":null})");
    ASSERT_TRUE(doc.ok());
    // The node carries its member name, so converting it gives a dictionary with the single key x
    // and not the inner object itself. For y, whose value is null, the wrapper still exists but is
    // empty.
    RefPtr<Dictionary> wrapped(objectCast<Dictionary>(dictionaryWithJson(*doc.root().at(0))));
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->allKeys(), std::vector<std::string> { "x" });
    EXPECT_EQ(wrapped->objectForKeyAs<Dictionary>("x")->stringForKey("k"), "v");
    RefPtr<Dictionary> wrappedNull(objectCast<Dictionary>(dictionaryWithJson(*doc.root().at(1))));
    ASSERT_TRUE(wrappedNull);
    EXPECT_TRUE(wrappedNull->empty());

    // The parse functions check the node's type: the first node here is the string under k, the
    // second an object passed to parseArray. Both give an empty result.
    EXPECT_FALSE(parseObject(*doc.root().at(0)->at(0)));
    EXPECT_FALSE(parseArray(doc.root()));
    EXPECT_TRUE(parseObject(doc.root()));
}

TEST(DictionaryTextReader, UnreadableTextGivesNoneAndOneLogLine)
{
    const std::string cases[] = {
        "",
        "{\"a\":\"1\"",
        "{\"a\":\"1\"}garbage",
        "\x8f\x13\xd2\x01\x7f",
        "{\"a\":[1,2,}",
        std::string(100000, '{'),
    };
    for (const auto& text : cases) {
        // A new capture for each text starts the count at zero, so one line per failure can be
        // checked exactly.
        LogCapture log;
        EXPECT_FALSE(JSONObjectWithString(text)) << text;
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].rfind("DictionaryText: ", 0), 0u) << log.lines[0];
        EXPECT_NE(log.lines[0].find("offset"), std::string::npos) << log.lines[0];
    }
}

TEST(DictionaryText, WrittenTextReadsBackEqual)
{
    auto entry = Dictionary::create();
    entry->setString("text", "first line\nsecond \"quoted\" line\r\n\ttabbed \\ back\\\\slashes \\\"");
    entry->setString("jp", "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF\n\xE4\xB8\x96\xE7\x95\x8C");
    // The s suffix keeps the text after the zero byte, so the round trip covers a string with a
    // nul inside.
    entry->setString("control", "\x01\x02\x1f\x7f\0end"s);
    entry->setString("cut", "\xE3\x81"); // a character cut in half stays readable
    entry->setString("slash", "</script>");
    auto list = Array::create();
    list->addObject(entry);
    list->addObject(str("\\"));
    list->addObject(str("\""));
    auto profile = Dictionary::create();
    profile->setObject(Array::create(), "friends");
    profile->setObject(list, "newsfeed");
    profile->setString("lfg", std::string(500, '0'));
    profile->setObject(Dictionary::create(), "empty");

    std::string text = textOf(*profile);
    // The search starts at lfg because earlier values contain spaces of their own. From there on a
    // space could only come from the writer, which must add none.
    EXPECT_EQ(text.find(' ', text.find("\"lfg\"")), std::string::npos);
    auto back = JSONObjectWithString(text);
    ASSERT_TRUE(back);
    // objectsEqual() compares dictionaries in iteration order, so this also requires the reader to
    // keep the order of the members.
    EXPECT_TRUE(test::objectsEqual(profile.get(), back.get())) << text;

    std::string again;
    outputDictionary(*objectCast<Dictionary>(back), again);
    // Equal text on the second write shows that a load followed by a save changes no byte.
    EXPECT_EQ(again, text);
}
