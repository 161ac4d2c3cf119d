// The private chat: its window of entries, loading older ones in place, read marks, the bar,
// Back, photos and icons, and the tutorial steps it sets.

#include "ChatTestSupport.h"

#include "app/NativeEntryPoints.h"
#include "engine/LmMessage.h"
#include "scenes/LmDialog.h"
#include "scenes/NewsScene.h"
#include "scenes/PhotoLayer.h"
#include "scenes/ProfileScene.h"
#include "scenes/ProgressLayer.h"
#include "scenes/ScrollBarView.h"

#include <algorithm>
#include <cmath>

namespace qh::test {
namespace {

using PersonalSceneTest = ChatTest;

TEST_F(PersonalSceneTest, OpensOnTheNewestTwentyAndLoadsOlderOnesInPlace)
{
    // fillers(0, 24) supplies entries 0 to 23, each followed by a comma, and the last entry is
    // written out by hand. That makes 25, so the newest twenty begin at 25 - 20 = 5.
    writeMira("[" + fillers(0, 24) + R"({"idx":24,"message":"The last note.","end":1}])");
    deliver(40);
    ASSERT_EQ(mira().newsfeed.size(), 25u);

    PersonalScene& first = openChat();
    EXPECT_EQ(_personal_list_first_index_, 5);
    ASSERT_EQ(first.cellParams().size(), 20u);
    EXPECT_EQ(first.cellParams().front()->index, 5);
    EXPECT_EQ(first.cellParams().back()->index, 24);
    EXPECT_EQ(first.table()->contentOffset(), Vec2(0, 0)) << "the newest rows are shown";
    EXPECT_TRUE(showsText("The last note."));

    // Scrolled to the oldest shown row, then pulled 150 points past it.
    TableView& table = *first.table();
    table.setContentOffset(table.minContainerOffset());
    step(1);
    // The closing false leaves the finger down, so the load has to begin during the pull. The
    // finger is lifted further on at 458, which is the 300 + 8 + 150 where this drag stopped.
    drag(Vec2(320, 300), Vec2(320, 300 + 8 + 150), 20, false);
    ASSERT_NE(first.scrollBar(), nullptr);
    EXPECT_EQ(first.scrollBar()->contentLength(), table.containerSize().height) << "the scroll bar follows the list";
    EXPECT_TRUE(first.isBusy());
    EXPECT_NE(first.progressLayer(), nullptr);
    // The row is named by its entry, not by its place in the list. Entry 5 is the first row now
    // and the sixth once entries 0 to 4 stand before it, yet it must stay at the same height on
    // the screen.
    const float before = rowBottom(5);
    // Holding a reference keeps the old scene alive. Without it the new scene could be given the
    // freed address, and the comparison of pointers below would mean nothing.
    RefPtr<Scene> old(Director::instance().runningScene());

    stepSeconds(0.25f);
    ASSERT_NE(Director::instance().runningScene(), old.get()) << "the chat was built anew";
    PersonalScene& second = chat();
    EXPECT_EQ(_personal_list_first_index_, 0);
    EXPECT_EQ(second.cellParams().size(), 25u);
    EXPECT_NEAR(rowBottom(5), before, 0.5f) << "the rows on display did not move";
    EXPECT_EQ(_personal_list_offset_y_, 0) << "the kept offset is used once";

    // At the first entry there is nothing older to load.
    Director::instance().touchEnded(atScreen(320, 458));
    // Going below the minimum offset moves the list past its oldest row, here by 300 points, twice
    // the pull that loaded entries before. With the first index at 0 it must start nothing.
    second.table()->setContentOffset(second.table()->minContainerOffset() - Vec2(0, 300));
    step(2);
    EXPECT_FALSE(second.isBusy());
    EXPECT_EQ(screen<PersonalScene>(), &second);
}


// Past forty entries each pull loads twenty more, then what is left.
TEST_F(PersonalSceneTest, OlderEntriesLoadTwentyAtATime)
{
    writeMira("[" + fillers(0, 44) + R"({"idx":44,"message":"The last note.","end":1}])");
    deliver(60);
    ASSERT_EQ(mira().newsfeed.size(), 45u);
    openChat();
    // The first index falls by twenty with each pull and stops at zero: 45 - 20 = 25, then 25 - 20
    // = 5, then 0 and not -15. The rows shown grow from 20 to 40 to 45.
    for (int expected : { 25, 5, 0 }) {
        SCOPED_TRACE(expected);
        ASSERT_EQ(_personal_list_first_index_, expected);
        EXPECT_EQ(chat().cellParams().size(), size_t(45 - expected));
        EXPECT_EQ(chat().cellParams().front()->index, expected);
        if (expected == 0)
            break;
        // The table is looked up again in each round, because a load replaces the whole chat scene
        // and a reference from the round before would point into the old one.
        TableView& table = *chat().table();
        table.setContentOffset(table.minContainerOffset());
        step(1);
        drag(Vec2(320, 300), Vec2(320, 300 + 8 + 150), 20, false);
        Director::instance().touchEnded(atScreen(320, 458));
        stepSeconds(0.5f);
    }
}

// A new message refreshes the open chat on the newest twenty; the pull still needs a pull, even
// after a tall message made the list longer (the title's scroll to the top loads nothing).
TEST_F(PersonalSceneTest, ANewMessageKeepsTheNewestTwentyAndThePullWhereItBelongs)
{
    // The doubled backslash puts the two characters \n into the JSON, where the parser turns them
    // into a line break; a raw line break inside a JSON string would not be valid. The message
    // comes to thirteen lines.
    std::string tall = "A long one:";
    for (int i = 0; i < 12; ++i)
        tall += "\\nline " + std::to_string(i) + " of the long note";
    // The wait of 20 on entry 24 holds the tall message back until the chat is open, so it arrives
    // as a refresh and not as part of the first build.
    writeMira("[" + fillers(0, 24) + R"({"idx":24,"message":"The last note.","wait":20},{"idx":25,"message":")" + tall
        + R"(","end":1}])");
    deliver(40);
    ASSERT_EQ(mira().newsfeed.size(), 25u);
    PersonalScene& shown = openChat();
    ASSERT_EQ(_personal_list_first_index_, 5);

    // Longer than the wait of 20, so entry 25 has come by now. With 26 entries the window moves on
    // by one, to 26 - 20 = 6, and entry 5 drops out of it.
    stepSeconds(25);
    ASSERT_EQ(mira().newsfeed.size(), 26u);
    ASSERT_EQ(screen<PersonalScene>(), &shown) << "refreshed in place";
    EXPECT_EQ(_personal_list_first_index_, 6);
    ASSERT_EQ(shown.cellParams().size(), 20u);
    EXPECT_EQ(shown.cellParams().front()->index, 6);
    EXPECT_EQ(shown.cellParams().back()->index, 25);
    stepSeconds(0.5f);

    // The second touch comes half a second after the first, when the list has already been sent to
    // its top. Neither the scroll nor a repeated touch there may count as a pull.
    for (int tap = 0; tap < 2; ++tap) {
        tapAt(320, 960 - 885); // the title
        stepSeconds(0.5f);
    }
    EXPECT_FALSE(shown.isBusy()) << "a scroll to the top is no pull";
    EXPECT_EQ(screen<PersonalScene>(), &shown);
    EXPECT_EQ(_personal_list_first_index_, 6);
}

TEST_F(PersonalSceneTest, FewerThanTwentyOneEntriesShowFromTheFirstAndNeverLoad)
{
    writeMira("[" + fillers(0, 11) + R"({"idx":11,"message":"Done.","end":1}])");
    deliver(20);
    PersonalScene& shown = openChat();
    EXPECT_EQ(_personal_list_first_index_, 0);
    EXPECT_EQ(shown.cellParams().size(), 12u);
    // The list is pushed 400 points past its oldest row. All twelve entries are on show already,
    // so not even that may start a load or bring up the progress overlay.
    shown.table()->setContentOffset(shown.table()->minContainerOffset() - Vec2(0, 400));
    step(2);
    EXPECT_FALSE(shown.isBusy());
    EXPECT_EQ(shown.progressLayer(), nullptr);
}

// A question answered with its option, then the story's reply; the answer's mark by case.
TEST_F(PersonalSceneTest, ReadMarksTurnByLabelFlagAndByTimeWhileTheListStays)
{
    // The read keys are spliced into the question's JSON as they stand. The other fields say which
    // mark the chat opens with and what, if anything, turns it later: a label flag or a time.
    struct Case {
        const char* readKeys;
        const char* atOpen;
        bool byFlag;
        int readAfter; // seconds after the answer; 0 when it never changes
    };
    const Case cases[] = {
        { R"("read":30)", "Unread", false, 30 },
        { R"("readlabel":7)", "Unread", true, 0 },
        { R"("read":-1)", "Read", false, 0 },
        { R"("read":0)", "Read", false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.readKeys);
        // Run by hand so that each case starts from a new story. The calls stay balanced, since
        // googletest has made one SetUp before this body and makes one TearDown after it.
        TearDown();
        SetUp();
        writeMira("[" + fillers(0, 6) + R"({"idx":6,"message":"Shall we go to the pier?",)" + c.readKeys
            + R"(,"select":[{"reply":"Yes, let's go","label":"after"}]},{"idx":7,"label":"after","message":"See you there.","end":1}])");
        LmSenario& story = deliver(10);
        // Taken just before the option is chosen, since the reading time counts from the answer
        // and not from the opening of the chat, which comes later.
        const int32_t answered = int32_t(clock.now());
        story.selectPesonalComment("mira", 0);
        deliver(3);
        ASSERT_EQ(mira().newsfeed.size(), 8u);

        PersonalScene& shown = openChat();
        // A list shorter than its view could not scroll, and the comparison of offsets at the end
        // would then prove nothing.
        ASSERT_GT(shown.contentHeight(), shown.table()->viewSize().height);
        const Vec2 offset = shown.table()->contentOffset();
        EXPECT_EQ(readMarkOf(6), c.atOpen);
        if (c.byFlag) {
            // Time alone must not turn a mark that waits for a label, so three seconds pass before
            // the flag is set.
            stepSeconds(3);
            EXPECT_EQ(readMarkOf(6), "Unread");
            story.setLabelFlag(7);
            // A little over a second, so that the chat's tick has come round once since the flag
            // was set.
            stepSeconds(1.1f);
            EXPECT_EQ(readMarkOf(6), "Read");
        } else if (c.readAfter > 0) {
            // Jumps to about two seconds before the mark is due. With 30 that is 28 s after the
            // answer; the two steps of 1.1 s then reach about 29 s, still unread, and about 30 s,
            // read.
            clock.advance(answered + c.readAfter - 2 - int32_t(clock.now()));
            stepSeconds(1.1f);
            EXPECT_EQ(readMarkOf(6), "Unread") << "a second before its time";
            stepSeconds(1.1f);
            EXPECT_EQ(readMarkOf(6), "Read") << "turned by the chat's tick";
        }
        EXPECT_EQ(screen<PersonalScene>(), &shown) << "the chat was not built anew";
        EXPECT_EQ(shown.table()->contentOffset(), offset) << "the list did not move";
    }
}

TEST_F(PersonalSceneTest, EnteringMarksEntriesReadExceptSilentOnes)
{
    writeMira(R"([{"idx":0,"message":"One","wait":1},{"idx":1,"message":"Two","wait":1},)"
              R"({"idx":2,"message":"Quietly","labelno":111,"wait":1},{"idx":3,"message":"Three","end":1}])");
    deliver(8);
    ASSERT_EQ(mira().newsfeed.size(), 4u);
    const int before = _msgNum_;
    ASSERT_EQ(before, 3) << "the silent entry brought no badge";
    // Set back to unread by hand, so the check further down can tell whether opening the chat
    // touched the silent entry.
    mira().newsfeed[2]->isRead = false;
    openChat();
    // All three entries that had raised the badge count are read at once by opening the chat, not
    // one by one as they scroll into view.
    EXPECT_EQ(_msgNum_, 0);
    EXPECT_TRUE(mira().newsfeed[0]->isRead);
    EXPECT_FALSE(mira().newsfeed[2]->isRead) << "a silent entry is left as it is";
    EXPECT_EQ(chat().childByTag(30), nullptr) << "the chats badge is gone";
}

// A save writes only the entries marked as changed: the read marks the chat sets on entries
// saved before must reach the file, and the next start must find them.
TEST_F(PersonalSceneTest, ReadMarksSetByTheChatAreSavedAndFoundAtTheNextStart)
{
    writeMira(R"([{"idx":0,"message":"One","wait":1},{"idx":1,"message":"Two","wait":1},{"idx":2,"message":"Three","end":1}])");
    LmSenario& story = deliver(6);
    ASSERT_EQ(mira().newsfeed.size(), 3u);
    ASSERT_FALSE(mira().newsfeed[0]->isRead);
    // This first save puts the entries on disk as unread. Only then does the chat mark them, so
    // the second save has to write entries that it had already written once.
    story.save();
    openChat();
    ASSERT_TRUE(mira().newsfeed[0]->isRead);
    // Copied out because the entries go away with the story below, and the times are needed to
    // compare with the reloaded ones.
    std::vector<int32_t> readTimes;
    for (const auto& entry : mira().newsfeed)
        readTimes.push_back(entry->readTime);
    // As the game going to the background does.
    story.save();
    // The scenes are let go before the story they show, then the remaining state is cleared, so
    // what startStory finds can only come from the files. The reference to the old story must not
    // be used after deleteInstance.
    Director::instance().reset();
    LmSenario::deleteInstance();
    resetStoryState();
    startStory();
    ASSERT_EQ(mira().newsfeed.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(mira().newsfeed[i]->isRead) << i;
        EXPECT_EQ(mira().newsfeed[i]->readTime, readTimes[i]) << i;
    }
}

TEST_F(PersonalSceneTest, BackReturnsToTheScreenThePlayerCameFrom)
{
    struct Case {
        int prevscene;
        int tag;
    };
    // Coming from a profile also leads to the message list, not back to the profile.
    const Case cases[] = {
        { int(SceneIndexType::News), NewsScene::kTag },
        { int(SceneIndexType::MessageList), MessageListScene::kTag },
        { int(SceneIndexType::Profile), MessageListScene::kTag },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prevscene);
        TearDown();
        SetUp();
        writeMira(R"([{"idx":0,"message":"Hello","end":1}])");
        deliver(2);
        openChat(c.prevscene);
        // tapAt counts down from the top, so the stage point (64, 874) becomes a touch 960 - 874 =
        // 86 points below the top edge.
        tapAt(64, 960 - 874);
        stepSeconds(0.3f);
        EXPECT_EQ(sceneTag(), c.tag);
    }
}

TEST_F(PersonalSceneTest, DuringTheTutorialBackAndIconsDoNothing)
{
    writeMira(R"([{"idx":0,"message":"Hello","end":1}])");
    deliver(2);
    _tutorialProgress_ = 5;
    PersonalScene& shown = openChat();
    EXPECT_TRUE(shown.backArea().isEmpty());
    tapAt(64, 960 - 874);
    stepSeconds(0.3f);
    EXPECT_EQ(screen<PersonalScene>(), &shown);
    // The icon of the only row.
    const Rect icon = mira().newsfeed[0]->layoutScratch().rects[0];
    // An empty rectangle would send the touch below to a spot without an icon, and the tutorial
    // half would pass for the wrong reason.
    ASSERT_FALSE(icon.isEmpty());
    RefPtr<TableViewCell> cell = shown.table()->cellAtIndex(0);
    // The icon's rectangle counts down from the top of its row, while nodes count up from the
    // bottom. Its middle is therefore subtracted from the row's height before it is turned into a
    // place on the stage.
    Vec2 top = cell->convertToWorldSpace(Vec2(icon.midX(), cell->contentSize().height - icon.midY()));
    tapAt(top.x, 960 - top.y);
    stepSeconds(0.3f);
    EXPECT_EQ(screen<PersonalScene>(), &shown);

    // The same touch is repeated with only the tutorial's progress changed, which shows that the
    // progress, and not a missed touch, kept the icon quiet before.
    _tutorialProgress_ = kTutorialFinished;
    tapAt(top.x, 960 - top.y);
    stepSeconds(0.3f);
    EXPECT_EQ(sceneTag(), ProfileScene::kTag) << "after the tutorial the icon opens the profile";
    EXPECT_EQ(_personalId_, "mira");
    EXPECT_EQ(_prevscene_, int(SceneIndexType::Personal));
}

TEST_F(PersonalSceneTest, APhotoTapOpensTheViewerWithThePhoto)
{
    writeMira(R"([{"idx":0,"message":"Look at this.","photo":"welcome_sign.png","labelno":12,"sharetext":"The sign","end":1}])");
    deliver(2);
    PersonalScene& shown = openChat();
    RefPtr<TableViewCell> cell = shown.table()->cellAtIndex(0);
    ASSERT_NE(cell, nullptr);
    RefPtr<Node> photo = cell->childByTag(PersonalScene::kPhotoTag);
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->worldBoundingBox().size, Size(450, 300)) << "a landscape photo at its size";
    const Rect drawn = photo->worldBoundingBox();
    // The drawn box is in stage coordinates, so its height is turned over for the touch, which
    // counts from the top.
    tapAt(drawn.midX(), 960 - drawn.midY());
    PhotoLayer* viewer = nullptr;
    for (const auto& child : shown.children()) {
        if (auto* layer = dynamic_cast<PhotoLayer*>(child.get()))
            viewer = layer;
    }
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->photo(), "welcome_sign.png");
    EXPECT_EQ(viewer->localZOrder(), 12);
    EXPECT_TRUE(viewer->hasShareButton());
}

// Shared from the chat's viewer: the end of the share closes the share dialog and the overlay
// and reports the share, as on the wall and the profiles.
TEST_F(PersonalSceneTest, APhotoSharedFromTheChatFinishes)
{
    writeMira(R"([{"idx":0,"message":"Look at this.","photo":"welcome_sign.png","labelno":12,"sharetext":"The sign","end":1}])");
    // The bridge needs its answer to the posting call before the share button is used. The
    // signature has to match the method's three string arguments and its void result.
    bridge.answer(kSceneBridge, "facebookPost3", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
    deliver(2);
    PersonalScene& shown = openChat();
    const Rect drawn = shown.table()->cellAtIndex(0)->childByTag(PersonalScene::kPhotoTag)->worldBoundingBox();
    tapAt(drawn.midX(), 960 - drawn.midY());
    PhotoLayer* viewer = nullptr;
    for (const auto& child : shown.children()) {
        if (auto* layer = dynamic_cast<PhotoLayer*>(child.get()))
            viewer = layer;
    }
    ASSERT_NE(viewer, nullptr);
    tapAt(100, 960 - 40); // Share
    // The share dialog is looked for among the viewer's children, not the chat's. Closing it must
    // therefore leave the viewer itself in place.
    LmDialog* dialog = nullptr;
    for (const auto& child : viewer->children()) {
        if (auto* d = dynamic_cast<LmDialog*>(child.get()))
            dialog = d;
    }
    ASSERT_NE(dialog, nullptr);
    for (const auto& child : viewer->children())
        EXPECT_TRUE(child.get() == dialog || child->localZOrder() < dialog->localZOrder()) << "its veil dims the whole viewer";
    const Rect facebook = dialog->facebookArea();
    // The button's area is given in the dialog's own coordinates, so it goes through the stage
    // first and is then turned over for the touch.
    const Vec2 at = dialog->convertToWorldSpace(Vec2(facebook.midX(), facebook.midY()));
    tapAt(at.x, 960 - at.y);
    stepSeconds(0.3f);
    ASSERT_EQ(bridge.countOf("facebookPost3"), 1u);
    EXPECT_EQ(std::get<std::string>(bridge.callsTo("facebookPost3")[0].args[0]), "The sign #Quietholm");
    ASSERT_NE(shown.progressLayer(), nullptr) << "\"Please wait...\" while posting";
    // Counted only after the post has started, so that the one report added below belongs to the
    // end of the share and not to the touches that led to it.
    const size_t queued = KPIManager::sharedInstance().queuedCount();

    // Stands for the platform's report that the posting is over; the dialog, the overlay and the
    // queued report are all settled by this one call and the frame after it.
    Java_zavo_vynapp_lumora_ndkSelectDialog(100004, 1);
    step(1);
    EXPECT_EQ(shown.progressLayer(), nullptr);
    for (const auto& child : viewer->children())
        EXPECT_EQ(dynamic_cast<LmDialog*>(child.get()), nullptr) << "the share dialog closed";
    EXPECT_EQ(viewer->parent(), &shown) << "the viewer stays";
    EXPECT_EQ(KPIManager::sharedInstance().queuedCount(), queued + 1) << "the share is reported";
}

TEST_F(PersonalSceneTest, ANewMessageSlidesInAndActivatesTheBar)
{
    // The first message waits 5 before the second, which asks for an input. The chat is opened in
    // between, so the bar can be seen both idle and active.
    writeMira(R"([{"idx":0,"message":"Give me a minute.","wait":5},{"idx":1,"message":"Which way is north?","dinput":["up"]}])");
    deliver(2);
    PersonalScene& shown = openChat();
    EXPECT_FALSE(shown.isBarActive());
    EXPECT_FALSE(chat().childByTag(PersonalScene::kPromptTag)->isVisible());
    EXPECT_TRUE(shown.commentArea().isEmpty());

    // Past the wait of 5, so the question has arrived while the chat was open.
    stepSeconds(6);
    EXPECT_EQ(screen<PersonalScene>(), &shown) << "refreshed in place";
    EXPECT_TRUE(showsText("Which way is north?"));
    EXPECT_TRUE(shown.isBarActive());
    EXPECT_TRUE(chat().childByTag(PersonalScene::kPromptTag)->isVisible());
    EXPECT_FALSE(shown.commentArea().isEmpty());
    EXPECT_EQ(shown.currentMessage()->idx, 1);

    // Others advancing leave the chat as it is.
    const size_t rows = shown.cellParams().size();
    shown.reloadTableView(PersonalScene::kNoneTargetAid);
    EXPECT_EQ(shown.cellParams().size(), rows);
}

// Another character's delivery releases the open chat's next message through "chkids"; the
// chat is refreshed all the same (whichever of the two the driver checks first).
TEST_F(PersonalSceneTest, AMessageReleasedByAnotherCharactersDeliveryRefreshesTheOpenChat)
{
    for (bool miraFirst : { true, false }) {
        SCOPED_TRACE(miraFirst ? "mira checked first" : "noah checked first");
        // The story, its global state and its files all go before each round. Progress saved by
        // the first round would otherwise be loaded by the second, with the messages already
        // delivered.
        LmSenario::deleteInstance();
        resetStoryState();
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(data);
        // A flag of its own each round: the flags outlive the story.
        const std::string flag = miraFirst ? "50" : "51";
        // Entry 1 waits for the flag that Noah's second message raises, so no amount of time alone
        // would release it.
        writeMira(R"([{"idx":0,"message":"Waiting for Noah.","wait":1},
            {"idx":1,"message":"Noah told me. Which way is north?","lfgcon":2,"lfg":[)" + flag + R"(],"dinput":["up"]}])");
        writeContent("noah.scro", R"({"profile":{"scenario":"noah","name":"Noah","proficon":"june_icon.png",
            "messageBg":"june_chat.png","fg":[113]},"body":[{"idx":0,"message":"One moment.","wait":10},
            {"idx":1,"message":"I'll tell Mira.","labelno":)" + flag + R"(,"chkids":["mira"],"end":1}]})");
        // The order of this list is the order in which the driver checks the characters, and it is
        // the one thing the two rounds are meant to differ in besides the flag.
        writeList(miraFirst ? std::vector<std::string> { "mira", "noah" } : std::vector<std::string> { "noah", "mira" });
        deliver(2);
        PersonalScene& shown = openChat();
        EXPECT_FALSE(shown.isBarActive());

        stepSeconds(12);
        // Checked before the screen, so that a failure tells a message that never came from a chat
        // that was not refreshed.
        ASSERT_EQ(mira().lastmsgid, 1) << "the nested delivery happened";
        EXPECT_TRUE(showsText("Which way is north?"));
        EXPECT_TRUE(chat().isBarActive());
        ASSERT_NE(chat().currentMessage(), nullptr);
        EXPECT_EQ(chat().currentMessage()->idx, 1);
    }
}

TEST_F(PersonalSceneTest, TheChatMovesTheTutorialOnAtItsSteps)
{
    writeMira(R"([{"idx":0,"message":"Hello","end":1}])");
    deliver(2);
    // Opening the chat at step 9 moves the tutorial to 10, which still counts as running, so the
    // way back stays closed.
    _tutorialProgress_ = 9;
    PersonalScene& shown = openChat();
    EXPECT_EQ(_tutorialProgress_, 10);
    EXPECT_TRUE(shown.backArea().isEmpty()) << "the chat cannot be left during the tutorial";
    EXPECT_NE(shown.childByTag(57), nullptr) << "the tabs are covered";

    // The story reached its last tutorial step: the chat is built anew, the tutorial over.
    _tutorialProgress_ = 11;
    // The progress is finished within the call itself, while the new scene is looked for only
    // after two more frames.
    shown.reloadTableView(PersonalScene::kNoneTargetAid);
    EXPECT_EQ(_tutorialProgress_, kTutorialFinished);
    step(2);
    ASSERT_NE(screen<PersonalScene>(), &shown);
    EXPECT_FALSE(chat().backArea().isEmpty());

    // Built at step 11 it ends the tutorial at once.
    _tutorialProgress_ = 11;
    // No frame passes before the next check, so the tutorial has to end while the scene is being
    // made and put in place.
    Director::instance().replaceScene(PersonalScene::scene());
    EXPECT_EQ(_tutorialProgress_, kTutorialFinished);
}


TEST_F(PersonalSceneTest, ThePlayersNameInBubblesIsCutAtFifteenCharacters)
{
    writeMira(R"([{"idx":0,"message":"Hello {player_name}, points: {event_points}.","end":1}])");
    deliver(2);
    // Written straight into the saved profile, past the nickname box and its limit, so the cut
    // must come from the chat. Eleven letters, a space and three more letters make the fifteen
    // characters shown.
    _savedataProfile_->setString("player_name", "Alexandrina Featherstonehaugh");
    openChat();
    EXPECT_TRUE(showsText("Hello Alexandrina Fea, points: 0.")) << "no ellipsis";
}

TEST_F(PersonalSceneTest, AChatOfAnUnknownCharacterIsEmptyAndSaysSo)
{
    writeMira(R"([{"idx":0,"message":"Hello","end":1}])");
    deliver(2);
    show(MessageListScene::scene());
    // The id matches no character of the story and is set just before the transition, so the chat
    // has to cope with finding no entries and no name.
    _personalId_ = "nobody";
    screen<BaseScene>()->makeTransitionPersonalScene(TransitionStyle::kPlain);
    stepSeconds(0.3f);
    PersonalScene& shown = chat();
    EXPECT_TRUE(shown.cellParams().empty());
    EXPECT_FALSE(shown.isBarActive());
    // Exactly one line is expected, so a chat that repeated the complaint on each frame would fail
    // here too.
    EXPECT_EQ(std::count_if(logs.begin(), logs.end(), [](const std::string& line) { return line.find("no character \"nobody\"") != std::string::npos; }), 1);
    tapAt(64, 960 - 874);
    stepSeconds(0.3f);
    EXPECT_EQ(sceneTag(), MessageListScene::kTag) << "Back still leads out";
}

} // namespace
} // namespace qh::test
