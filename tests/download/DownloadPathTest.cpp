/*
 * Pins down the text rules for download names without network or disk. refusal() yields null for a
 * usable name and a non-null reason otherwise, encodeForUrl() percent-encodes what can't stand in
 * a request path, and printable() makes a name fit for a log or trace line.
 */
#include "download/DownloadPath.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

TEST(DownloadPath, RefusesNamesThatLeaveTheFolderOrOverflowTheBuffers)
{
    struct Case {
        std::string name;
        bool refused;
    };
    // The longest usable name has 1023 bytes. The explicit length 7 keeps the zero byte inside the
    // string; without it the name would end after "a".
    const std::vector<Case> cases = {
        { "qh_banner_ferry.png", false },
        { "season/spring/ferry.png", false },
        { "..hidden.png", false }, // dots inside a component are a name
        { std::string(1023, 'a'), false },
        { "", true },
        { "../settings.json", true },
        { "season/../../x.png", true },
        { "/etc/passwd", true },
        { "a//b.png", true },
        { "a/./b.png", true },
        { "season/", true },
        { "..", true },
        { "a\\..\\b.png", true },
        { std::string("a\nb.png"), true },
        { std::string("a\0b.png", 7), true },
        { std::string(1024, 'a'), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(DownloadPath::printable(c.name));
        EXPECT_EQ(DownloadPath::refusal(c.name) != nullptr, c.refused);
    }
}

TEST(DownloadPath, EncodesEverythingButPlainPathBytesForTheUrl)
{
    EXPECT_EQ(DownloadPath::encodeForUrl("banner/qh_banner-1.~png"), "banner/qh_banner-1.~png");
    EXPECT_EQ(DownloadPath::encodeForUrl("banner/a b?c=1#d%e.png"), "banner/a%20b%3Fc%3D1%23d%25e.png");
    EXPECT_EQ(DownloadPath::encodeForUrl("banner/\xE7\x81\xAF.png"), "banner/%E7%81%AF.png");
    // The tab turns into "?", and "a?b" plus 77 of the 100 c's makes 80 characters before the
    // dots.
    EXPECT_EQ(DownloadPath::printable(std::string("a\tb") + std::string(100, 'c')), "a?b" + std::string(77, 'c') + "...");
}

} // namespace
} // namespace qh
