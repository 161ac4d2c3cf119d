/*
 * Checks the content server's /graph/ routes over HTTP: a known user's profile and picture are
 * served, and other paths are refused. One server process answers the requests, and the picture is
 * compared with the file under the same content root the server was given.
 */
#include "ServerProcess.h"

#include "platform/core/MainThreadQueue.h"
#include "platform/net/HttpClient.h"
#include "support/FetchNow.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <picojson.h>

namespace qh {
namespace {

std::string text(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TEST(GraphRoutes, AnswerTheProfileAndThePictureOfAKnownUserAndRefuseOthers)
{
    const std::string root = std::string(QH_SOURCE_ROOT) + "/content/server";
    std::string log = std::filesystem::temp_directory_path() / ("qh-graph-" + std::to_string(::getpid()) + ".log");
    test::ServerProcess server({ "--port", "0", "--root", root }, log);
    ASSERT_GT(server.port(), 0);
    const std::string graph = "http://127.0.0.1:" + std::to_string(server.port()) + "/graph/";

    // An access token in the query must not change the answer.
    for (const std::string suffix : { "", "?access_token=abc" }) {
        HttpResponse profile = test::fetchNow(graph + "100000001" + suffix);
        ASSERT_TRUE(profile.succeeded) << profile.statusCode;
        picojson::value parsed;
        ASSERT_EQ(picojson::parse(parsed, text(profile.body)), "");
        EXPECT_EQ(parsed.get("name").get<std::string>(), "Ilse Marrow");
        EXPECT_EQ(parsed.get("id").get<std::string>(), "100000001");
    }

    HttpResponse picture = test::fetchNow(graph + "100000001/picture");
    ASSERT_TRUE(picture.succeeded);
    std::ifstream file(root + "/graph/100000001.png", std::ios::binary);
    EXPECT_EQ(text(picture.body), std::string(std::istreambuf_iterator<char>(file), {}));

    // Unknown ids and the users file itself, once with an encoded slash that would climb out of
    // the folder if it were decoded and followed. The body is checked too, since an error status
    // alone would not show that user data stayed out of it.
    for (const char* path : { "999", "999/picture", "..%2Fusers.json", "users.json" }) {
        HttpResponse refused = test::fetchNow(graph + path);
        EXPECT_FALSE(refused.succeeded) << path;
        EXPECT_EQ(text(refused.body).find("Ilse"), std::string::npos) << path;
    }
    server.stop();
    std::filesystem::remove(log);
}

} // namespace
} // namespace qh
