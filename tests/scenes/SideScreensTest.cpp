// Settings, the share dialog, the in-play banner, the credits, the photo viewer and the chat
// list's preview rule.

#include "SceneTestSupport.h"

#include "app/DeviceAccess.h"
#include "app/SocialAccountManager.h"
#include "platform/core/String.h"
#include "engine/LmNewsFeed.h"
#include "platform/core/Random.h"
#include "platform/stage/Menu.h"
#include "platform/stage/MenuItem.h"
#include "platform/stage/ScrollView.h"
#include "platform/stage/Sprite.h"
#include "scenes/ConfigScene.h"
#include "scenes/CoutionScene.h"
#include "scenes/CreditScene.h"
#include "scenes/LmDialog.h"
#include "scenes/LmInPlayLayer.h"
#include "scenes/MessageListScene.h"
#include "scenes/PhotoLayer.h"

#include "platform/storage/TempDir.h"

#include <filesystem>
#include <fstream>
#include <functional>

namespace qh::test {
namespace {

// Drives the smaller screens on the headless stage and judges them by their nodes and by the calls
// recorded on the bridge. No real dialog opens: a tap leaves a recorded showDialogYesNo or
// showDialogOK call carrying a text and a tag, and the test plays the player's answer by passing
// that tag and a button number to onAlertSelected. The dialog and the banner keep class-wide
// state, so the fixture clears it around the tests. The signature here serves both dialog calls:
// the text first, then the tag.
constexpr const char* kYesNo = "(Ljava/lang/String;I)V";

class SideScreensTest : public SceneTest {
protected:
    // The base comes first because it resets the director, the story and the settings, and gives
    // the bridge its common answers. After that the share kind and label and the cached banners,
    // which belong to their classes and not to an object, are cleared so that no test sees
    // another's.
    void SetUp() override
    {
        SceneTest::SetUp();
        LmDialog::resetForTesting();
        LmInPlayLayer::clearCacheForTesting();
        // launchUrl takes only a string, while the two dialogs take a string and an int, so the
        // signature is chosen by name. Wrapping the literal in std::string compares the characters
        // and not the pointers.
        for (const char* name : { "showDialogYesNo", "showDialogOK", "launchUrl" })
            bridge.answer(kSceneBridge, name, name == std::string("launchUrl") ? "(Ljava/lang/String;)V" : kYesNo);
        for (const char* name : { "onFacebookLogout", "onTwitterLogout", "resetNotifications" })
            bridge.answer(kSceneBridge, name, "()V");
        // A separate call from resetNotifications above: this one takes an int, and the reset test
        // counts the two apart.
        bridge.answer(kSceneBridge, "resetNotification", "(I)V");
    }
    void TearDown() override
    {
        LmInPlayLayer::clearCacheForTesting();
        SceneTest::TearDown();
    }
    // An entry of the settings menu by its label.
    MenuItem* entry(ConfigScene& config, const std::string& label)
    {
        // The label is looked for inside the item's normal image and matches as a substring, so
        // the first child whose visible text contains it wins. Hidden labels don't count.
        for (const auto& child : config.menu()->children()) {
            auto* item = dynamic_cast<MenuItem*>(child.get());
            if (item && item->normalImage() && !labelsContaining(*item->normalImage(), label).empty())
                return item;
        }
        // Reached when no entry carries the label; callers assert on the result before using it.
        return nullptr;
    }
    void tapItem(MenuItem& item)
    {
        // Taps the item's centre wherever scrolling has put it at this moment. World y grows
        // upwards while tapAt counts from the top, hence the flip: a centre at world y 700 is
        // tapped at 260.
        Vec2 world = item.convertToWorldSpace(Vec2(item.contentSize().width / 2, item.contentSize().height / 2));
        tapAt(world.x, 960 - world.y);
    }
};

TEST_F(SideScreensTest, ChatPreviewCutsAtSeventeenCharactersOrTheFirstLineBreak)
{
    // Must come before the writes below: it moves the content path to the test's own folder, and
    // writeList and writeScenario write wherever that path points.
    useOwnContent();
    writeList({ "t" });
    writeScenario("t", "", R"([
        {"idx": 0, "message": "Twenty characters!!!"},
        {"idx": 1, "message": "Short\nthen a second line"},
        {"idx": 2, "message": "Exactly 17 chars."},
        {"idx": 3, "message": "まだ七時前なのに、港はもう静かだった。"},
        {"idx": 4, "message": "Hi {player_name}!"}])");
    startStory();
    _savedataProfile_->setObject(String::create("Robin"), "player_name");
    // The first message has 20 characters and keeps 17 plus the ellipsis; the third has exactly 17
    // and stays whole. A cut at a line break adds no ellipsis. The Japanese line has 19 characters
    // of three bytes each, so counting bytes instead of characters would cut it after the fifth.
    // The last shows that the player's name is filled in.
    const char* shown[] = { "Twenty characters…", "Short", "Exactly 17 chars.", "まだ七時前なのに、港はもう静かだっ…", "Hi Robin!" };
    for (int idx = 0; idx < 5; ++idx)
        EXPECT_EQ(MessageListScene::previewText(LmNewsFeed("t", idx, kSceneStart, 0, 0)), shown[idx]) << idx;
}

TEST_F(SideScreensTest, SettingsQuestionsAndTheirAnswers)
{
    startStory();
    show(ConfigScene::scene());
    auto* config = screen<ConfigScene>();
    ASSERT_NE(config, nullptr);
    struct Case {
        const char* label;
        const char* question;
        int tag;
    };
    // The tag is what ties an answer to its question later: 18 comes back below as the answer to
    // "Rate this app".
    const Case cases[] = {
        { "Share this app", "Tell your friends about this app?", 100003 },
        { "Rate this app", "Rate our app!", 18 },
        { "Reset", "Your progress will be reset.\nIs this OK?", 21 },
        { "Privacy Policy", "View our privacy policy?", 19 },
    };
    for (const Case& c : cases) {
        MenuItem* item = entry(*config, c.label);
        ASSERT_NE(item, nullptr) << c.label;
        // Scroll the entry into the middle of the page before tapping it.
        auto* view = dynamic_cast<ScrollView*>(config->menu()->parent()->parent());
        ASSERT_NE(view, nullptr);
        float y = item->position().y;
        // Puts the entry's y at half the view's height. With a view 800 high and an entry at 1000
        // the offset is 400 - 1000 = -600, and 1000 - 600 lands on 400.
        view->setContentOffset(Vec2(0, view->viewSize().height / 2 - y));
        // Forgets the questions of earlier rounds, so the single call expected below can only come
        // from this tap.
        bridge.clear();
        tapItem(*item);
        auto asked = bridge.callsTo("showDialogYesNo");
        ASSERT_EQ(asked.size(), 1u) << c.label;
        EXPECT_EQ(std::get<std::string>(asked[0].args[0]), c.question);
        EXPECT_EQ(std::get<int32_t>(asked[0].args[1]), c.tag);
    }
    bridge.clear();
    // Button 2 must open nothing, and it is tried first so that the count of one after button 1
    // belongs to the "Yes" alone.
    config->onAlertSelected(18, 2); // "No"
    EXPECT_EQ(bridge.countOf("launchUrl"), 0u);
    config->onAlertSelected(18, 1);
    ASSERT_EQ(bridge.countOf("launchUrl"), 1u);
    EXPECT_EQ(std::get<std::string>(bridge.callsTo("launchUrl")[0].args[0]), std::string(DeviceAccess::storePageUrl()));
}

TEST_F(SideScreensTest, SettingsIgnoreTouchesUnderTheTitleBar)
{
    startStory();
    show(ConfigScene::scene());
    auto* config = screen<ConfigScene>();
    MenuItem* rate = entry(*config, "Rate this app");
    ASSERT_NE(rate, nullptr);
    // Scroll "Rate this app" under the title bar, 140 points below the top.
    auto* view = dynamic_cast<ScrollView*>(config->menu()->parent()->parent());
    float screenY = 960 - 140;
    Vec2 inView = view->convertToNodeSpace(Vec2(0, screenY));
    // Brings the entry to the height of the coming tap. If the point lies at 720 in the view and
    // the entry at 1000 in the content, the offset is -280. The tap at 140 from the top is the
    // same height as screenY, so only the title bar stands between the finger and the entry.
    view->setContentOffset(Vec2(0, inView.y - rate->position().y));
    bridge.clear();
    tapAt(320, 140);
    EXPECT_EQ(bridge.countOf("showDialogYesNo"), 0u);
}

TEST_F(SideScreensTest, DraggingThePageOverAnEntryScrollsWithoutPressingIt)
{
    startStory();
    show(ConfigScene::scene());
    auto* config = screen<ConfigScene>();
    MenuItem* reset = entry(*config, "Reset");
    ASSERT_NE(reset, nullptr);
    auto* view = dynamic_cast<ScrollView*>(config->menu()->parent()->parent());
    Vec2 world = reset->convertToWorldSpace(Vec2(reset->contentSize().width / 2, reset->contentSize().height / 2));
    Vec2 before = view->contentOffset();
    bridge.clear();
    // Up by 150 points, slowly, and let go: the entry moved along under the finger.
    auto& director = Director::instance();
    director.touchBegan(world);
    // Fifteen moves of 10 points, with a frame before each, so the page follows the finger in
    // small steps instead of one jump.
    for (int dy = 10; dy <= 150; dy += 10) {
        step(1);
        director.touchMoved(world + Vec2(0, float(dy)));
    }
    step(10);
    // The release happens over the entry, which travelled along with the finger. Release position
    // alone would therefore look like a press; the distance dragged has to rule it out.
    director.touchEnded(world + Vec2(0, 150));
    step(2);
    // Asks for more than 100 of the 150 points, which leaves room for a first stretch of the drag
    // that does not move the page.
    EXPECT_GT(view->contentOffset().y, before.y + 100);
    EXPECT_EQ(bridge.countOf("showDialogYesNo"), 0u) << "a drag is no tap";
    // A plain tap on the entry still asks.
    tapItem(*reset);
    EXPECT_EQ(bridge.countOf("showDialogYesNo"), 1u);
}

TEST_F(SideScreensTest, TwitterEntryLogsOutAtOnceWhenConnected)
{
    startStory();
    auto& settings = SettingsStore::instance();
    // Both halves of a login are needed before the scene is built: the account type in the
    // settings, where 1 stands for Twitter, and the credentials in their own store.
    settings.setIntegerForKey(SocialAccountManager::kSocialTypeKey, 1);
    SocialAccountManager::setTwitterCredentials("token", "secret");
    show(ConfigScene::scene());
    auto* config = screen<ConfigScene>();
    EXPECT_TRUE(config->twitterMarked());
    EXPECT_FALSE(config->facebookMarked());
    // Calls the entry's handler directly. The logout must be complete when it returns: mark gone,
    // account type back to 0, token empty and one logout call on the bridge, with no frame stepped
    // in between.
    config->onMenuTwitter();
    EXPECT_FALSE(config->twitterMarked());
    EXPECT_EQ(SocialAccountManager::enableAccountType(), 0);
    EXPECT_EQ(SocialAccountManager::getTwitterToken(), "");
    EXPECT_EQ(bridge.countOf("showDialogYesNo"), 0u) << "no question";
    EXPECT_EQ(bridge.countOf("onTwitterLogout"), 1u);
}

TEST_F(SideScreensTest, ALoginWhoseCredentialsCannotBeReadAtStartShowsAsNotConnected)
{
    startStory();
    const struct {
        const char* what;
        std::function<void(const std::string&)> damage;
    } cases[] = {
        { "a directory in its place", [](const std::string& path) { makeUnusable(path, Unusable::Directory); } },
        { "damaged bytes", [](const std::string& path) { std::ofstream(path, std::ios::binary | std::ios::trunc) << "not sealed"; } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears both names before each round, so nothing an earlier round left there takes part
        // in this one. remove_all accepts a file, a directory or a missing path alike.
        std::filesystem::remove_all(data + "credentials.dat.damaged");
        std::filesystem::remove_all(data + "credentials.dat.corrupt");
        // The settings still say Twitter: only the credential file went wrong.
        SettingsStore::instance().setIntegerForKey(SocialAccountManager::kSocialTypeKey, 1);
        SocialAccountManager::setTwitterCredentials("token", "secret");
        // Shows the mark present with intact credentials first; without this, the missing mark
        // further down could have had another cause than the damage.
        show(ConfigScene::scene());
        ASSERT_TRUE(screen<ConfigScene>()->twitterMarked());

        c.damage(data + "credentials.dat");
        CredentialStore::instance().setDirectory(data); // as the next start reads it
        // Builds a new settings scene, because the one on display was made while the credentials
        // could still be read.
        show(ConfigScene::scene());
        EXPECT_FALSE(screen<ConfigScene>()->twitterMarked()) << "no credentials, no connected account";
        EXPECT_FALSE(LmDialog::twitterConnected()) << "the share dialog asks for a login";
    }
}

TEST_F(SideScreensTest, ResetLeavesNoProgressNoNotificationAndReturnsToTheDisclaimer)
{
    LmSenario& story = startStory();
    _savedataProfile_->setObject(String::create("Robin"), "player_name");
    // Together with the nickname, this gives the reset something to remove, and flag 112 is the
    // one thing that has to outlive it. Saving puts it all into storage before the reset runs.
    story.addFriend("Tutorial");
    story.setLabelFlag(112);
    story.save();
    show(ConfigScene::scene());
    // Answers "Yes" to the reset question, whose tag is 21. The 84 frames that follow give the
    // change to the disclaimer time to finish.
    screen<ConfigScene>()->onAlertSelected(21, 1);
    stepSeconds(1.4f);
    EXPECT_EQ(sceneTag(), CoutionScene::kTag);
    EXPECT_EQ(bridge.countOf("resetNotifications"), 1u);
    // Besides the one call that cancels everything, the reset makes one call for each avatar in
    // the list.
    EXPECT_EQ(bridge.countOf("resetNotification"), story.avatarList().size());
    // Nothing is scheduled again before the disclaimer takes over.
    auto calls = bridge.calls();
    // The search for new notifications starts at the cancelling call, so those scheduled earlier
    // are allowed. Both iterators must come from the one local copy of the calls.
    auto cancelled = std::find_if(calls.begin(), calls.end(), [](const auto& call) { return call.name == "resetNotifications"; });
    EXPECT_TRUE(std::none_of(cancelled, calls.end(), [](const auto& call) { return call.name == "showLocalNotification"; }));

    // The next process finds a story that has not begun: no nickname, no friend, step 1; only
    // the share unlock survives a reset.
    LmSenario::deleteInstance();
    // Dropping the engine and its global state while keeping the data folder imitates a restart:
    // only what was stored can come back in startStory.
    resetStoryState();
    LmSenario& next = startStory();
    EXPECT_EQ(_savedataProfile_->objectForKey("player_name"), nullptr);
    EXPECT_EQ(_tutorialProgress_, 1);
    for (const auto& avatar : next.avatarList())
        EXPECT_FALSE(avatar->isFriend) << avatar->scenario;
    EXPECT_TRUE(next.checkLabelFlag(112));
}

TEST_F(SideScreensTest, ShareTextsByKind)
{
    startStory();
    struct Case {
        int labelNumber;
        const char* shareText;
        const char* text;
        int kind;
    };
    // Label number 110 has a fixed text that overrides the one passed in and a kind of its own.
    // Number 5 uses the passed text with the hashtag added, or a stock plea for help when that
    // text is empty.
    const Case cases[] = {
        { 110, "whatever it says", "I'm not Pellu anymore #Quietholm", LmDialog::PhotoShare110 },
        { 5, "The lantern is lit", "The lantern is lit #Quietholm", LmDialog::PhotoShare },
        { 5, "", "Someone help me solve this! #Quietholm", LmDialog::PhotoShare },
    };
    for (const Case& c : cases) {
        auto dialog = LmDialog::create();
        dialog->setPhotShare("june_photo_1.png", c.labelNumber, c.shareText);
        EXPECT_EQ(dialog->shareText(), c.text);
        EXPECT_EQ(LmDialog::shareKind(), c.kind);
    }
    auto unlock = LmDialog::create();
    // The unlock request has to come before the app share: the second dialog must replace the kind
    // and end the request, yet leave the label "wren" in the state both share.
    unlock->setShareUnlock("wren");
    auto app = LmDialog::create();
    app->setAppliShare();
    EXPECT_EQ(app->shareText(), LmDialog::kInvitation);
    EXPECT_EQ(LmDialog::shareKind(), LmDialog::AppShare);
    EXPECT_EQ(LmDialog::shareLabel(), "wren") << "the share unlock's label stays";
    EXPECT_FALSE(LmDialog::isShareUnlockRequest());
}

TEST_F(SideScreensTest, TwitterShareNeedsAnAccountAndAGapTapCloses)
{
    startStory();
    bridge.answer(kSceneBridge, "tweetRequest2", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
    show(ConfigScene::scene());
    auto* config = screen<ConfigScene>();
    auto dialog = LmDialog::create();
    dialog->setAppliShare();
    config->addChild(dialog, 14);
    Rect twitter = dialog->twitterArea();
    // The data folder is fresh and no credentials were set, so this tap must lead to the login
    // hint and not to a tweet.
    tapAt(twitter.midX(), 960 - twitter.midY());
    stepSeconds(0.3f);
    EXPECT_EQ(bridge.countOf("tweetRequest2"), 0u);
    auto hint = bridge.callsTo("showDialogOK");
    ASSERT_EQ(hint.size(), 1u);
    EXPECT_EQ(std::get<int32_t>(hint[0].args[1]), LmDialog::kTwitterLoginTag);

    // The hint's answer takes the waiting overlay away; then a tap between the two icons closes.
    config->onAlertSelected(LmDialog::kTwitterLoginTag, 1);
    Rect facebook = dialog->facebookArea();
    // Aims halfway between the right edge of the Facebook icon and the left edge of the Twitter
    // icon: with edges at 300 and 340 the tap goes to x 320, outside both.
    tapAt((facebook.maxX() + twitter.minX()) / 2, 960 - twitter.midY());
    EXPECT_EQ(dialog->parent(), nullptr);
}

TEST_F(SideScreensTest, PhotoShareWritesThePictureToTheDownloadFolder)
{
    startStory();
    std::string downloads = data + "downloads";
    bridge.answer(kSceneBridge, "downloadWritablePath", "()Ljava/lang/String;", downloads);
    // Creates the folder on disk for real, because the test goes on to measure a real file inside
    // it.
    bridge.onCall(kSceneBridge, "mkdirs", "(Ljava/lang/String;)V", [](const std::vector<BridgeValue>& args) -> BridgeValue {
        std::filesystem::create_directories(std::get<std::string>(args.at(0)));
        return {};
    });
    // Makes DeviceAccess ask the bridge again for the folder answered above. The second reset at
    // the end keeps this path, which is deleted with the test's folder, from reaching later tests.
    DeviceAccess::resetCacheForTesting();
    auto dialog = LmDialog::create();
    dialog->setPhotShare("noface.png", 3, "");
    std::string image = dialog->shareImage();
    EXPECT_EQ(image, downloads + "/share/noface.png");
    // Compares sizes only, as a sign that the whole picture arrived under the share folder.
    EXPECT_EQ(std::filesystem::file_size(image), std::filesystem::file_size(content + "GameImages/noface.png"));
    DeviceAccess::resetCacheForTesting();
}

TEST_F(SideScreensTest, InPlayBannerPicksByRandomNumberAndReportsTapsAndShows)
{
    for (const char* name : { "showInPlay", "clickInPlay" })
        bridge.answer(kSceneBridge, name, "(I)V");
    auto icon = FileUtils::instance().getDataFromFile(content + "GameImages/noface.png");
    ASSERT_TRUE(icon);
    LmInPlayLayer::setCache(icon->data(), icon->size(), "Ferry times", 7);
    // The same banner goes in twice on purpose, and the next one has no picture at all. The picks
    // below fit three entries indexed by the random number modulo 3: 2 gives id 9, 3 gives the
    // first 7 and 4 the second. Were the duplicate merged, 2 modulo 2 would give 7 first.
    LmInPlayLayer::setCache(icon->data(), icon->size(), "Ferry times", 7);
    LmInPlayLayer::setCache(nullptr, 0, "Bakery", 9);
    SequenceRandom numbers({ 2, 3, 4 });
    Random::install(&numbers);
    EXPECT_EQ(LmInPlayLayer::getCacheRandom()->id, 9);
    EXPECT_EQ(LmInPlayLayer::getCacheRandom()->id, 7);
    EXPECT_EQ(LmInPlayLayer::getCacheRandom()->id, 7);
    // The installed source is a local object, so it has to be taken out again before the test ends
    // and the pointer dangles.
    Random::install(nullptr);

    auto banner = LmInPlayLayer::createWithCacheData(*LmInPlayLayer::getCacheRandom());
    EXPECT_EQ(banner->contentSize(), Size(640, 160));
    auto scene = Scene::create();
    scene->addChild(banner);
    // A second copy on the same scene, so the count of shows tells whether each copy reports for
    // itself.
    scene->addChild(banner->clone());
    show(scene);
    EXPECT_EQ(bridge.countOf("showInPlay"), 2u) << "every copy on display reports";
    banner->onClick();
    EXPECT_EQ(bridge.countOf("clickInPlay"), 1u);
}

TEST_F(SideScreensTest, CreditsRollTheFileAndBackLeavesAtOnce)
{
    // The empty line in the middle is kept as a gap in the roll, while the final line break adds
    // no extra entry.
    EXPECT_EQ(CreditScene::creditLines("a\n\nb\n"), (std::vector<std::string> { "a", "", "b" }));
    EXPECT_TRUE(CreditScene::isHeading("Programmers"));
    EXPECT_FALSE(CreditScene::isHeading("Programmers ")) << "headings match exactly";
    startStory();
    show(CreditScene::scene());
    auto* credits = screen<CreditScene>();
    ASSERT_NE(credits, nullptr);
    auto bold = labelsContaining(*credits->roll(), "Director");
    ASSERT_FALSE(bold.empty());
    EXPECT_EQ(bold.front()->fontName(), "CourierNewPS-BoldMT");
    float start = credits->roll()->position().y;
    stepSeconds(5);
    // The y axis points up, so a larger y after five seconds means the roll has climbed.
    EXPECT_GT(credits->roll()->position().y, start);
    tapAt(60, 80); // "Back"
    step(2);
    EXPECT_EQ(sceneTag(), ConfigScene::kTag);
}

TEST_F(SideScreensTest, PhotoViewerFitsThePhotoAndClosesOnlyWhenStill)
{
    auto scene = Scene::create();
    auto viewer = PhotoLayer::create();
    viewer->setPhoto("lumorasplash02.png", 0, PhotoLayer::kNoShare);
    scene->addChild(viewer, 12);
    show(scene);
    auto photo = viewer->scrollView()->container()->childByTag(PhotoLayer::kPhotoTag);
    ASSERT_NE(photo, nullptr);
    Rect box = photo->boundingBox();
    Size view = viewer->scrollView()->viewSize();
    // Half a point of tolerance absorbs rounding in the scaling. The height must match the view
    // while the width only has to stay within it.
    EXPECT_LE(box.size.width, view.width + 0.5f);
    EXPECT_NEAR(box.size.height, view.height, 0.5f) << "a tall photo fills the view's height";
    EXPECT_FALSE(viewer->hasShareButton());

    tapAt(40, 950); // where a share button would be: nothing
    EXPECT_EQ(viewer->parent(), scene.get());
    tapAt(320, 60); // on the header, not on Back: nothing
    EXPECT_EQ(viewer->parent(), scene.get());

    viewer->scrollView()->setZoomScale(2);
    // Lets 25 frames pass after the zoom so the viewer has come to rest before the drag begins.
    step(25);
    // A drag pans the photo, and its release closes nothing.
    Vec2 before = viewer->scrollView()->contentOffset();
    auto& director = Director::instance();
    director.touchBegan(atScreen(320, 480));
    for (int x = 310; x >= 260; x -= 10) {
        step(1);
        director.touchMoved(atScreen(float(x), 480));
    }
    step(1);
    director.touchEnded(atScreen(260, 480));
    step(1);
    // The finger goes 60 points to the left in six moves, and the offset must fall by more than
    // half of that.
    EXPECT_LT(viewer->scrollView()->contentOffset().x, before.x - 30);
    EXPECT_EQ(viewer->parent(), scene.get());
    step(60);
    // Moves the photo without a touch, so the next tap is refused because of the recent movement
    // and not because of a drag of its own.
    viewer->scrollView()->setContentOffset(viewer->scrollView()->contentOffset() + Vec2(-30, 0));
    step(1);
    tapAt(320, 480); // right after a move: stays
    EXPECT_EQ(viewer->parent(), scene.get());
    // After 25 quiet frames the same tap at the same place is accepted, and closing shows as the
    // viewer having no parent.
    step(25);
    tapAt(320, 480);
    EXPECT_EQ(viewer->parent(), nullptr);
}

} // namespace
} // namespace qh::test
