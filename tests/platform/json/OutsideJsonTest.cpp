/*
 * Tests the guard placed in front of picojson for JSON that comes from outside. It first measures
 * how deep brackets nest, ignoring those inside strings, then checks that a parse refuses bad text
 * with a short printable reason. An empty reason means success, and after a refusal the output
 * value is null.
 */
#include "platform/json/OutsideJson.h"
#include "support/NestedJson.h"

#include <gtest/gtest.h>

#include <string>

using qh::json::OutsideJson;
using qh::test::nestedJson;

TEST(OutsideJson, MeasuresNestingOutsideStringsOnly)
{
    struct Case {
        std::string text;
        bool within;
    };
    const size_t limit = OutsideJson::kMaxDepth;
    // The limit itself is allowed and one more level is not. The mixed row nests two levels per
    // pair, so limit / 2 + 1 pairs overshoot: with 64 that is 33 pairs, or 66 levels.
    const Case cases[] = {
        { nestedJson("{\"a\":", "}", limit), true },
        { nestedJson("{\"a\":", "}", limit + 1), false },
        { nestedJson("[", "]", limit + 1), false },
        { nestedJson("[{\"k\":", "}]", limit / 2 + 1), false },
        { "[\"" + std::string(1000, '[') + "\"]", true }, // brackets inside a string
        { "[\"\\\"" + std::string(1000, '{') + "\"]", true }, // after an escaped quote, still inside
        { "[\"\\\\\"" + std::string(1000, '[') + "]", false }, // an escaped backslash ends the string
        { std::string(1000, ']') + nestedJson("[", "]", limit), true }, // stray closers never go below zero
        { "\"unterminated " + std::string(1000, '['), true }, // left for the parser to refuse
        { "", true },
    };
    for (const auto& c : cases) {
        // Cuts the trace to 40 characters, since some rows run to a thousand or more.
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(OutsideJson::depthWithin(c.text), c.within);
    }
}

TEST(OutsideJson, RefusesWhatPicojsonCannotReadSafelyAndReadsTheRest)
{
    picojson::value value;
    EXPECT_EQ(OutsideJson::parse(R"( {"uuid": "u", "data": [{"date": 1}]} )", value), "");
    EXPECT_EQ(value.get("data").get(0).get("date").get<double>(), 1);

    // Hundreds of thousands of levels: refused up front, no stack overflow.
    for (const auto& deep : { nestedJson("{\"a\":", "}", qh::test::kStackBreakingDepth), nestedJson("[", "]", qh::test::kStackBreakingDepth) }) {
        EXPECT_NE(OutsideJson::parse(deep, value).find("nested deeper than 64 levels"), std::string::npos);
        // The value held a parsed object before the loop, so null here shows that old content does
        // not survive a refusal.
        EXPECT_TRUE(value.is<picojson::null>());
    }
    struct Case {
        std::string text;
        const char* reason;
    };
    // The last row never closes its string and ends in a byte that is not ASCII, so an error
    // quoting the input would break both the length and the character check below.
    const Case refused[] = {
        { R"({"a": 1} {"b": 2})", "text after the value" },
        { R"({"n": 1e999})", "a number beyond double range" },
        { "{\"a\": \"" + std::string(100000, 'x') + "\xff", "syntax error" },
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.reason);
        std::string error = OutsideJson::parse(c.text, value);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_LT(error.size(), 80u); // never the megabytes of a long line
        for (unsigned char ch : error)
            EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << error;
        EXPECT_TRUE(value.is<picojson::null>());
    }
}
