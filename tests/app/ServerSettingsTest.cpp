/*
 * Checks that ServerSettings derives the content folder and graph addresses from the content
 * server address, evens out trailing slashes, and returns to the built-in values when given an
 * empty string.
 */
#include "app/ServerSettings.h"

#include "BuildConfig.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

TEST(ServerSettings, AddressesFollowTheContentServerUnlessSet)
{
    std::string built(build::kContentServerUrl);
    // contentServerUrl drops every trailing slash, so the expected value must too.
    while (!built.empty() && built.back() == '/')
        built.pop_back();
    EXPECT_EQ(ServerSettings::contentServerUrl(), built);

    ServerSettings::setContentServerUrl("http://127.0.0.1:9000//");
    EXPECT_EQ(ServerSettings::contentServerUrl(), "http://127.0.0.1:9000");
    EXPECT_EQ(ServerSettings::contentFolderUrl(), "http://127.0.0.1:9000/download501/");
    EXPECT_EQ(ServerSettings::graphEndpoint(), "http://127.0.0.1:9000/graph/");

    ServerSettings::setGraphEndpoint("https://graph.example/v2");
    EXPECT_EQ(ServerSettings::graphEndpoint(), "https://graph.example/v2/");
    // Also undoes both overrides for later tests in the process.
    ServerSettings::setGraphEndpoint("");
    ServerSettings::setContentServerUrl("");
    EXPECT_EQ(ServerSettings::contentServerUrl(), built);
    EXPECT_EQ(ServerSettings::graphEndpoint(), built + "/graph/");
}

} // namespace
} // namespace qh
