/*
 * Checks the table that maps a class, method name and JNI-style signature to a native callable.
 * Signatures are parsed first, then registration and lookup are tried, and last a call is checked
 * against the declared types on its way in and out. The fixture works on the process-wide table,
 * so what a test registers is removed when it ends. Refusals are observed through return values
 * and through captured log lines.
 */
#include "platform/bridge/MethodTable.h"

#include "platform/core/Log.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

constexpr const char* kBridge = "zavo/vynapp/lumora";
using K = BridgeKind;

// Collects log lines for as long as it lives. The sink captures this, so the object has to stay
// where it was built.
class LogLines {
public:
    LogLines() { m_previous = setLogSink([this](std::string_view line) { lines.emplace_back(line); }); }
    // Runs before the members are destroyed, so the sink that writes to lines is gone before lines
    // is.
    ~LogLines() { setLogSink(std::move(m_previous)); }
    std::vector<std::string> lines;

private:
    LogSink m_previous;
};

TEST(BridgeSignature, ParsesTheKindsTheBridgeCarriesAndRefusesTheRest)
{
    struct Case {
        const char* descriptor;
        bool valid;
        std::vector<BridgeKind> parameters;
        BridgeKind result;
    };
    // Types follow one another without separators: "([BILjava/lang/String;I)V" splits into [B, I,
    // Ljava/lang/String; and I, giving Bytes, Int, String, Int. In the refused rows the last two
    // columns are fillers, since they are compared only after a successful parse.
    const Case cases[] = {
        { "()V", true, {}, K::Nothing },
        { "(Ljava/lang/String;I)V", true, { K::String, K::Int }, K::Nothing },
        { "()Ljava/lang/String;", true, {}, K::String },
        { "()J", true, {}, K::Long },
        { "(Ljava/lang/String;)I", true, { K::String }, K::Int },
        { "([BILjava/lang/String;I)V", true, { K::Bytes, K::Int, K::String, K::Int }, K::Nothing },
        { "(Ljava/lang/String;ILjava/lang/String;I)V", true, { K::String, K::Int, K::String, K::Int }, K::Nothing },
        { "", false, {}, K::Nothing },
        { "()", false, {}, K::Nothing },
        { "(I", false, {}, K::Nothing },
        { "I)V", false, {}, K::Nothing },
        { "()VV", false, {}, K::Nothing },
        { "(V)V", false, {}, K::Nothing },
        { "(Z)V", false, {}, K::Nothing }, // booleans never cross
        { "()Z", false, {}, K::Nothing },
        { "(D)V", false, {}, K::Nothing },
        { "(Ljava/lang/Object;)V", false, {}, K::Nothing },
        { "(Ljava/lang/String)V", false, {}, K::Nothing },
        { "(L;)V", false, {}, K::Nothing },
        { "()[I", false, {}, K::Nothing },
        { "(I)Ljava/lang/String;I", false, {}, K::Nothing },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.descriptor);
        auto parsed = BridgeSignature::parse(c.descriptor);
        // Stops at the first row whose validity is wrong; the trace above tells which descriptor
        // it was.
        ASSERT_EQ(parsed.has_value(), c.valid);
        if (parsed) {
            EXPECT_EQ(parsed->parameters, c.parameters);
            EXPECT_EQ(parsed->result, c.result);
        }
    }
}

class MethodTableTest : public ::testing::Test {
protected:
    // Handlers may capture locals of a test body by reference, such as a call counter, so they
    // must not stay registered for the next test.
    void TearDown() override { MethodTable::instance().unregisterAll(); }
    MethodTable& table = MethodTable::instance();
};

TEST_F(MethodTableTest, ResolvesOnlyByExactClassNameAndSignature)
{
    ASSERT_TRUE(table.registerMethod(kBridge, "getUUID", "()Ljava/lang/String;", [](const auto&) { return BridgeValue(std::string("id-1")); }));
    ASSERT_TRUE(table.registerMethod(kBridge, "trim", "(Ljava/lang/String;)Ljava/lang/String;", [](const auto& a) { return a.at(0); }));

    auto method = table.resolve(kBridge, "getUUID", "()Ljava/lang/String;");
    ASSERT_TRUE(method);
    EXPECT_EQ(std::get<std::string>((*method)({})), "id-1");
    // The return type is part of the key: the same class and name with another valid signature
    // finds nothing.
    EXPECT_FALSE(table.resolve(kBridge, "getUUID", "()J"));
    EXPECT_FALSE(table.resolve("zavo/vynapp/other", "getUUID", "()Ljava/lang/String;"));
    EXPECT_FALSE(table.resolve(kBridge, "getuuid", "()Ljava/lang/String;"));
    // Names that only meet when joined must stay apart.
    EXPECT_FALSE(table.resolve("zavo/vynapp/lumora.get", "UUID", "()Ljava/lang/String;"));

    table.unregisterMethod(kBridge, "getUUID", "()Ljava/lang/String;");
    EXPECT_FALSE(table.resolve(kBridge, "getUUID", "()Ljava/lang/String;"));
    // Removing one entry must leave the others of the same class in place.
    EXPECT_TRUE(table.resolve(kBridge, "trim", "(Ljava/lang/String;)Ljava/lang/String;"));
    table.unregisterAll();
    EXPECT_FALSE(table.resolve(kBridge, "trim", "(Ljava/lang/String;)Ljava/lang/String;"));
}

TEST_F(MethodTableTest, RefusesMalformedRegistrationsWithOneLineEach)
{
    // A callable that would be accepted, so the first four refusals below can only come from the
    // class, name or signature.
    auto any = [](const std::vector<BridgeValue>&) { return BridgeValue {}; };
    LogLines log;
    // The five refusals are, in order, an unclosed parameter list, a boolean result, dots instead
    // of slashes in the class, a space in the method name, and an empty callable.
    EXPECT_FALSE(table.registerMethod(kBridge, "showDialogOK", "(Ljava/lang/String;I", any));
    EXPECT_FALSE(table.registerMethod(kBridge, "checkConnect", "()Z", any));
    EXPECT_FALSE(table.registerMethod("zavo.vynapp.lumora", "getUUID", "()Ljava/lang/String;", any));
    EXPECT_FALSE(table.registerMethod(kBridge, "get UUID", "()Ljava/lang/String;", any));
    EXPECT_FALSE(table.registerMethod(kBridge, "getUUID", "()Ljava/lang/String;", BridgeMethod {}));
    EXPECT_EQ(log.lines.size(), 5u);
    EXPECT_NE(log.lines[0].find("MethodTable"), std::string::npos);
    // A refused registration must leave no entry behind, even under the exact text that was passed
    // in.
    EXPECT_FALSE(table.resolve(kBridge, "showDialogOK", "(Ljava/lang/String;I"));
}

TEST_F(MethodTableTest, CallChecksArgumentsAndAnswerAgainstTheSignature)
{
    int called = 0;
    table.registerMethod(kBridge, "checkConnect", "()I", [&](const auto&) { ++called; return BridgeValue(int32_t(1)); });
    // Declared to give a long but answers with an int32_t on purpose, for the answer check further
    // down.
    table.registerMethod(kBridge, "getUnixEpoch", "()J", [&](const auto&) { ++called; return BridgeValue(int32_t(5)); });
    table.registerMethod(kBridge, "showDialogOK", "(Ljava/lang/String;I)V", [&](const auto&) { ++called; return BridgeValue(int32_t(9)); });

    EXPECT_EQ(table.call(kBridge, "checkConnect", "()I"), BridgeValue(int32_t(1)));
    // Made before the log is captured, so this miss plays no part in the line count at the end.
    EXPECT_FALSE(table.call(kBridge, "missing", "()I"));

    LogLines log;
    // A void method's answer is ignored.
    EXPECT_EQ(table.call(kBridge, "showDialogOK", "(Ljava/lang/String;I)V", { std::string("hi"), int32_t(3) }), BridgeValue {});
    EXPECT_TRUE(log.lines.empty());
    // An int where a long is declared falls back to the default.
    EXPECT_FALSE(table.call(kBridge, "getUnixEpoch", "()J"));
    // Earlier calls did reach their handlers. From here the count must stay at zero, which shows
    // that arguments are checked before the handler runs.
    called = 0;
    EXPECT_FALSE(table.call(kBridge, "showDialogOK", "(Ljava/lang/String;I)V", { int32_t(3), std::string("hi") }));
    EXPECT_FALSE(table.call(kBridge, "showDialogOK", "(Ljava/lang/String;I)V", { std::string("hi") }));
    EXPECT_EQ(called, 0);
    // One line for the int given as a long, one for the swapped arguments and one for the missing
    // argument.
    EXPECT_EQ(log.lines.size(), 3u);
}

} // namespace
} // namespace qh
