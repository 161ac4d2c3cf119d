// The start-up chain and the disclaimer, headless, against the real content server (or none).

#include "StartupTestSupport.h"

#include "BuildConfig.h"
#include "app/ZAVOSmartBeatManager.h"
#include "engine/LabelFlags.h"
#include "engine/SaveDisk.h"
#include "platform/stage/ColorLayer.h"
#include "platform/stage/Sprite.h"
#include "platform/stage/TextureCache.h"
#include "scenes/ConfigScene.h"
#include "scenes/CoutionScene.h"
#include "scenes/InitScene.h"
#include "scenes/LoginScene.h"
#include "scenes/PersonalScene.h"
#include "scenes/ProgressLayer.h"
#include "scenes/WallScene.h"
#include "support/NestedJson.h"

#include <regex>

namespace qh::test {
namespace {

// Every delay of the chain from building the screen to step 8, with the answer of the start file
// one frame after it was asked for.
constexpr float kChainSeconds = 1.0f + 0.5f + 0.5f + 1.0f + 1.0f + 1.0f + 0.2f;
// A broken save adds the retry step and its restart before step 6 runs again.
constexpr float kResetSeconds = 1.0f + 0.1f;

// Runs the start-up chain on the virtual clock and checks which screen and state it ends in: on a
// first start, with a dead or misbehaving content server, and with intact or broken saves. A test
// prepares disk and server first, then shows InitScene and lets the delays pass, because the chain
// reads both on its way. The save tests write their files through a temporary engine and drop it,
// so the start has to load them. Results come from the story globals, the calls recorded by the
// bridge and the log lines.
class InitSceneTest : public StartupTest {
protected:
    // A save of the story as it would be left at tutorial step progress.
    void writeSave(int progress, bool nickname, bool tutorialEnd = false)
    {
        // Progress, nickname and flag must be set before save(), or they would not reach the disk.
        LmSenario* engine = LmSenario::getInstance();
        _tutorialProgress_ = progress;
        if (nickname)
            _savedataProfile_->setString("player_name", "Mika");
        if (tutorialEnd)
            engine->setLabelFlag(FLAG_ID_TUTORIAL_END);
        engine->save();
        // With the engine gone and the story state reset, the start-up can get these values only
        // from the files.
        LmSenario::deleteInstance();
        resetStoryState();
    }
    void writeDataFile(const std::string& name, const std::string& bytes)
    {
        // The temporary stream closes at the end of the statement, so the bytes are written before
        // the next step. The name is appended without a separator.
        std::ofstream(data + name, std::ios::binary) << bytes;
    }
    std::vector<RecordingBridge::Call> events(const std::string& category) const
    {
        std::vector<RecordingBridge::Call> found;
        for (auto& call : bridge.callsTo("sendEvent")) {
            // Argument 1 is the category. A call with too few arguments or another type throws and
            // so fails the test instead of being skipped.
            if (std::get<std::string>(call.args.at(1)) == category)
                found.push_back(call);
        }
        return found;
    }
    // Runs the start-up screen to its end: true when it is still on display just before the
    // chain's delays have passed and gone just after.
    bool startTakes(float seconds)
    {
        // For 5.2 seconds the screen must be up at 5.1 and gone at 5.3. The first check matters
        // because the second alone would accept a chain that ended far too early.
        show(InitScene::scene());
        runFor(seconds - 0.1f);
        if (!screen<InitScene>())
            return false;
        runFor(0.2f);
        return !screen<InitScene>();
    }
};

TEST_F(InitSceneTest, FirstStartFetchesTheStartFileAndShowsTheDisclaimer)
{
    startContentServer(std::string(QH_SOURCE_ROOT) + "/content/server");
    // 10 is in the sample of the server's divisor 5.
    SettingsStore::instance().setIntegerForKey(ZAVOSmartBeatManager::kRandomKey, 10);

    show(InitScene::scene());
    InitScene* init = screen<InitScene>();
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(sceneTag(), InitScene::kTag);
    EXPECT_FALSE(init->isTouchEnabled());
    ASSERT_NE(init->progressLayer(), nullptr);
    EXPECT_EQ(init->progressLayer()->mode(), ProgressLayer::Spinner);
    EXPECT_EQ(init->progressLayer()->localZOrder(), InitScene::kProgressZ);
    // The splash has to be the scene's first child; (320, 480) with a centred anchor is the middle
    // of the 640 by 960 design area.
    auto* splash = dynamic_cast<Sprite*>(init->children().front().get());
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->position(), Vec2(320, 480));
    EXPECT_EQ(splash->anchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(_gayainfos_.empty()) << "step 1 runs a second after the screen is built";

    runFor(kChainSeconds + 0.1f);
    ASSERT_NE(screen<CoutionScene>(), nullptr);
    EXPECT_EQ(sceneTag(), CoutionScene::kTag);

    // Crowd commenters in file order, counted from 1.
    ASSERT_FALSE(_gayainfos_.empty());
    EXPECT_EQ(_gayainfos_.front()->index, 1);
    EXPECT_EQ(_gayainfos_.front()->icon, "gaya_01.png");
    EXPECT_EQ(_gayainfos_.front()->text2, "Baker, Mill Lane");
    // With the first index at 1, a last index equal to the size shows that the numbering has no
    // gap.
    EXPECT_EQ(_gayainfos_.back()->index, int(_gayainfos_.size()));

    // The expected log text is formatted from the current heights, so the test does not depend on
    // particular font sizes.
    char heights[64];
    std::snprintf(heights, sizeof heights, "s:%d,m:%d,m2:%d,m3:%d", FONT_HEIGHT_SMALL, FONT_HEIGHT_MIDDLE,
        FONT_HEIGHT_MIDDLE_2, FONT_HEIGHT_MIDDLE_3);
    EXPECT_EQ(logsContaining(heights), 1u);
    EXPECT_GT(FONT_HEIGHT_SMALL, 0);
    EXPECT_LE(FONT_HEIGHT_SMALL, FONT_HEIGHT_MIDDLE_3);

    EXPECT_EQ(_smartbeat_, 5);
    auto smartbeat = bridge.callsTo("initSmartBeat");
    ASSERT_EQ(smartbeat.size(), 1u);
    const std::string key = std::get<std::string>(smartbeat[0].args.at(0));
    EXPECT_EQ(key, build::kCrashReportKey);
    // regex_match has to cover the whole key, so a stray character before or after the groups
    // fails too.
    EXPECT_TRUE(std::regex_match(key, std::regex("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}")));
    ASSERT_NE(_bannerlist_, nullptr);
    // Only an upper bound, since banners without an image on the device are left out of the list.
    EXPECT_LE(_bannerlist_->count(), 3u);

    // Step 6 ran four seconds after the start (the clock moves with the frames).
    EXPECT_GE(_lastScheduleUpdateTime_, kSceneStart + 3);
    EXPECT_LE(_lastScheduleUpdateTime_, kSceneStart + 5);
    EXPECT_TRUE(LmSenario::hasInstance());
    // A first start has no save, which must not be taken for a broken one.
    EXPECT_FALSE(LmSenario::getInstance()->wasReset);

    // The disclaimer, and no dialog on a first start.
    stepSeconds(0.5f);
    EXPECT_EQ(bridge.countOf("showDialogOK"), 0u);
    auto texts = labelsContaining(*Director::instance().runningScene(), "This application simulates");
    ASSERT_EQ(texts.size(), 1u);
    Label* text = texts[0];
    EXPECT_EQ(text->string(), CoutionScene::kDisclaimer);
    EXPECT_EQ(text->fontName(), "Courier New");
    EXPECT_EQ(text->fontSize(), 26);
    EXPECT_EQ(text->color(), Color3B::white());
    EXPECT_EQ(text->anchorPoint(), Vec2(0, 0.5f));
    // The anchor is the middle of the left edge, so the text starts at x = 16. With a width of 608
    // it ends at 624, which leaves the same 16 on the right.
    EXPECT_EQ(text->position(), Vec2(16, 480));
    EXPECT_EQ(text->localZOrder(), CoutionScene::kTextZ);
    EXPECT_EQ(text->dimensions().width, 640 - 32);

    // tapAt counts y from the top, so this is near the lower right corner. No nickname is stored
    // yet, hence the login screen.
    tapAt(600, 900);
    ASSERT_NE(screen<LoginScene>(), nullptr);
    EXPECT_TRUE(showsText("Please enter a nickname"));
}

// A failed request must not change the length of the chain. The defaults it leaves are a banner
// list that exists but is empty, and a _smartbeat_ of 0, with which initSmartBeat is not called.
TEST_F(InitSceneTest, WithTheContentServerDownTheStartGoesOnAfterTheSameDelays)
{
    startWithServerDown();
    EXPECT_TRUE(startTakes(kChainSeconds));
    EXPECT_NE(screen<CoutionScene>(), nullptr);
    ASSERT_NE(_bannerlist_, nullptr);
    EXPECT_EQ(_bannerlist_->count(), 0u);
    EXPECT_EQ(_smartbeat_, 0);
    EXPECT_EQ(bridge.countOf("initSmartBeat"), 0u);
    EXPECT_EQ(logsContaining("InitScene: no start file"), 1u);
}

// One body served as the start file and the _smartbeat_ expected after reading it. The name ends
// up in the test's name, so it has to keep to the characters googletest accepts.
struct StartFileCase {
    const char* name;
    std::string body;
    int smartbeat;
};

class StartFileAtStartTest : public InitSceneTest, public ::testing::WithParamInterface<StartFileCase> { };

// One log line is expected however many faults a body has: BannersOfTheWrongKind holds three bad
// entries and still gives one.
TEST_P(StartFileAtStartTest, GivesDefaultsAndOneLogLine)
{
    startContentServer(ownServerRoot(GetParam().body));
    EXPECT_TRUE(startTakes(kChainSeconds));
    EXPECT_NE(screen<CoutionScene>(), nullptr);
    EXPECT_EQ(_smartbeat_, GetParam().smartbeat);
    ASSERT_NE(_bannerlist_, nullptr);
    EXPECT_EQ(_bannerlist_->count(), 0u) << "no banner has an image";
    EXPECT_EQ(logsContaining("InitScene: the start file is not as expected"), 1u);
}

// The bodies go wrong at different levels. In WrongMemberTypes the text "5" is not converted to a
// number, so the value stays 0. In BannersOfTheWrongKind only the entries are bad, so smartbeat 1
// is kept while all three banners are dropped.
INSTANTIATE_TEST_SUITE_P(Bodies, StartFileAtStartTest,
    ::testing::Values(StartFileCase { "NotJson", "<html>503</html>", 0 },
        StartFileCase { "NestedPastEveryStack", nestedJson("{\"banner\":", "}", kStackBreakingDepth), 0 },
        StartFileCase { "WrongMemberTypes", R"({"smartbeat":"5","banner":{"file":"a.png"}})", 0 },
        StartFileCase { "BannersOfTheWrongKind", R"({"smartbeat":1,"banner":[7,{"id":"b","file":"","text":"t"},{"file":3}]})", 1 }),
    [](const auto& info) { return std::string(info.param.name); });

// An image counts as present in the banner folder under downloads or anywhere on the search paths;
// entries 1 and 4 cover one place each.
TEST_F(InitSceneTest, BannersStayOnlyWhenTheirImageIsOnTheDevice)
{
    // The PNG signature without picture data is enough for the two files to count as present.
    const std::string png = "\x89PNG\r\n\x1a\n";
    std::filesystem::create_directories(downloads / "banner");
    std::ofstream(downloads / "banner" / "earlier.png", std::ios::binary) << png;
    std::string packaged = root + "/packaged/";
    std::filesystem::create_directories(packaged);
    std::ofstream(packaged + "shipped.png", std::ios::binary) << png;
    // The paths are copied, extended and set again, so the existing ones stay ahead of the
    // packaged folder.
    auto paths = FileUtils::instance().searchPaths();
    paths.push_back(packaged);
    FileUtils::instance().setSearchPaths(paths);

    // Entries 1 and 4 stay, in this order. Entry 2 is neither on the device nor on the server,
    // entry 3 names no image, and the name of entry 5 is refused because it leads out of the
    // folder.
    startContentServer(ownServerRoot(R"({"smartbeat":0,"banner":[
        {"id":"1","file":"earlier.png","ios":"i1","android":"https://example.test/1","text":"Downloaded before"},
        {"id":"2","file":"missing.png","android":"https://example.test/2","text":"Not on the server"},
        {"id":"3","file":"","android":"https://example.test/3","text":"No image"},
        {"id":"4","file":"shipped.png","android":"https://example.test/4","text":"Ships with the app"},
        {"id":"5","file":"../escape.png","android":"https://example.test/5","text":"Leaves the folder"}]})"));
    show(InitScene::scene());
    runFor(kChainSeconds + 0.1f);

    ASSERT_NE(_bannerlist_, nullptr);
    ASSERT_EQ(_bannerlist_->count(), 2u);
    auto* first = _bannerlist_->objectAtIndexAs<Dictionary>(0);
    auto* second = _bannerlist_->objectAtIndexAs<Dictionary>(1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->stringForKey("id"), "1");
    EXPECT_EQ(first->stringForKey("file"), "earlier.png");
    EXPECT_EQ(first->stringForKey("text"), "Downloaded before");
    // The link comes from the android member and is stored as url; the ios member is not carried
    // over, which the count of four confirms.
    EXPECT_EQ(first->stringForKey("url"), "https://example.test/1");
    EXPECT_EQ(first->count(), 4u) << "id, file, text and url";
    EXPECT_EQ(second->stringForKey("id"), "4");
    EXPECT_EQ(logsContaining("refused banner name"), 2u) << "queued and looked up, refused both times";
    EXPECT_FALSE(std::filesystem::exists(root + "/escape.png"));
}

class BrokenSaveTest : public InitSceneTest, public ::testing::WithParamInterface<const char*> { };

// The parameter names the one damaged file. Either file leads to a reset of the whole story,
// nickname and progress included.
TEST_P(BrokenSaveTest, IsResetOnceAndTheDisclaimerTellsThePlayer)
{
    const std::string file = GetParam();
    writeSave(kTutorialFinished, true);
    writeDataFile(file, "this is not a save file");
    // The backup has to go as well, or the file could be restored from it and no reset would be
    // needed. Removing a file that does not exist is no error here.
    std::filesystem::remove(data + file + ".bak");
    startWithServerDown();

    // 5.2 + 1.1 = 6.3 seconds, so the screen must be gone at 6.4. A second reset would take until
    // 7.4 and fail here.
    EXPECT_TRUE(startTakes(kChainSeconds + kResetSeconds));
    ASSERT_NE(screen<CoutionScene>(), nullptr) << "the nickname is asked again";
    auto resets = events("SCENARIO_RESET");
    ASSERT_EQ(resets.size(), 1u);
    EXPECT_EQ(std::get<std::string>(resets[0].args.at(0)), "/login");
    EXPECT_EQ(std::get<std::string>(resets[0].args.at(2)), file);
    EXPECT_EQ(std::get<std::string>(resets[0].args.at(3)), "");
    EXPECT_EQ(std::get<int32_t>(resets[0].args.at(4)), 0);

    LmSenario* engine = LmSenario::getInstance();
    // wasReset stays set after the restart, while saveBroken is clear again because the repeated
    // load found nothing broken. Progress 1 and the missing name are the state of a new story.
    EXPECT_TRUE(engine->wasReset);
    EXPECT_FALSE(engine->saveBroken);
    EXPECT_EQ(_tutorialProgress_, 1);
    EXPECT_FALSE(_savedataProfile_->contains("player_name"));
    EXPECT_EQ(bridge.countOf("onTwitterLogout"), 1u) << "a reset disconnects the social accounts";

    auto dialogs = bridge.callsTo("showDialogOK");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(std::get<std::string>(dialogs[0].args.at(0)),
        "There was a problem with the save data.\nUnfortunately, a reset of the scenario data is required.");
    EXPECT_EQ(std::get<int32_t>(dialogs[0].args.at(1)), CoutionScene::kResetDialogTag);
}

// googletest accepts no dot in a test name, so "profile.svd" becomes "profile".
INSTANTIATE_TEST_SUITE_P(Files, BrokenSaveTest, ::testing::Values("profile.svd", "bea.svd"), [](const auto& info) {
    return std::string(info.param).substr(0, std::string(info.param).find('.'));
});

// Fails every removal of one file, as a device that refuses does.
class RefusedRemoval final : public SaveDisk::Faults {
public:
    explicit RefusedRemoval(std::string name)
        : m_name(std::move(name))
    {
    }
    // A non-zero result is the error the disk operation fails with; 0 lets it go ahead.
    int before(SaveDisk::Operation operation, std::string_view path) override
    {
        // The length is checked first because the subtraction would wrap around for a shorter path
        // and substr would throw. As only the end is compared, "/profile.svd" matches the save but
        // not its ".bak" file.
        bool match = path.size() >= m_name.size() && path.substr(path.size() - m_name.size()) == m_name;
        return operation == SaveDisk::Operation::Remove && match ? EACCES : 0;
    }

private:
    std::string m_name;
};

TEST_F(InitSceneTest, ABrokenSaveThatCannotBeDeletedEndsInAFreshStoryInsteadOfAnEndlessSplash)
{
    writeSave(kTutorialFinished, true);
    writeDataFile("profile.svd", "garbage");
    std::filesystem::remove(data + "profile.svd.bak");
    // SaveDisk is given a pointer to this local object, so the object must outlive its
    // installation.
    RefusedRemoval faults("/profile.svd");
    SaveDisk::install(&faults);
    startWithServerDown();

    // 5.2 + 3 * 1.1 = 8.5 seconds: the file survives each reset, so the load fails again until the
    // limit is reached.
    bool ended = startTakes(kChainSeconds + InitScene::kMaxSaveResets * kResetSeconds);
    // Uninstalled before the checks, so the pointer is gone before the object is.
    SaveDisk::install(nullptr);
    EXPECT_TRUE(ended);
    EXPECT_NE(screen<CoutionScene>(), nullptr);
    EXPECT_EQ(events("SCENARIO_RESET").size(), size_t(InitScene::kMaxSaveResets));
    EXPECT_EQ(logsContaining("is still broken after 3 resets"), 1u);
    EXPECT_TRUE(LmSenario::getInstance()->wasReset);
    EXPECT_FALSE(LmSenario::getInstance()->saveBroken);
    stepSeconds(0.2f);
    // Three resets still give the player a single notice.
    EXPECT_EQ(bridge.countOf("showDialogOK"), 1u);
}

// The save-data notice belongs to the forced reset only: a reset asked for later in the same run
// (Settings, Reset) leads to the disclaimer without it.
TEST_F(InitSceneTest, ASettingsResetAfterABrokenStartShowsNoSaveDataNotice)
{
    writeSave(kTutorialFinished, true);
    writeDataFile("profile.svd", "garbage");
    std::filesystem::remove(data + "profile.svd.bak");
    startWithServerDown();
    ASSERT_TRUE(startTakes(kChainSeconds + kResetSeconds));
    stepSeconds(0.2f);
    // Counts run over the whole test, so this 1 is the baseline: the same 1 at the end shows that
    // the second disclaimer added no notice.
    ASSERT_EQ(bridge.countOf("showDialogOK"), 1u);

    bridge.answer(kSceneBridge, "showDialogYesNo", "(Ljava/lang/String;I)V");
    show(ConfigScene::scene());
    auto* config = screen<ConfigScene>();
    ASSERT_NE(config, nullptr);
    // The answer goes straight to the scene, with no dialog to tap; 1 confirms the reset.
    config->onAlertSelected(ConfigScene::TagReset, 1);
    runFor(1.5f);
    ASSERT_NE(screen<CoutionScene>(), nullptr);
    stepSeconds(0.2f);
    EXPECT_EQ(bridge.countOf("showDialogOK"), 1u);
}

// A resource folder without the interface images: the story screens are built without their
// frame (one log line names the image) instead of crashing in the frame's sprite batch.
TEST_F(InitSceneTest, AStoryScreenWithoutItsFrameImageIsBuiltWithoutIt)
{
    // The story starts while its resources are in place, so that only the wall meets the empty
    // folder.
    startStory();
    const std::string empty = root + "/no-images/";
    std::filesystem::create_directories(empty);
    FileUtils::instance().setResourceRoot(empty);
    // The search paths are replaced along with the root, since an old path could still lead to the
    // images.
    FileUtils::instance().setSearchPaths({ "" });
    // A texture loaded earlier could otherwise come from the cache and hide the missing file.
    TextureCache::instance().removeAllTextures();
    show(WallScene::scene());
    stepSeconds(0.5f);
    EXPECT_NE(screen<WallScene>(), nullptr);
    EXPECT_EQ(logsContaining("no frame image parts1.png"), 1u);
}

// The first three values after the name describe the save; tag is the screen expected after the
// start.
struct NextScreenCase {
    const char* name;
    int progress;
    bool nickname;
    bool tutorialEnd;
    int tag;
};

class NextScreenTest : public InitSceneTest, public ::testing::WithParamInterface<NextScreenCase> { };

TEST_P(NextScreenTest, FollowsTheTutorialAndTheNickname)
{
    const NextScreenCase& c = GetParam();
    writeSave(c.progress, c.nickname, c.tutorialEnd);
    startWithServerDown();
    EXPECT_TRUE(startTakes(kChainSeconds));
    EXPECT_EQ(sceneTag(), c.tag);
    if (c.tag == PersonalScene::kTag) {
        // The tag shows only that a chat is open; the id shows that it is the tutorial's.
        EXPECT_EQ(_personalId_, "Tutorial");
    }
    EXPECT_EQ(bridge.countOf("showDialogOK"), 0u);
}

// The progress is no simple threshold: 5 and 8 lead to the wall, 4 and 9 to the tutorial chat. A
// missing nickname sends step 9 to the disclaimer but leaves step 5 on the wall. The end flag
// outweighs both, so step 4 without a nickname goes to the wall.
INSTANTIATE_TEST_SUITE_P(Progress, NextScreenTest,
    ::testing::Values(NextScreenCase { "Step5ToTheWall", 5, false, false, WallScene::kTag },
        NextScreenCase { "Step8ToTheWall", 8, true, false, WallScene::kTag },
        NextScreenCase { "Step4ToTheTutorialChat", 4, true, false, PersonalScene::kTag },
        NextScreenCase { "Step9ToTheTutorialChat", 9, true, false, PersonalScene::kTag },
        NextScreenCase { "NoNicknameToTheDisclaimer", 9, false, false, CoutionScene::kTag },
        NextScreenCase { "TutorialEndFlagToTheWall", 4, false, true, WallScene::kTag },
        NextScreenCase { "FinishedToTheWall", kTutorialFinished, true, true, WallScene::kTag }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qh::test
