/*
 * Checks a test double that registers scripted answers in the shared MethodTable and keeps a
 * record of the calls that arrive. Code under test calls the table as usual; the test then reads
 * the record as a list, by method name or as JSON text. The methods stay resolvable only while the
 * bridge object lives.
 */
#include "platform/bridge/RecordingBridge.h"

#include <gtest/gtest.h>
#include <picojson.h>

namespace qh {
namespace {

constexpr const char* kBridge = "zavo/vynapp/lumora";

TEST(RecordingBridge, RecordsCallsInOrderAndAnswersAsTold)
{
    MethodTable& table = MethodTable::instance();
    RecordingBridge bridge;
    ASSERT_TRUE(bridge.answer(kBridge, "getUUID", "()Ljava/lang/String;", std::string("device-7")));
    // No answer is given, which suits a method declared void.
    ASSERT_TRUE(bridge.answer(kBridge, "showLocalNotification", "(Ljava/lang/String;ILjava/lang/String;I)V"));
    int64_t now = 1700000000;
    // The handler runs on every call and the post-increment returns the old value, so two calls
    // give 1700000000 and then 1700000001.
    ASSERT_TRUE(bridge.onCall(kBridge, "getUnixEpoch", "()J", [&](const auto&) { return BridgeValue(now++); }));
    ASSERT_TRUE(bridge.answer(kBridge, "ndkSetInPlayData", "([BILjava/lang/String;I)V"));
    // Answers go through the same signature rules as the table, so a boolean parameter is refused
    // here too.
    EXPECT_FALSE(bridge.answer(kBridge, "broken", "(Z)V"));

    EXPECT_EQ(table.call(kBridge, "getUUID", "()Ljava/lang/String;"), BridgeValue(std::string("device-7")));
    table.call(kBridge, "showLocalNotification", "(Ljava/lang/String;ILjava/lang/String;I)V",
        { std::string("Aki has sent you a new Message!\n\"hi\""), int32_t(60), std::string("aki"), int32_t(2) });
    EXPECT_EQ(table.call(kBridge, "getUnixEpoch", "()J"), BridgeValue(int64_t(1700000000)));
    EXPECT_EQ(table.call(kBridge, "getUnixEpoch", "()J"), BridgeValue(int64_t(1700000001)));
    table.call(kBridge, "ndkSetInPlayData", "([BILjava/lang/String;I)V",
        { std::vector<uint8_t> { 1, 2, 3 }, int32_t(3), std::string("ad"), int32_t(4) });

    // One getUUID, one notification, two getUnixEpoch and one ndkSetInPlayData make five; the
    // refused method adds nothing.
    ASSERT_EQ(bridge.calls().size(), 5u);
    EXPECT_EQ(bridge.countOf("getUnixEpoch"), 2u);
    auto notifications = bridge.callsTo("showLocalNotification");
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(notifications[0].args.at(2), BridgeValue(std::string("aki")));
    EXPECT_EQ(notifications[0].signature, "(Ljava/lang/String;ILjava/lang/String;I)V");

    std::string text = bridge.toText();
    // Byte arrays are written as their length only, so { 1, 2, 3 } becomes {"bytes": 3}. Line
    // feeds and quotes in strings are escaped to keep the text valid JSON.
    EXPECT_EQ(text,
        "[{\"method\": \"getUUID\", \"args\": []},\n"
        " {\"method\": \"showLocalNotification\", \"args\": [\"Aki has sent you a new Message!\\n\\\"hi\\\"\", 60, \"aki\", 2]},\n"
        " {\"method\": \"getUnixEpoch\", \"args\": []},\n"
        " {\"method\": \"getUnixEpoch\", \"args\": []},\n"
        " {\"method\": \"ndkSetInPlayData\", \"args\": [{\"bytes\": 3}, 3, \"ad\", 4]}]");
    picojson::value parsed;
    // picojson returns its error text, so an empty string means success. Reading the message back
    // shows that the escaping loses nothing.
    EXPECT_EQ(picojson::parse(parsed, text), "");
    EXPECT_EQ(parsed.get(1).get("args").get(0).get<std::string>(), "Aki has sent you a new Message!\n\"hi\"");

    bridge.clear();
    EXPECT_EQ(bridge.toText(), "[]");
}

TEST(RecordingBridge, UnregistersItsMethodsWhenItGoesAway)
{
    MethodTable& table = MethodTable::instance();
    {
        RecordingBridge bridge;
        bridge.answer(kBridge, "checkConnect", "()I", int32_t(1));
        // Without this check the lookup after the scope could pass simply because nothing had ever
        // been registered.
        EXPECT_TRUE(table.resolve(kBridge, "checkConnect", "()I"));
    }
    EXPECT_FALSE(table.resolve(kBridge, "checkConnect", "()I"));
}

} // namespace
} // namespace qh
