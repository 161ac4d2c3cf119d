#include "HostFixture.h"

#include "app/SocialAccountManager.h"
#include "host/DialogQueue.h"
#include "host/HostLog.h"
#include "host/SocialSimulator.h"
#include "platform/core/Log.h"
#include "platform/net/HttpClient.h"
#include "support/FetchNow.h"
#include "tools/content-server/ServerProcess.h"

#include <picojson.h>
#include <regex>

namespace qh {
namespace {

using Alerts = std::vector<std::pair<int, int>>;

// Binary, because whole image files are compared with what the server sent.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The real content server of the sample content, as the game's login screens reach it.
class HostSocialTest : public test::HostTest {
protected:
    void SetUp() override
    {
        // First, since it clears the shared state and the server's log goes into the directory it
        // prepares.
        HostTest::SetUp();
        // Port 0 lets the system pick a free one, so runs side by side do not collide; the real
        // number is read back for the address below.
        m_server = std::make_unique<test::ServerProcess>(
            std::vector<std::string> { "--port", "0", "--root", std::string(QH_SOURCE_ROOT) + "/content/server" }, m_dir.file("server.log"));
        ASSERT_GT(m_server->port(), 0);
        options.contentServerUrl = "http://127.0.0.1:" + std::to_string(m_server->port());
        m_lines.clear();
        // The earlier sink is kept so that TearDown can put it back.
        m_previousSink = setLogSink([this](std::string_view line) { m_lines.emplace_back(line); });
    }
    void TearDown() override
    {
        // The sink captures this fixture, so it is taken out before anything else is torn down.
        setLogSink(std::move(m_previousSink));
        m_server->stop();
        HostTest::TearDown();
    }
    // Everything this run wrote where a secret could leak: the engine's log, the host log, the
    // content server's log.
    std::string everythingLogged()
    {
        std::string all;
        for (const auto& line : m_lines)
            all += line + "\n";
        return all + readFile(m_dir.file(HostLog::kFileName)) + m_server->stderrText();
    }

    std::unique_ptr<test::ServerProcess> m_server;
    std::vector<std::string> m_lines;
    LogSink m_previousSink;
};

TEST_F(HostSocialTest, SharesShowWhatWasPostedAndEndWithTheirTags)
{
    install();
    DeviceAccess::facebookPost3("I'm not Pellu anymore #Quietholm", "");
    frames(1);
    DialogQueue& dialogs = DesktopHost::instance()->dialogs();
    ASSERT_TRUE(dialogs.current());
    EXPECT_EQ(dialogs.current()->texts().front(), "Posted to Facebook:\n\nI'm not Pellu anymore #Quietholm");
    tap(320, 385);
    EXPECT_EQ(screen->alerts, (Alerts { { 100004, 1 } }));

    // Twitter without an account posts nothing; with one it posts the text and the store page.
    DeviceAccess::tweet2("Someone help me solve this! #Quietholm", "");
    frames(1);
    EXPECT_NE(dialogs.current()->texts().front().find("not connected"), std::string::npos);
    tap(320, 385);
    SocialAccountManager::setTwitterCredentials("tok-0123", "sec-4567");
    DeviceAccess::tweet2("Someone help me solve this! #Quietholm", "");
    frames(1);
    EXPECT_EQ(dialogs.current()->texts().front(),
        "Posted to Twitter:\n\nSomeone help me solve this! #Quietholm " + std::string(DeviceAccess::storePageUrl()));
    tap(320, 385);
    // The refusal is answered as a notice, not as the end of a share.
    EXPECT_EQ(screen->alerts, (Alerts { { 100004, 1 }, { 100100, 1 }, { 100005, 1 } }));
    std::string logged = everythingLogged();
    EXPECT_NE(logged.find("twitter share: \"Someone help me"), std::string::npos);
    EXPECT_EQ(logged.find("tok-0123"), std::string::npos);
    EXPECT_EQ(logged.find("sec-4567"), std::string::npos);
}

TEST_F(HostSocialTest, TwitterLoginOffersTheDesktopAccountsThenSignsInWithFreshCredentials)
{
    install();
    // With -1 no account is chosen yet, so with two on offer the host asks first.
    DeviceAccess::onTwitterButton(-1);
    frames(1);
    DialogQueue& dialogs = DesktopHost::instance()->dialogs();
    ASSERT_TRUE(dialogs.current());
    EXPECT_EQ(dialogs.current()->texts(),
        (std::vector<std::string> { "Sign in to Twitter as", "@harbour_walker", "@fogbound_reader", "Cancel" }));
    tap(320, 420); // Cancel, below two options
    // Cancel answers 0 and the accounts answer from 1 upwards, in the order shown.
    EXPECT_EQ(screen->alerts, (Alerts { { 16, 0 } }));

    DeviceAccess::onTwitterButton(-1);
    frames(1);
    tap(320, 510); // the second account
    EXPECT_EQ(screen->alerts.back(), std::make_pair(16, 2));
    // Choosing an account signs nobody in; that takes the second call.
    EXPECT_TRUE(screen->twitterLogins.empty());
    // The dialog answered 2 for the second account, but this call counts accounts from 0, so the
    // same account is 1 here.
    DeviceAccess::onTwitterButton(1); // what the screen does with the answer
    frames(1);
    ASSERT_EQ(screen->twitterLogins.size(), 1u);
    // A copy, because the login added further down may move the vector's elements.
    const std::vector<std::string> login = screen->twitterLogins[0];
    EXPECT_EQ(login[0], "fogbound_reader");
    EXPECT_EQ(login[1], options.contentServerUrl + "/social/twitter/fogbound_reader.png");
    // The token is 40 hexadecimal digits and the secret 48, which tells the two fields apart.
    EXPECT_TRUE(std::regex_match(login[2], std::regex("[0-9a-f]{40}")));
    EXPECT_TRUE(std::regex_match(login[3], std::regex("[0-9a-f]{48}")));

    // The icon the login points at is on the content server.
    HttpResponse icon = test::fetchNow(login[1]);
    ASSERT_TRUE(icon.succeeded);
    EXPECT_EQ(std::string(icon.body.begin(), icon.body.end()),
        readFile(std::string(QH_SOURCE_ROOT) + "/content/server/social/twitter/fogbound_reader.png"));

    // A second login draws new credentials; none of them is ever logged.
    options.twitterAccounts = { { "solo", "social/twitter/harbour_walker.png" } };
    install();
    // With a single account there is nothing to choose: this one call signs in without a dialog.
    DeviceAccess::onTwitterButton(-1);
    frames(1);
    ASSERT_EQ(screen->twitterLogins.size(), 2u);
    EXPECT_EQ(screen->twitterLogins[1][0], "solo");
    EXPECT_NE(screen->twitterLogins[1][2], login[2]);
    std::string logged = everythingLogged();
    // Covers the token and secret of both logins, in the engine's, the host's and the server's
    // logs.
    for (const auto& each : screen->twitterLogins) {
        EXPECT_EQ(logged.find(each[2]), std::string::npos);
        EXPECT_EQ(logged.find(each[3]), std::string::npos);
    }
}

TEST_F(HostSocialTest, FacebookLoginAnswersWithTheUserTheGraphOnTheContentServerKnows)
{
    install();
    DeviceAccess::onFacebookButton();
    frames(1);
    ASSERT_EQ(screen->facebookIds, (std::vector<std::string> { "100000001|" }));

    // The login screen's two requests, as it sends them.
    HttpResponse profile = test::fetchNow(ServerSettings::graphEndpoint() + "100000001");
    ASSERT_TRUE(profile.succeeded) << profile.statusCode;
    picojson::value parsed;
    ASSERT_EQ(picojson::parse(parsed, std::string(profile.body.begin(), profile.body.end())), "");
    EXPECT_EQ(parsed.get("name").get<std::string>(), "Ilse Marrow");
    HttpResponse picture = test::fetchNow(ServerSettings::graphEndpoint() + "100000001/picture");
    ASSERT_TRUE(picture.succeeded);
    EXPECT_EQ(std::string(picture.body.begin(), picture.body.end()),
        readFile(std::string(QH_SOURCE_ROOT) + "/content/server/graph/100000001.png"));

    options.facebookAnswer = HostOptions::FacebookAnswer::NameAndPicture;
    install();
    DeviceAccess::onFacebookButton();
    frames(1);
    EXPECT_EQ(screen->facebookLogins, (std::vector<std::string> { "Ilse Marrow|" + ServerSettings::graphEndpoint() + "100000001/picture" }));

    // Offline, the button starts no login; a notice says why and its OK answers the screen,
    // which is waiting with its overlay up.
    options.network = HostOptions::Network::Offline;
    install();
    screen->alerts.clear();
    for (int button = 0; button < 2; ++button) {
        if (button == 0)
            DeviceAccess::onFacebookButton();
        else
            DeviceAccess::onTwitterButton(-1);
        frames(2);
        DialogQueue& dialogs = DesktopHost::instance()->dialogs();
        ASSERT_TRUE(dialogs.current()) << button;
        EXPECT_EQ(dialogs.current()->texts().front(), "No network connection.\nConnect to the internet and try again.");
        tap(320, 385);
        frames(1);
    }
    EXPECT_EQ(screen->facebookIds.size(), 1u);
    EXPECT_EQ(screen->facebookLogins.size(), 1u);
    EXPECT_EQ(screen->alerts, (Alerts { { SocialSimulator::kHostNoticeTag, 1 }, { SocialSimulator::kHostNoticeTag, 1 } }));
}

} // namespace
} // namespace qh
