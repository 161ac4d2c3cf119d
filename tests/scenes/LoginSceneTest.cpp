// The nickname screen, headless: typed nicknames, the account buttons and the social logins
// against a stand-in for the Graph endpoint and the icon host.

#include "StartupTestSupport.h"

#include "app/NativeEntryPoints.h"
#include "app/SocialAccountManager.h"
#include "platform/stage/LineNode.h"
#include "platform/stage/Sprite.h"
#include "scenes/LoginScene.h"
#include "scenes/PersonalScene.h"
#include "scenes/ProgressLayer.h"
#include "scenes/SceneArt.h"
#include "support/NestedJson.h"
#include "support/ServerThread.h"

#include <httplib.h>
#include <mutex>

namespace qh::test {
namespace {

// Screenshot coordinates of the four touch areas' centres.
constexpr Vec2 kNameBox { 320, 254 };
constexpr Vec2 kOk { 320, 355 };
constexpr Vec2 kTwitter { 320, 515 };
constexpr Vec2 kFacebook { 320, 615 };

// The length 8 takes in the whole PNG signature, and the plain text after it differs from kIcon's.
// A test that compares a stored file with one of them therefore also shows which route the bytes
// came from.
const std::string kPicture = std::string("\x89PNG\r\n\x1a\n", 8) + "picture";
const std::string kIcon = std::string("\x89PNG\r\n\x1a\n", 8) + "icon";

// The Graph endpoint and the icon host, as the platform's login would name them.
class SocialServer {
public:
    // All routes are registered before the thread starts, so no request can arrive ahead of its
    // handler. The port is known only once the constructor has run to its end.
    SocialServer()
    {
        // One request per connection, so stopping never waits for an idle keep-alive.
        m_server.set_keep_alive_max_count(1);
        // The pattern allows exactly one path segment between "/graph/" and "/picture", and the
        // profile route below allows one segment and nothing after it. So "/graph/10001/picture"
        // matches only here and "/graph/10001" only there.
        m_server.Get(R"(/graph/([^/]+)/picture)", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(kPicture, "image/png");
        });
        m_server.Get(R"(/graph/([^/]+))", [this](const httplib::Request& request, httplib::Response& response) {
            // The handler runs on the server's thread while the test thread sets the answer and
            // reads the token, so all three fields are touched under this lock.
            std::lock_guard lock(m_mutex);
            // get_param_value gives an empty string for a parameter the request lacks, so an empty
            // profileToken() also covers a request sent without any token.
            m_profileToken = request.get_param_value("access_token");
            response.status = m_profileStatus;
            response.set_content(m_profileBody, "application/json");
        });
        m_server.Get("/icons/chirp.png", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(kIcon, "image/png");
        });
        port = m_thread.start();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    // Takes effect for profile requests handled from now on, so a test calls it before it starts
    // the login.
    void answerProfile(int status, std::string body)
    {
        std::lock_guard lock(m_mutex);
        m_profileStatus = status;
        m_profileBody = std::move(body);
    }
    std::string profileToken()
    {
        std::lock_guard lock(m_mutex);
        return m_profileToken;
    }

    // Stays -1 until the thread has started; SetUp stops the test if it is not a positive number.
    int port = -1;

private:
    std::mutex m_mutex;
    int m_profileStatus = 200;
    std::string m_profileBody = R"({"id":"10001","name":"Mika Lindqvist of the Northern Isles"})";
    std::string m_profileToken;
    httplib::Server m_server;
    // Declared last because members are destroyed in reverse order: the thread object goes first,
    // while the server it refers to and the mutex and strings the handlers use still exist.
    ServerThread m_thread { m_server };
};

// A file that cannot be opened reads as an empty string, not as an error, so a check that some
// text is absent also passes when there is no file at all.
std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class LoginSceneTest : public StartupTest {
protected:
    void SetUp() override
    {
        // The order matters: the base fixture comes first, then the endpoint and the bridge's
        // answers, and only then the story and the screen, which may call on either of them as
        // soon as they exist.
        StartupTest::SetUp();
        ASSERT_GT(social.port, 0);
        ServerSettings::setGraphEndpoint(social.url("/graph/"));
        bridge.answer(kSceneBridge, "checkConnect", "()I", int32_t(1));
        bridge.answer(kSceneBridge, "facebookLogin", "()V");
        bridge.answer(kSceneBridge, "onTwitterButton", "()V");
        startStory();
        show(LoginScene::scene());
        ASSERT_NE(login(), nullptr);
    }
    // Gives null once another screen is running, so tests use it both to reach the screen and to
    // check that the player is still on it.
    LoginScene* login() const { return screen<LoginScene>(); }
    void tap(Vec2 at) { tapAt(at.x, at.y); }
    // An ASSERT in a helper returns from the helper only. A test that calls this goes on after a
    // failure here, with the failure already recorded.
    void openKeyboard()
    {
        tap(kNameBox);
        // The extra 0.05 s carries the wait past the delay, so the result does not hang on how the
        // frames fall at its exact end.
        stepSeconds(LoginScene::kKeyboardDelay + 0.05f);
        ASSERT_TRUE(login()->nameBox()->isEditing());
    }
    void type(const std::string& text) { Director::instance().textInput(text); }
    void pressReturn()
    {
        Director::instance().keyDown(Key::Return, KeyModifier::None);
        step(1);
    }
    // Both halves are needed: the chat screen alone would not show whose chat is open, and the id
    // alone could be set while another screen is still running.
    bool inTutorialChat() const { return screen<PersonalScene>() != nullptr && _personalId_ == "Tutorial"; }
    std::string nickname() const { return _savedataProfile_ ? _savedataProfile_->stringForKey("player_name") : ""; }
    // The saved profile on disk, as the next start reads it.
    RefPtr<Dictionary> savedProfile() { return LmSenario::getInstance()->readEncryption(data + "profile.svd"); }
    bool tutorialIsAFriend()
    {
        LmAvatar* tutorial = LmSenario::getInstance()->getAvatar("Tutorial");
        return tutorial && tutorial->isFriend;
    }

    SocialServer social;
};

TEST_F(LoginSceneTest, IsBuiltAsLaidOutAndReportsItsPage)
{
    LoginScene& screen = *login();
    EXPECT_EQ(screen.tag(), LoginScene::kTag);
    EXPECT_EQ(sceneTag(), LoginScene::kTag);
    EXPECT_EQ(bridge.callsTo("sendShowPage").size(), 1u);
    EXPECT_EQ(std::get<std::string>(bridge.callsTo("sendShowPage").at(0).args.at(0)), "/login");
    KPIManager::sharedInstance().save();
    // The stored count has already been raised by the save above, so the batch just written
    // carries the number one below it: with a count of 1 the file to read is number 0.
    int newest = SettingsStore::instance().getIntegerForKey(KPIManager::kWriteCountKey) - 1;
    // The batch file writes the slash in JSON's escaped form, so the text searched for has
    // "\/login" although the bridge was given "/login".
    EXPECT_NE(fileText(KPIManager::batchFilePath(newest)).find(R"("action":"Page","date":1700000000,"param1":"\/login","param2":"")"), std::string::npos)
        << fileText(KPIManager::batchFilePath(newest));

    auto ok = screen.childByTagAs<Sprite>(LoginScene::kOkButtonTag);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->textureRect(), cutout("ok_button_inactive").rect);
    // Stage heights count up from the bottom of a 960-point screen, and touches count down from
    // the top. The bottom-left corner at 960 - 392 = 568 is 392 points below the top, so the touch
    // kOk at 355 falls just above the button's lower edge.
    EXPECT_EQ(ok->position(), Vec2(32, 960 - 392));
    EXPECT_EQ(ok->anchorPoint(), Vec2(0, 0));
    EXPECT_EQ(ok->localZOrder(), 1);
    EXPECT_FALSE(screen.okLooksActive());

    EditBox& box = *screen.nameBox();
    EXPECT_EQ(box.maxLength(), 15);
    EXPECT_EQ(box.returnType(), EditBoxReturnType::Done);
    EXPECT_EQ(box.contentSize(), Size(576, 88));
    EXPECT_EQ(box.anchorPoint(), Vec2(0, 1));
    // Anchored at its top-left corner, the box reaches from 210 to 210 + 88 = 298 points below the
    // top and from 32 to 608 across. Its centre is (320, 254), which is kNameBox; move the box and
    // that constant has to follow.
    EXPECT_EQ(box.position(), Vec2(32, 960 - 210));

    auto prompts = labelsContaining(screen, "Please enter a nickname");
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0]->position(), Vec2(32, 960 - 188));
    EXPECT_EQ(prompts[0]->fontSize(), 32);
    EXPECT_EQ(prompts[0]->color(), Color3B::black());
    EXPECT_TRUE(showsText("Connect with Twitter"));
    EXPECT_TRUE(showsText("Connect with Facebook"));
    bool divider = false;
    // Each LineNode met overwrites the result, so the last one among the children decides. Another
    // line added to the screen after the divider would make this check fail.
    for (const auto& child : screen.children()) {
        if (auto* line = dynamic_cast<LineNode*>(child.get()))
            divider = line->from() == Vec2(0, 528) && line->to() == Vec2(640, 528) && line->radius() == 2;
    }
    EXPECT_TRUE(divider);
}

enum class Ending { ReturnKey, TapOnOk };

class TypedNicknameTest : public LoginSceneTest, public ::testing::WithParamInterface<Ending> { };

TEST_P(TypedNicknameTest, StartsTheStoryOnTheTutorialChat)
{
    // The two waits bracket the keyboard's delay: right after the touch the box must still be
    // closed, and 0.25 s later it must be open.
    tap(kNameBox);
    EXPECT_FALSE(login()->nameBox()->isEditing()) << "the keyboard opens 0.2 s after the touch";
    stepSeconds(0.25f);
    ASSERT_TRUE(login()->isEditing());
    type("Mika");
    // Typing a usable name is not enough to light the button while the edit is still going on.
    EXPECT_FALSE(login()->okLooksActive());
    if (GetParam() == Ending::ReturnKey)
        pressReturn();
    else
        tap(kOk); // the touch only puts the keyboard away; the edit's end starts the story
    step(1);

    EXPECT_TRUE(inTutorialChat());
    EXPECT_EQ(nickname(), "Mika");
    EXPECT_TRUE(tutorialIsAFriend());
    // Read back from the file and not from memory, so a nickname that was set but never saved
    // would be caught here.
    RefPtr<Dictionary> saved = savedProfile();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->stringForKey("player_name"), "Mika");
}

INSTANTIATE_TEST_SUITE_P(Endings, TypedNicknameTest, ::testing::Values(Ending::ReturnKey, Ending::TapOnOk),
    [](const auto& info) { return info.param == Ending::ReturnKey ? "ReturnKey" : "TapOnOk"; });

TEST_F(LoginSceneTest, TheBoxTakesFifteenCharacters)
{
    openKeyboard();
    // Twenty letters are typed, a to t. The box keeps the first fifteen, a to o, and the same cut
    // text must end up as the nickname.
    type("abcdefghijklmnopqrst");
    EXPECT_EQ(login()->nameBox()->text(), "abcdefghijklmno");
    pressReturn();
    step(1);
    EXPECT_TRUE(inTutorialChat());
    EXPECT_EQ(nickname(), "abcdefghijklmno");
}

// The name becomes the suffix of the test's name, for which googletest takes only letters, digits
// and underscores and which must differ from case to case.
struct RefusedName {
    const char* name;
    const char* typed;
    const char* reason; // "" when nothing is said
};

class UnusableNicknameTest : public LoginSceneTest, public ::testing::WithParamInterface<RefusedName> { };

TEST_P(UnusableNicknameTest, KeepsOkInactiveAndOkDoesNothing)
{
    openKeyboard();
    type(GetParam().typed);
    pressReturn();
    ASSERT_NE(login(), nullptr) << "the name was taken";
    EXPECT_FALSE(login()->isEditing());
    EXPECT_FALSE(login()->isNameValid());
    EXPECT_FALSE(login()->okLooksActive());
    auto told = bridge.callsTo("showDialogOK");
    // An empty reason selects the silent branch, where no dialog may appear; any other text must
    // have been shown exactly once and under the tag for refused names.
    if (*GetParam().reason) {
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(std::get<std::string>(told[0].args.at(0)), GetParam().reason);
        EXPECT_EQ(std::get<int32_t>(told[0].args.at(1)), LoginScene::kNameRefusedDialogTag);
    } else {
        EXPECT_TRUE(told.empty());
    }
    // The keyboard is already away here, so this touch reaches the button itself. With a refused
    // name it must neither leave the screen nor write a nickname.
    tap(kOk);
    step(2);
    ASSERT_NE(login(), nullptr);
    EXPECT_FALSE(_savedataProfile_->contains("player_name"));
}

INSTANTIATE_TEST_SUITE_P(Names, UnusableNicknameTest,
    ::testing::Values(RefusedName { "Empty", "", "" },
        RefusedName { "OnlyEmoji", "\xF0\x9F\x98\x80", "" }, // refused as it is typed: the box stays empty
        RefusedName { "OnlySpaces", "   \xE3\x80\x80", "A nickname needs at least one letter or digit." },
        RefusedName { "WithASymbol", "Mika\xE2\x84\xA2", "Emoji and symbols cannot be used in a nickname." }),
    [](const auto& info) { return std::string(info.param.name); });

// The stored text equals the typed one except where spaces surround the name: "  Mika  " is kept
// as "Mika".
struct AcceptedName {
    const char* name;
    const char* typed;
    const char* stored;
};

class UsableNicknameTest : public LoginSceneTest, public ::testing::WithParamInterface<AcceptedName> { };

TEST_P(UsableNicknameTest, StartsTheStoryWithTheNameAsTyped)
{
    openKeyboard();
    type(GetParam().typed);
    pressReturn();
    step(1);
    EXPECT_TRUE(inTutorialChat());
    EXPECT_EQ(nickname(), GetParam().stored);
    EXPECT_EQ(bridge.countOf("showDialogOK"), 0u);
}

// In C++ a hex escape swallows every hex digit that follows it. A new name with a letter from a to
// f right after an escape needs its literal split at that point.
INSTANTIATE_TEST_SUITE_P(Names, UsableNicknameTest,
    ::testing::Values(AcceptedName { "Diaeresis", "Zo\xC3\xAB", "Zo\xC3\xAB" }, AcceptedName { "Acute", "Jos\xC3\xA9", "Jos\xC3\xA9" },
        AcceptedName { "Vietnamese", "Nguy\xE1\xBB\x85n V\xC4\x83n", "Nguy\xE1\xBB\x85n V\xC4\x83n" },
        AcceptedName { "Cyrillic", "\xD0\x94\xD0\xB8\xD0\xBC\xD0\xB0", "\xD0\x94\xD0\xB8\xD0\xBC\xD0\xB0" },
        AcceptedName { "Greek", "\xCE\x95\xCE\xBB\xCE\xAD\xCE\xBD\xCE\xB7", "\xCE\x95\xCE\xBB\xCE\xAD\xCE\xBD\xCE\xB7" },
        AcceptedName { "Kanji", "\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\x8B", "\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\x8B" },
        AcceptedName { "ApostropheAndHyphen", "O'Neil-Ray", "O'Neil-Ray" },
        AcceptedName { "SpacesAround", "  Mika  ", "Mika" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginSceneTest, ButtonsIgnoreTouchesWhileTheKeyboardIsUp)
{
    openKeyboard();
    // This first touch ends an edit with nothing typed, so the touch on OK after it has no name to
    // start the story with, and the player stays on this screen for the second half.
    tap(kFacebook);
    tap(kOk);
    EXPECT_EQ(login()->progressLayer(), nullptr);
    EXPECT_EQ(bridge.countOf("facebookLogin"), 0u);
    EXPECT_FALSE(login()->isEditing()) << "a touch beside the box puts the keyboard away";

    openKeyboard();
    type("Mika");
    tap(kNameBox);
    EXPECT_TRUE(login()->isEditing()) << "a touch on the box leaves it open";
    tap(kTwitter);
    // Longer than the one second that passes between a touch on Twitter and the call to the
    // platform, so a request that had been queued by mistake would show up in the count.
    stepSeconds(1.5f);
    EXPECT_EQ(bridge.countOf("onTwitterButton"), 0u);
    EXPECT_TRUE(inTutorialChat()) << "the edit ended on a usable nickname";
    EXPECT_EQ(nickname(), "Mika");
}

TEST_F(LoginSceneTest, FacebookLoginWithoutANameStoresNameAndStartsAsAnonymous)
{
    // The answer has an id but no name, which makes the stored social name fall back to the word
    // "name". The nickname is separate from it and becomes "Anonymous".
    social.answerProfile(200, R"({"id":"10001"})");
    tap(kFacebook);
    ASSERT_NE(login()->progressLayer(), nullptr);
    EXPECT_EQ(login()->progressLayer()->mode(), ProgressLayer::Text);
    EXPECT_EQ(login()->progressLayer()->localZOrder(), LoginScene::kProgressZ);
    EXPECT_EQ(bridge.countOf("facebookLogin"), 1u);

    Java_zavo_vynapp_lumora_ndkFacebookLoginSuccess("10001");
    EXPECT_EQ(login()->requestTag(), SocialLoginFlow::GraphProfile);
    // The profile and then the picture must both have arrived within this time, since the checks
    // below read what each of them leaves behind.
    runFor(0.2f);

    SettingsStore& settings = SettingsStore::instance();
    EXPECT_EQ(settings.getStringForKey(SocialAccountManager::kFacebookUidKey), "10001");
    EXPECT_EQ(settings.getStringForKey(SocialAccountManager::kFacebookNameKey), "name");
    // The social type is 2 after a Facebook login, 1 after a Twitter login and still 0 after a
    // login that failed.
    EXPECT_EQ(settings.getIntegerForKey(SocialAccountManager::kSocialTypeKey), 2);
    EXPECT_EQ(fileText(SocialAccountManager::getFacebookIconPath()), kPicture);
    EXPECT_EQ(social.profileToken(), "") << "the bridge passes no token";
    EXPECT_TRUE(inTutorialChat());
    EXPECT_EQ(nickname(), "Anonymous");
    EXPECT_TRUE(tutorialIsAFriend());
    EXPECT_EQ(SocialAccountManager::getSocialName(), "name");
}

TEST_F(LoginSceneTest, TwitterLoginCutsTheNameAndKeepsTheTokenOutOfSettingsAndLog)
{
    tap(kTwitter);
    ASSERT_NE(login()->progressLayer(), nullptr);
    // The waits add up to 0.9 s and then 1.1 s, one on each side of the second after which the
    // platform is asked.
    stepSeconds(0.9f);
    EXPECT_EQ(bridge.countOf("onTwitterButton"), 0u) << "the platform is asked a second after the touch";
    stepSeconds(0.2f);
    EXPECT_EQ(bridge.countOf("onTwitterButton"), 1u);

    // Both values share one marker text, so a single search of the settings file or the log finds
    // either of them.
    const std::string token = "tok-7f3a-ONLY-IN-THE-CREDENTIAL-STORE";
    const std::string secret = "sec-91c2-ONLY-IN-THE-CREDENTIAL-STORE";
    Java_zavo_vynapp_lumora_ndkTwitterLoginSuccess("abcdefghijklmnopqrst", social.url("/icons/chirp.png").c_str(),
        token.c_str(), secret.c_str());
    runFor(0.2f);

    SettingsStore& settings = SettingsStore::instance();
    EXPECT_EQ(settings.getStringForKey(SocialAccountManager::kTwitterNameKey), "abcdefghijklmno");
    EXPECT_EQ(settings.getStringForKey(SocialAccountManager::kTwitterUrlKey), social.url("/icons/chirp.png"));
    EXPECT_TRUE(settings.getBoolForKey("twitter_login_user_image_enable"));
    EXPECT_EQ(settings.getIntegerForKey(SocialAccountManager::kSocialTypeKey), 1);
    EXPECT_EQ(fileText(SocialAccountManager::getTwitterIconPath()), kIcon);
    EXPECT_EQ(SocialAccountManager::getTwitterToken(), token);
    EXPECT_EQ(SocialAccountManager::getTwitterSecret(), secret);
    // Written out first, so that the file searched on the next line holds the values this login
    // has just set.
    settings.flush();
    EXPECT_EQ(fileText(data + "settings.json").find("ONLY-IN-THE-CREDENTIAL-STORE"), std::string::npos);
    EXPECT_EQ(logsContaining("ONLY-IN-THE-CREDENTIAL-STORE"), 0u);
    EXPECT_TRUE(inTutorialChat());
    EXPECT_EQ(nickname(), "Anonymous");
}

struct FailedProfile {
    const char* name;
    int status;
    std::string body;
};

class FailedSocialLoginTest : public LoginSceneTest, public ::testing::WithParamInterface<FailedProfile> { };

TEST_P(FailedSocialLoginTest, LeavesThePlayerOnTheScreenToTryAgain)
{
    social.answerProfile(GetParam().status, GetParam().body);
    tap(kFacebook);
    // Called directly, in place of the platform reporting that its own part of the login
    // succeeded; what fails afterwards is the profile request.
    Java_zavo_vynapp_lumora_ndkFacebookLoginSuccess("10001");
    runFor(0.2f);
    ASSERT_NE(login(), nullptr);
    EXPECT_EQ(login()->progressLayer(), nullptr);
    // The uid is kept as soon as the platform reports it, before the profile is known. The social
    // type is what tells a finished login from this one, and it stays 0.
    EXPECT_EQ(SettingsStore::instance().getStringForKey(SocialAccountManager::kFacebookUidKey), "10001");
    EXPECT_EQ(SettingsStore::instance().getIntegerForKey(SocialAccountManager::kSocialTypeKey), 0);
    EXPECT_FALSE(_savedataProfile_->contains("player_name"));
}

// Two of the three answers come with status 200, so there the body, and not the status, has to
// make the login fail.
INSTANTIATE_TEST_SUITE_P(Answers, FailedSocialLoginTest,
    ::testing::Values(FailedProfile { "ServerError", 500, "{}" }, FailedProfile { "NotJson", 200, "<html>" },
        FailedProfile { "NestedTooDeeply", 200, nestedJson("[", "]", kStackBreakingDepth) }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginSceneTest, DialogAnswersAndLoginFailuresHideTheOverlay)
{
    struct Answer {
        int tag;
        int button;
        bool overlayStays;
        size_t twitterCalls;
    };
    // Button 2 of dialog 16 goes on to the Twitter login, so the overlay stays and the platform is
    // asked at once, without the second's wait after a touch. The other two answers only take the
    // overlay away.
    const Answer answers[] = { { 16, 2, true, 1 }, { 16, 0, false, 0 }, { 3, 1, false, 0 } };
    for (const Answer& a : answers) {
        SCOPED_TRACE(std::to_string(a.tag) + "/" + std::to_string(a.button));
        // The expected calls are counted for each round, so those of the round before must be
        // gone.
        bridge.clear();
        tap(kFacebook);
        ASSERT_NE(login()->progressLayer(), nullptr);
        Java_zavo_vynapp_lumora_ndkSelectDialog(a.tag, a.button);
        EXPECT_EQ(login()->progressLayer() != nullptr, a.overlayStays);
        EXPECT_EQ(bridge.countOf("onTwitterButton"), a.twitterCalls);
        // Closes the overlay the first case left open, which readies the screen for the next
        // round. In the other cases it runs with no overlay up and must leave it that way.
        login()->loginFailed();
        EXPECT_EQ(login()->progressLayer(), nullptr);
    }
}

} // namespace
} // namespace qh::test
