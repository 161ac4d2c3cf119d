/*
 * Checks how SocialAccountManager reports, stores and disconnects the player's social accounts.
 * Its state is spread over three places: the settings store holds the account type, names and ids,
 * the credential store holds the Twitter token and secret, and the global profile dictionary holds
 * the nickname. The tests fill these places directly or through the manager, call it, and then
 * look at its answers, the recorded platform calls and the files left on disk.
 */
#include "app/SocialAccountManager.h"

#include "app/BridgeFixture.h"
#include "engine/StoryState.h"

#include <filesystem>
#include <fstream>
#include <optional>

namespace qh {
namespace {

using test::callTexts;
using Strings = std::vector<std::string>;

class SocialAccountManagerTest : public test::BridgeTest {
protected:
    // The base SetUp comes first because it points the settings and credential stores at this
    // test's directory. The global profile is then swapped for an empty dictionary, so nicknames
    // set here do not reach the real one.
    void SetUp() override
    {
        BridgeTest::SetUp();
        m_savedProfile = _savedataProfile_;
        _savedataProfile_ = Dictionary::create();
    }
    void TearDown() override
    {
        _savedataProfile_ = m_savedProfile;
        // The logout test installs an evictor that refers to a local vector, so it must be removed
        // before anything else can call it.
        SocialAccountManager::setTextureEvictor({});
        BridgeTest::TearDown();
    }
    static SettingsStore& settings() { return SettingsStore::instance(); }
    static std::string settingsFileText(const test::TempDir& dir) { return dir.read("settings.json"); }

    // Holds a reference to the original profile while the global points elsewhere, which keeps it
    // alive until TearDown puts it back.
    RefPtr<Dictionary> m_savedProfile;
};

TEST_F(SocialAccountManagerTest, ShownNameAndIconFollowTheConnectedAccount)
{
    struct Case {
        const char* name;
        int type;
        std::optional<std::string> nickname; // nullopt: no profile dictionary at all
        std::optional<std::string> twitterName;
        std::optional<std::string> facebookName;
        std::string shownName;
        std::string image; // "" = noface.png, "t" twitter icon, "f" facebook icon
    };
    // The name falls back in steps: the connected account's name, then the nickname, then
    // "Anonymous". The icon depends on the type alone, so type 1 without a Twitter name shows
    // "Rin" but still the Twitter icon. Names of accounts that are not connected are ignored, as
    // with type 0, and an unknown type such as 5 is reported unchanged but otherwise treated like
    // 0.
    const std::vector<Case> cases = {
        { "nothing stored", 0, "", std::nullopt, std::nullopt, "Anonymous", "" },
        { "no profile yet", 0, std::nullopt, "tw", "fb", "Anonymous", "" },
        { "nickname only", 0, "Rin", "tw", "fb", "Rin", "" },
        { "twitter with name", 1, "Rin", "@rin", "fb", "@rin", "t" },
        { "twitter without name", 1, "Rin", std::nullopt, "fb", "Rin", "t" },
        { "facebook with name", 2, "Rin", "tw", "Rin Aal", "Rin Aal", "f" },
        { "facebook without name", 2, "Rin", "tw", std::nullopt, "Rin", "f" },
        { "unknown kind", 5, "", "tw", "fb", "Anonymous", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings().setIntegerForKey(SocialAccountManager::kSocialTypeKey, c.type);
        _savedataProfile_ = c.nickname ? Dictionary::create() : nullptr;
        if (c.nickname)
            _savedataProfile_->setString("player_name", *c.nickname);
        // The settings store carries over from case to case, so both names are removed first;
        // otherwise a nullopt would show the previous case's name and not a missing key.
        settings().removeKey(SocialAccountManager::kTwitterNameKey);
        settings().removeKey(SocialAccountManager::kFacebookNameKey);
        if (c.twitterName)
            settings().setStringForKey(SocialAccountManager::kTwitterNameKey, *c.twitterName);
        if (c.facebookName)
            settings().setStringForKey(SocialAccountManager::kFacebookNameKey, *c.facebookName);

        EXPECT_EQ(SocialAccountManager::enableAccountType(), c.type);
        EXPECT_EQ(SocialAccountManager::getSocialName(), c.shownName);
        std::string image = c.image == "t" ? m_dir.path() + "/twitter_icon.png"
            : c.image == "f"                ? m_dir.path() + "/facebook_icon.png"
                                            : "noface.png";
        EXPECT_EQ(SocialAccountManager::getImageName(), image);
    }
}

TEST_F(SocialAccountManagerTest, TwitterCredentialsStayOutOfTheSettingsStore)
{
    EXPECT_EQ(SocialAccountManager::getTwitterToken(), "");
    SocialAccountManager::setTwitterCredentials("tok-123456", "sec-abcdef");
    settings().setStringForKey(SocialAccountManager::kFacebookUidKey, "10001");
    // Writes the settings out before the directory is scanned, so the scan covers what really
    // lands on disk.
    ASSERT_TRUE(settings().flush());

    EXPECT_EQ(SocialAccountManager::getTwitterToken(), "tok-123456");
    EXPECT_EQ(SocialAccountManager::getTwitterSecret(), "sec-abcdef");
    EXPECT_EQ(SocialAccountManager::getFacebookUID(), "10001");
    EXPECT_EQ(settings().getStringForKey(SocialAccountManager::kTwitterTokenKey), "");
    // Looks through the raw bytes of each file in the directory, so the token and secret must not
    // appear there as plain text in whichever file holds them.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path())) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(bytes.find("tok-123456"), std::string::npos) << entry.path();
        EXPECT_EQ(bytes.find("sec-abcdef"), std::string::npos) << entry.path();
    }

    CredentialStore::instance().setDirectory(m_dir.path() + "/"); // reload from disk
    // The token must come back from its stored form, so keeping it only in memory would not be
    // enough.
    EXPECT_EQ(SocialAccountManager::getTwitterToken(), "tok-123456");
}

TEST_F(SocialAccountManagerTest, LogoutDisconnectsBothAccountsAndKeepsNames)
{
    registerAll();
    Strings evicted;
    SocialAccountManager::setTextureEvictor([&](const std::string& path) { evicted.push_back(path); });
    // Type 2 has Facebook connected and type 0 has nothing connected, yet both must log out of
    // both services and evict both icons. Logout clears the type and credentials, so each round
    // sets everything up again.
    for (int type : { 2, 0 }) {
        SCOPED_TRACE(type);
        settings().setIntegerForKey(SocialAccountManager::kSocialTypeKey, type);
        settings().setStringForKey(SocialAccountManager::kFacebookNameKey, "Rin Aal");
        settings().setStringForKey(SocialAccountManager::kFacebookUidKey, "10001");
        settings().setStringForKey(SocialAccountManager::kTwitterNameKey, "@rin");
        settings().setStringForKey(SocialAccountManager::kTwitterUrlKey, "https://img.example/rin.png");
        SocialAccountManager::setTwitterCredentials("tok", "sec");
        // Eviction concerns the loaded texture only; the icon file itself must still be there
        // after logout.
        m_dir.write("facebook_icon.png", "png");
        m_bridge.clear();
        evicted.clear();

        SocialAccountManager::logout();

        EXPECT_EQ(callTexts(m_bridge), (Strings { "onFacebookLogout()", "onTwitterLogout()" }));
        EXPECT_EQ(evicted, (Strings { m_dir.path() + "/twitter_icon.png", m_dir.path() + "/facebook_icon.png" }));
        EXPECT_EQ(SocialAccountManager::getTwitterToken(), "");
        EXPECT_EQ(SocialAccountManager::getTwitterSecret(), "");
        // Rereads the file, so the checks below would fail if logout had changed the type in
        // memory alone.
        settings().reload(); // what logout flushed
        EXPECT_EQ(SocialAccountManager::enableAccountType(), 0);
        EXPECT_EQ(settings().getStringForKey(SocialAccountManager::kFacebookNameKey), "Rin Aal");
        EXPECT_EQ(SocialAccountManager::getFacebookUID(), "10001");
        EXPECT_EQ(settings().getStringForKey(SocialAccountManager::kTwitterNameKey), "@rin");
        EXPECT_EQ(settings().getStringForKey(SocialAccountManager::kTwitterUrlKey), "https://img.example/rin.png");
        EXPECT_TRUE(std::filesystem::exists(m_dir.file("facebook_icon.png")));
    }
}

TEST_F(SocialAccountManagerTest, LogoutWithoutTextureCacheOrPlatformStillClears)
{
    // Nothing is registered on the bridge and no evictor is set, so neither the logout calls nor
    // the eviction has anywhere to go. The local account type and token must be cleared all the
    // same.
    SocialAccountManager::setTwitterCredentials("tok", "sec");
    settings().setIntegerForKey(SocialAccountManager::kSocialTypeKey, 1);
    SocialAccountManager::logout();
    EXPECT_EQ(SocialAccountManager::enableAccountType(), 0);
    EXPECT_EQ(SocialAccountManager::getTwitterToken(), "");
}

} // namespace
} // namespace qh
