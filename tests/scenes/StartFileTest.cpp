// The start file as the content server may send it, well formed or not.

#include "scenes/StartFile.h"
#include "support/NestedJson.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

// Keys the game has no use for, "other" at the top and "unknown" inside a banner, must leave
// problem empty; only a known key of the wrong kind is reported.
TEST(StartFile, ReadsTheDivisorAndTheBannersInServerOrder)
{
    StartFile file = StartFile::parse(R"({"smartbeat": 3, "other": [1, 2], "banner": [
        {"id": "1", "file": "a.png", "ios": "i", "android": "https://a", "text": "A"},
        {"id": "2", "text": "B", "unknown": true}]})");
    EXPECT_TRUE(file.parsed);
    EXPECT_EQ(file.problem, "");
    EXPECT_EQ(file.smartbeat, 3);
    ASSERT_EQ(file.banners.size(), 2u);
    EXPECT_EQ(file.banners[0].id, "1");
    EXPECT_EQ(file.banners[0].file, "a.png");
    EXPECT_EQ(file.banners[0].ios, "i");
    EXPECT_EQ(file.banners[0].android, "https://a");
    EXPECT_EQ(file.banners[0].text, "A");
    EXPECT_EQ(file.banners[1].file, "") << "a missing text reads as empty";
    EXPECT_EQ(file.banners[1].android, "");
}

// parsed turns false only for a body that is not readable JSON or is nested too deep. A readable
// body of the wrong shape keeps parsed true, loses just the bad value and names it in problem.
TEST(StartFile, AnythingOfTheWrongKindTakesItsDefaultAndIsNamed)
{
    struct Case {
        std::string body;
        bool parsed;
        int smartbeat;
        size_t banners;
        const char* problem;
    };
    // Damage stays local: a banner that is no object is dropped, so the row with "a.png" and one
    // object leaves one banner, while a banner with a numeric "file" is kept. A negative divisor
    // such as -4 comes through unchanged and without a problem.
    const Case cases[] = {
        { "", false, 0, 0, "not JSON" },
        { "{\"smartbeat\": 2", false, 0, 0, "not JSON" },
        { test::nestedJson("[", "]", test::kStackBreakingDepth), false, 0, 0, "nested deeper" },
        { "[1, 2]", true, 0, 0, "not a JSON object" },
        { R"({"smartbeat": "5"})", true, 0, 0, "\"smartbeat\" is not a number" },
        { R"({"smartbeat": 2.5})", true, 0, 0, "not a whole number" },
        { R"({"smartbeat": 1e300})", true, 0, 0, "not a whole number" },
        { R"({"smartbeat": -4})", true, -4, 0, "" },
        { R"({"banner": {"file": "a.png"}})", true, 0, 0, "\"banner\" is not an array" },
        { R"({"banner": ["a.png", {"file": "b.png"}]})", true, 0, 1, "banner 0 is not an object" },
        { R"({"banner": [{"file": 7, "text": "t"}]})", true, 0, 1, "banner 0 \"file\" is not a string" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 40));
        StartFile file = StartFile::parse(c.body);
        EXPECT_EQ(file.parsed, c.parsed);
        EXPECT_EQ(file.smartbeat, c.smartbeat);
        EXPECT_EQ(file.banners.size(), c.banners);
        // An empty expectation needs its own equality check, because searching for "" succeeds in
        // any text.
        if (*c.problem) {
            EXPECT_NE(file.problem.find(c.problem), std::string::npos) << file.problem;
        } else {
            EXPECT_EQ(file.problem, "");
        }
    }
}

TEST(StartFile, AServerFloodingBannersIsCutAtTheLimit)
{
    std::string body = "{\"banner\":[";
    // The comma goes before each entry but the first, which keeps the 150 entries valid JSON, so
    // only the limit can shorten the list.
    for (size_t i = 0; i < StartFile::kMaxBanners + 50; ++i)
        body += (i ? "," : "") + std::string("{\"file\":\"b.png\"}");
    body += "]}";
    StartFile file = StartFile::parse(body);
    EXPECT_EQ(file.banners.size(), StartFile::kMaxBanners);
    // The 100 is spelled out here, so a change of kMaxBanners has to be repeated in this text.
    EXPECT_NE(file.problem.find("50 banners past the first 100 ignored"), std::string::npos) << file.problem;
}

} // namespace
} // namespace qh
